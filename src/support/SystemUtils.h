// System queries of the utility group: free disk space and block size, the state of a
// service, registry strings, and the gateway product's install and data directories.
//
// The gateway paths are cached for the process once found (never refreshed; tests reset
// them with ResetServerPathCaches). Every function reports failure through its result and
// traces; only myReadStrFromRegistry writes to standard error (for bad arguments).
#pragma once

#include <cstdint>

#include "model/QrvString.h"
#include "platform/Registry.h"

namespace Utils {

// Free space of the file system holding path, in MiB (at most INT32_MAX); -1 for a null or
// empty path or when it cannot be queried.
int GetNumMegaBytesFreeDiskSpace(const char* path);
// The file system's allocation unit in bytes; -1 on failure.
int GetBlockSizeForFileSystem(const char* rootPath);

// True when the system's service manager reports the unit as running (active, reloading or
// activating). A unit that does not exist, a stopped or failed one, and a machine without
// the service manager (a container) give false.
bool ServiceIsCurrentlyRunning(const char* serviceName);
// Seconds a service-manager query may take before it is given up.
constexpr int32_t kServiceQueryTimeout = 10;

// The gateway's install path (registry HKEY_LOCAL_MACHINE "Software\VelquistGembrel",
// "installPath"; backslashes become '/', trailing separators go). False when unknown.
bool GetServerInstallPath(QrvString& out);
// The gateway's data directory: the <datadir> element of install path/datadir.xml, longer
// than one byte, without trailing separators, backslashes made '/'. False when unknown.
bool GetServerDataDir(QrvString& out);
// Forgets the cached gateway paths (tests).
void ResetServerPathCaches();

}  // namespace Utils

// Reads a string value into a 500-byte buffer. Any null argument: "ERROR: bad arg to
// myReadStrFromRegistry" on standard error, false. False when the key does not exist or the
// value does not fit (499 bytes and its terminator); true with out emptied when only the
// value is missing.
bool myReadStrFromRegistry(RegistryRoot root, const char* subkey, const char* valueName,
                           QrvString* out);
constexpr int32_t kRegistryValueBufferSize = 500;
