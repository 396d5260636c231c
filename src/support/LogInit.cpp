#include "support/LogInit.h"

#include "model/QrvString.h"
#include "support/CrashHandler.h"
#include "support/Log.h"
#include "support/NativeFiles.h"
#include "support/QrvDirs.h"
#include "support/Registry.h"

namespace {

// The log file's path, with its directory made when only the last level is missing; false
// when the folder is unknown or the directory cannot be made.
bool BuildLogPath(QrvString& path) {
  if (!QrvDirs::GetUserAppDataFolder(path)) return false;  // made when missing
  path.EnsureTrailingSlash();
  path.Append(kLogDirName);
  if (!NativeFiles::StatPath(path.CStr(), nullptr) && !NativeFiles::MakeDirectory(path.CStr(), true))
    return false;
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
  InstallCrashHandler(kCrashAppName, installPath.CStr());

  QrvString path;
  if (BuildLogPath(path)) {
    NativeFiles::FileInfo st;
    bool truncate = NativeFiles::StatPath(path.CStr(), &st) && st.size > kLogTruncateSize;
    log.Open(path.CStr(), truncate);
    LOG_DEVINFO("COutlookAddin::InitLogging strLogFile = %s", path.CStr());
  }
  log.SetLevel(LevelFromRegistry());
}
