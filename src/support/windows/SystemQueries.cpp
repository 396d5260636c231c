// Disk space and service state on Windows: the volume queries and the service control
// manager.
#include <windows.h>

#include <climits>

#include "platform/windows/WideText.h"
#include "support/SystemUtils.h"
#include "support/UtilsTrace.h"

namespace Utils {

// Gives the free space of the volume holding path in whole MiB, or -1 for a null or empty path or
// a failed query. The third result of GetDiskFreeSpaceExW is used, which is the total free bytes
// rather than what the caller's quota allows.
int GetNumMegaBytesFreeDiskSpace(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExW(WidenAcp(path).c_str(), &available, &total, &free)) {
    UTILS_TRACE(kTraceError, "Utils::GetNumMegaBytesFreeDiskSpace",
                "unable to calculate free disk space: %d", static_cast<int>(GetLastError()));
    return -1;
  }
  // Division by 1048576 truncates, so 5,000,000,000 free bytes give 4768. A count above INT_MAX is
  // clamped rather than wrapped.
  unsigned long long megabytes = free.QuadPart / 1048576;
  return megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
}

// The allocation unit is sectors per cluster times bytes per sector, for example 8 × 512 = 4096.
// The result is -1 for a null path, a failed query or a product past INT_MAX.
int GetBlockSizeForFileSystem(const char* rootPath) {
  const char* fn = "Utils::GetBlockSizeForFileSystem";
  if (rootPath == nullptr) {
    UTILS_TRACE(kTraceError, fn, "%s", "fqPathname is NULL");
    return -1;
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceW(WidenAcp(rootPath).c_str(), &sectorsPerCluster, &bytesPerSector,
                         &freeClusters, &clusters)) {
    UTILS_TRACE(kTraceError, fn, "GetDiskFreeSpace() FAILED for [%s] error = %lu", rootPath,
                static_cast<unsigned long>(GetLastError()));
    return -1;
  }
  unsigned long long unit = static_cast<unsigned long long>(sectorsPerCluster) * bytesPerSector;
  return unit > INT_MAX ? -1 : static_cast<int>(unit);
}

// False for a null name, a manager or service that cannot be opened, or a failed status query. A
// service that is not installed is traced at method level and other open errors as errors.
bool ServiceIsCurrentlyRunning(const char* serviceName) {
  const char* fn = "Utils::ServiceIsCurrentlyRunning";
  if (serviceName == nullptr) {
    UTILS_TRACE(kTraceError, fn, "%s", "NULL serviceName");
    return false;
  }
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) {
    UTILS_TRACE(kTraceError, fn, "Failed to open SCM Database querying for service [%s]",
                serviceName);
    return false;
  }
  SC_HANDLE service = OpenServiceW(manager, WidenAcp(serviceName).c_str(), SERVICE_ALL_ACCESS);
  if (service == nullptr) {
    DWORD error = GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST)
      UTILS_TRACE(kTraceMethod, fn, "Failed to open service [%s] with err=%d - it is not installed",
                  serviceName, static_cast<int>(error));
    else
      UTILS_TRACE(kTraceError, fn, "Failed to open service [%s] with err=%d", serviceName,
                  static_cast<int>(error));
    CloseServiceHandle(manager);
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Querying for service [%s]", serviceName);
  SERVICE_STATUS status = {};
  bool running = false;
  if (!QueryServiceStatus(service, &status)) {
    UTILS_TRACE(kTraceError, fn, "Failed to query service status [%s] err=%d", serviceName,
                static_cast<int>(GetLastError()));
  } else {
    UTILS_TRACE(kTraceMethod, fn, "State of service [%s] is %d", serviceName,
                static_cast<int>(status.dwCurrentState));
    // Every state except stopped and stop-pending counts as running, so start-pending, paused and
    // continue-pending services give true.
    running = status.dwCurrentState != SERVICE_STOPPED &&
              status.dwCurrentState != SERVICE_STOP_PENDING;
    if (running)
      UTILS_TRACE(kTraceMethod, fn, "Process is running [%s]", serviceName);
    else
      UTILS_TRACE(kTraceMethod, fn, "Process is not running [%s]", serviceName);
  }
  // The service handle is closed before the manager it was opened from.
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return running;
}

}  // namespace Utils
