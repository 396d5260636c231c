// Disk space and service state on POSIX: statvfs, and the service manager's own tool.
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "support/ProcessUtils.h"
#include "support/SystemUtils.h"
#include "support/UtilsTrace.h"

namespace {

// Service states as numbered by the platform's service manager of old: only stopped and
// stop-pending count as not running.
enum ServiceState {
  kStateStopped = 1,
  kStateStartPending = 2,
  kStateStopPending = 3,
  kStateRunning = 4,
};

// The value of "Name=value" in systemctl's output, or an empty view.
std::string_view Property(std::string_view output, std::string_view name) {
  // Goes line by line; a line matches only when name is followed directly by '=', so "LoadState"
  // never matches "LoadStateX=...". "ActiveState=active\n" gives "active", a view into output.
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
  // "reloading" counts as running; "activating" maps to start pending, which the caller also
  // treats as running.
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
  // f_frsize is the unit of the block counts; f_bsize stands in when it is 0.
  unsigned long long unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  // f_bfree counts free blocks including those kept for privileged users; 1,000,000 blocks of 4096
  // bytes give 4,096,000,000 / 1,048,576 = 3906 MB, rounded down.
  unsigned long long megabytes = static_cast<unsigned long long>(fs.f_bfree) * unit / 1048576;
  // Clamped to INT_MAX rather than wrapping, leaving -1 for errors.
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
  // -1 on a null path, a failed statvfs, or a unit too large for int.
  return unit > INT_MAX ? -1 : static_cast<int>(unit);
}

bool ServiceIsCurrentlyRunning(const char* serviceName) {
  const char* fn = "Utils::ServiceIsCurrentlyRunning";
  if (serviceName == nullptr) {
    UTILS_TRACE(kTraceError, fn, "%s", "NULL serviceName");
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Querying for service [%s]", serviceName);
  // "--" ends systemctl's options, so a service name starting with '-' is not read as one; -p
  // limits the output to the two properties read below.
  const char* argv[] = {"systemctl", "show", "-p", "ActiveState,LoadState", "--", serviceName,
                        nullptr};
  int32_t length = 0, exitCode = -1;
  char* output = RunProgramCaptured(argv, kServiceQueryTimeout, &length, &exitCode);
  std::string_view text = output != nullptr ? std::string_view(output, static_cast<size_t>(length))
                                            : std::string_view();
  std::string_view load = Property(text, "LoadState");
  std::string_view active = Property(text, "ActiveState");
  // An answer needs exit code 0 and both properties; a failed run gives an empty text and so empty
  // properties.
  bool answered = output != nullptr && exitCode == 0 && !load.empty() && !active.empty();
  // state and missing are taken before the free because load and active point into output.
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
  // Only stopped and stop pending count as not running: "activating" gives true, "deactivating"
  // false.
  if (state == kStateStopped || state == kStateStopPending) {
    UTILS_TRACE(kTraceMethod, fn, "Process is not running [%s]", serviceName);
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Process is running [%s]", serviceName);
  return true;
}

}  // namespace Utils
