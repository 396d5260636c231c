// The platform folders of the directory layout on POSIX (see support/QrvDirs.h) and the
// directory listing.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "model/QrvVector.h"
#include "support/QrvDirs.h"

namespace {

constexpr char kSep = QrvString::kPathSeparator;

}  // namespace

bool QrvDirs::GetUserAppDataFolder(QrvString& out) {
  out.Clear();
  const char* xdg = getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only as an absolute path; otherwise the folder is .local/share under HOME
  // or, when HOME is empty, the home from the password database.
  if (xdg != nullptr && xdg[0] == kSep) {
    out = xdg;
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      struct passwd* pw = getpwuid(getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return false;
    out = home;
    out.EnsureTrailingSlash();
    out.Append(".local/share");
  }
  out.RemoveTrailingSlashes();
  // A value of only slashes, such as "/", is empty after the trim and becomes "/" again.
  if (out.IsEmpty()) out = "/";
  MakeDirs(out.CStr());
  // MakeDirs' result is not used: success means the folder exists afterwards, whoever made it.
  return PathExists(out.CStr());
}

bool QrvDirs::GetCommonAppDataFolder(QrvString& out) {
  out.Clear();
  const char* common = getenv("QRV_COMMON_APPDATA");
  if (common != nullptr && common[0] != '\0') {
    out = common;
    MakeDirs(out.CStr());
    return PathExists(out.CStr());
  }
  // Without QRV_COMMON_APPDATA, /var/lib is used when the process may write it, else the per-user
  // folder.
  if (access("/var/lib", W_OK) == 0) {
    out = "/var/lib";
    return true;
  }
  return GetUserAppDataFolder(out);
}

// A 32-bit process on a 64-bit system: never on this platform.
bool IsWow64Process() { return false; }

bool ListDirectory(const char* path, QrvStringVector& out) {
  if (path == nullptr || path[0] == '\0') return false;
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    // Names are appended; out is not cleared first.
    out.PushCopy(entry->d_name);
  }
  closedir(dir);
  return true;
}
