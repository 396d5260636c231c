#include "support/LogInit.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "model/QrvString.h"
#include "support/CrashHandler.h"
#include "support/Log.h"
#include "support/Registry.h"

namespace {

// The user's application-data folder ($XDG_DATA_HOME, else ~/.local/share), created when
// missing; false when it is unknown or cannot be made.
bool UserAppDataFolder(QrvString& out) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    out = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      struct passwd* pw = getpwuid(getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return false;
    out = home;
    out.EnsureTrailingSlash();
    out.Append(".local/share");
  }
  // Every missing level is made, as the shell does for its folders.
  for (int32_t pos = out.Find('/', 1); ; pos = out.Find('/', pos + 1)) {
    QrvString level(out.CStr(), pos < 0 ? out.Length() : pos);
    mkdir(level.CStr(), 0700);
    if (pos < 0) break;
  }
  struct stat st;
  return stat(out.CStr(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The log file's path, with its directory made when only the last level is missing; false
// when the folder is unknown or the directory cannot be made.
bool BuildLogPath(QrvString& path) {
  if (!UserAppDataFolder(path)) return false;
  path.EnsureTrailingSlash();
  path.Append(kLogDirName);
  struct stat st;
  if (stat(path.CStr(), &st) != 0 && mkdir(path.CStr(), 0700) != 0) return false;
  path.EnsureTrailingSlash();
  return path.Append(kLogFileName);
}

int LevelFromRegistry() {
  uint32_t value = 0;
  if (!ReadDWORDFromRegistryHKCU(kProductKey, "LoggingLevel", value)) {
    WriteDWORDToRegistryHKCU(kProductKey, "LoggingLevel", 1);
    value = 1;
  }
  return (value == 0 || value == 2 || value == 3) ? static_cast<int>(value) : kLogError;
}

}  // namespace

void QrvInitLogging() {
  QrvLog& log = QrvTheLog();
  QrvString installPath;
  if (!ReadStrFromRegistryHKCU(kProductKey, "Install Path", installPath)) {
    log.Close();
    log.SetLevel(kLogOff);
    return;
  }
  QrvInstallCrashHandler(kCrashAppName, installPath.CStr());

  QrvString path;
  if (BuildLogPath(path)) {
    struct stat st;
    bool truncate = stat(path.CStr(), &st) == 0 && st.st_size > kLogTruncateSize;
    log.Open(path.CStr(), truncate);
    LOG_DEVINFO("COutlookAddin::InitLogging strLogFile = %s", path.CStr());
  }
  log.SetLevel(LevelFromRegistry());
}
