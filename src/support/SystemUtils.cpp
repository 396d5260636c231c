// Disk space, service state, registry strings and the gateway's directories.
#include "support/SystemUtils.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "support/FileUtils.h"
#include "support/ProcessUtils.h"
#include "support/UtilsTrace.h"

namespace {

const char* const kServerKey = "Software\\VelquistGembrel";
const char* const kServerInstallValue = "installPath";

// Service states as numbered by the platform's service manager of old: only stopped and
// stop-pending count as not running.
enum ServiceState {
  kStateStopped = 1,
  kStateStartPending = 2,
  kStateStopPending = 3,
  kStateRunning = 4,
};

std::mutex g_cacheLock;
QrvString g_installPath;  // empty until found
QrvString g_dataDir;

// Turns the old platform's separators into this one's and drops trailing separators.
void NormalizeSeparators(QrvString& path) {
  for (int32_t i = 0; i < path.Length(); ++i)
    if (path.CharAt(i) == '\\') path.SetCharAt(i, QrvString::kPathSeparator);
  if (path.Length() > 1) path.RemoveTrailingSlashes();
}

// The value of "Name=value" in systemctl's output, or an empty view.
std::string_view Property(std::string_view output, std::string_view name) {
  size_t pos = 0;
  while (pos < output.size()) {
    size_t end = output.find('\n', pos);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(pos, end - pos);
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == '=')
      return line.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

int StateNumber(std::string_view active) {
  if (active == "active" || active == "reloading") return kStateRunning;
  if (active == "activating") return kStateStartPending;
  if (active == "deactivating") return kStateStopPending;
  return kStateStopped;  // inactive, failed and anything unknown
}

}  // namespace

namespace Utils {

int GetNumMegaBytesFreeDiskSpace(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  struct statvfs fs;
  if (statvfs(path, &fs) != 0) {
    UTILS_TRACE(kTraceError, "Utils::GetNumMegaBytesFreeDiskSpace",
                "unable to calculate free disk space: %d", errno);
    return -1;
  }
  unsigned long long unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  unsigned long long megabytes = static_cast<unsigned long long>(fs.f_bfree) * unit / 1048576;
  return megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
}

int GetBlockSizeForFileSystem(const char* rootPath) {
  const char* fn = "Utils::GetBlockSizeForFileSystem";
  if (rootPath == nullptr) {
    UTILS_TRACE(kTraceError, fn, "%s", "fqPathname is NULL");
    return -1;
  }
  struct statvfs fs;
  if (statvfs(rootPath, &fs) != 0) {
    UTILS_TRACE(kTraceError, fn, "GetDiskFreeSpace() FAILED for [%s] error = %lu", rootPath,
                static_cast<unsigned long>(errno));
    return -1;
  }
  unsigned long unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  return unit > INT_MAX ? -1 : static_cast<int>(unit);
}

bool ServiceIsCurrentlyRunning(const char* serviceName) {
  const char* fn = "Utils::ServiceIsCurrentlyRunning";
  if (serviceName == nullptr) {
    UTILS_TRACE(kTraceError, fn, "%s", "NULL serviceName");
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Querying for service [%s]", serviceName);
  const char* argv[] = {"systemctl", "show", "-p", "ActiveState,LoadState", "--", serviceName,
                        nullptr};
  int32_t length = 0, exitCode = -1;
  char* output = RunProgramCaptured(argv, kServiceQueryTimeout, &length, &exitCode);
  std::string_view text = output != nullptr ? std::string_view(output, static_cast<size_t>(length))
                                            : std::string_view();
  std::string_view load = Property(text, "LoadState");
  std::string_view active = Property(text, "ActiveState");
  bool answered = output != nullptr && exitCode == 0 && !load.empty() && !active.empty();
  int state = StateNumber(active);
  bool missing = load == "not-found";
  free(output);
  if (!answered) {
    // No service manager (a container, or systemctl absent): nothing is installed.
    UTILS_TRACE(kTraceError, fn, "Failed to open SCM Database querying for service [%s]",
                serviceName);
    return false;
  }
  if (missing) {
    UTILS_TRACE(kTraceMethod, fn, "Failed to open service [%s] with err=%d - it is not installed",
                serviceName, ENOENT);
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "State of service [%s] is %d", serviceName, state);
  if (state == kStateStopped || state == kStateStopPending) {
    UTILS_TRACE(kTraceMethod, fn, "Process is not running [%s]", serviceName);
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Process is running [%s]", serviceName);
  return true;
}

bool GetServerInstallPath(QrvString& out) {
  {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    if (!g_installPath.IsEmpty()) {
      out = g_installPath;
      return true;
    }
  }
  QrvString path;
  if (!myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, kServerInstallValue, &path))
    return false;
  NormalizeSeparators(path);
  if (path.IsEmpty()) return false;  // an empty path would put every file at the root
  std::lock_guard<std::mutex> guard(g_cacheLock);
  g_installPath = path;
  out = path;
  return true;
}

bool GetServerDataDir(QrvString& out) {
  {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    if (!g_dataDir.IsEmpty()) {
      out = g_dataDir;
      return true;
    }
  }
  QrvString path;
  if (!GetServerInstallPath(path)) return false;
  path.EnsureTrailingSlash();
  path.Append("datadir.xml");
  QrvString* text = ReadFileFromDisk(path.CStr());
  if (text == nullptr) return false;
  QrvString dir;
  int32_t open = text->Find("<datadir>");
  int32_t close = open >= 0 ? text->Find("</datadir>", open) : -1;
  if (close >= 0) {
    int32_t start = open + static_cast<int32_t>(strlen("<datadir>"));
    text->Substring(dir, start, close - start);
  }
  delete text;
  if (dir.Length() <= 1) return false;
  NormalizeSeparators(dir);
  std::lock_guard<std::mutex> guard(g_cacheLock);
  g_dataDir = dir;
  out = dir;
  return true;
}

void ResetServerPathCaches() {
  std::lock_guard<std::mutex> guard(g_cacheLock);
  g_installPath.Clear();
  g_dataDir.Clear();
}

}  // namespace Utils

bool myReadStrFromRegistry(RegistryRoot root, const char* subkey, const char* valueName,
                           QrvString* out) {
  if (subkey == nullptr || valueName == nullptr || out == nullptr) {
    fprintf(stderr, "ERROR: bad arg to myReadStrFromRegistry\n");
    return false;
  }
  out->Clear();
  RegistryStore& registry = PlatformRegistry();
  if (!registry.KeyExists(root, subkey)) return false;
  RegistryValue value;
  if (registry.ReadValue(root, subkey, valueName, &value) != RegistryStatus::kOk) return true;
  size_t end = value.data.find('\0');
  if (end == std::string::npos) end = value.data.size();
  if (end >= static_cast<size_t>(kRegistryValueBufferSize)) return false;  // does not fit
  out->Assign(value.data.data(), static_cast<int32_t>(end));
  return true;
}
