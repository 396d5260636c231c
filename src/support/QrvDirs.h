// QrvDirs: where the engine library's files live. A layout finds three base directories
// (install, user data, data) once at construction and builds every other path from them by
// appending fixed subdirectory names with QrvString::kPathSeparator.
//
// Roles: 0 this add-in (install path from the product key, user data in the user's data
// folder under the product's directory), 1 the maker's shared machine-wide files (the
// identity file, the address book), 2 the gateway product (only the parts the add-in's
// library touches; its install directory is a fixed default).
//
// Platform folders (the shell folders of the original platform):
//  - the user's application-data folder: $XDG_DATA_HOME, default $HOME/.local/share;
//  - the all-users application-data folder: $QRV_COMMON_APPDATA, else /var/lib when it is
//    writable, else the user's application-data folder.
//
// Every path request fills an output string and returns whether the final directory test
// succeeded. "create" requests make missing directories with MakeDirs; the others only ask
// PathExists. On failure the output holds the last base that was tried. Nothing is logged.
// A layout is not synchronised: each is used by the thread that owns it.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

class QrvStringVector;

// Longest path handled by the path helpers (PathExists gives up at this length).
constexpr int32_t kQrvMaxPath = 260;

class QrvDirs {
 public:
  enum BaseKind { kBaseInstall = 0, kBaseData = 1, kBaseUserData = 2 };

  QrvDirs(int role, bool createDataDir);
  virtual ~QrvDirs();
  QrvDirs(const QrvDirs&) = default;
  QrvDirs& operator=(const QrvDirs&) = default;

  int Role() const { return m_role; }
  const char* ScopeName() const { return m_scopeName; }

  // Install directory and its fixed subdirectories; each is created when missing.
  // trailingSeparator gives the second form of each request (path ends with a separator).
  bool GetInstallDir(QrvString& out, bool trailingSeparator = false);
  bool GetPluginsDir(QrvString& out, bool trailingSeparator = false);
  bool GetLogsDir(QrvString& out, bool trailingSeparator = false);
  bool GetLogFilePath(QrvString& out, const char* fileName);  // logs dir, separator, name
  bool GetLocalSettingsDir(QrvString& out, bool trailingSeparator = false);

  // install \ "PluginDefault" \ subdir \ fileName (null or empty parts are skipped); true
  // when that path exists. Nothing is created.
  bool GetDataFilePath(QrvString& out, const char* subdir, const char* fileName,
                       bool trailingSeparator = false);
  // GetDataFilePath (subdir, "dynamic"), then a separator and fileName when that existed.
  bool GetDynamicDataFilePath(QrvString& out, const char* subdir, const char* fileName);
  // user data \ subdir \ scope, tested (or made, with create); when that succeeded a
  // separator and fileName (which is not tested) follow. A null scope means the layout's
  // scope name; an empty scope adds no level.
  bool FindDataFile(QrvString& out, const char* subdir, const char* fileName,
                    const char* scope, bool create);

  // Data directory (no test; always true) and data \ name (tested, not created).
  bool GetDataDir(QrvString& out, bool trailingSeparator = false);
  bool GetDataSubdir(QrvString& out, const char* name);
  // data \ "perhost" \ host \, data \ "perou" \ unit \, data \ "backup" [\ "perou" \ unit] \,
  // each created.
  bool GetPerHostDir(QrvString& out, const char* host);
  bool GetPerOuDir(QrvString& out, const char* unit);
  bool GetBackupDir(QrvString& out, const char* unit);
  // data \ "locks" (created) \ name lower-cased with '\', '/', ':' and '.' made '_', ".lck".
  void GetLockFilePath(QrvString& out, const char* name);

  // Gateway-only directories (role 2); plain copies of the fields.
  void GetReportDbDir(QrvString& out) const { out.Assign(m_reportDbDir); }
  void GetSpoolDir(QrvString& out) const { out.Assign(m_spoolDir); }
  void GetDbEngineDir(QrvString& out) const { out.Assign(m_dbEngineDir); }
  // Configuration directory of the gateway (data \ "config" \, not created); true when it
  // exists. Used for perimeter hosts.
  bool GetConfigDir(QrvString& out);

  // Base directory (kind) followed by the non-empty components; see QrvDirs.cpp.
  bool ResolveDir(QrvString& out, int baseKind, const char* const* components, int count,
                  bool create);

  // all-users application-data folder \ "Velquist" \ fileName; "Velquist" is created (one
  // level). False when the folder is missing or the directory cannot be made. Does not use
  // a layout's fields.
  static bool GetCommonDataFilePath(QrvString& out, const char* fileName);
  // The same below the user's application-data folder.
  static bool GetUserAppDataFilePath(QrvString& out, const char* fileName);

  // The platform folders (see the header comment); false when the folder is unknown.
  static bool GetUserAppDataFolder(QrvString& out);
  static bool GetCommonAppDataFolder(QrvString& out);

 private:
  void FindInstallDir();
  void FindUserDataDir();
  void ApplyDataDirXml();
  const QrvString* BaseDir(int kind) const;
  bool SimpleRequest(QrvString& out, int baseKind, const char* component, bool create,
                     bool trailingSeparator);

  int m_role = 0;
  QrvString m_installDir;
  QrvString m_userDataDir;
  QrvString m_dataDir;
  QrvString m_reportDbDir;
  QrvString m_spoolDir;
  QrvString m_dbEngineDir;
  const char* m_scopeName = "@uninitialized@";
};

// True when path names an existing file or directory; a directory is found with or without
// trailing separators. Missing ".xml", ".dat" and ".log" paths are not retried.
bool PathExists(const char* path);
// Cuts path to its parent directory in place; false (path unchanged) at a root.
bool ParentDir(QrvString& path);
// Creates path and every missing parent; true when the directory exists afterwards. While
// directory creation is switched off, only true when it exists already.
bool MakeDirs(const char* path);
// Process-wide switch (default on): a program that only reads (qrv thumbprints without
// --send) turns it off at start so that no layout request makes folders in the user's home.
void SetDirectoryCreation(bool allowed);
// user data \ name \ scope \ of a temporary layout of that role (created); empty on failure.
QrvString GetUserDataPath(const char* name, int role);
// A 32-bit process on a 64-bit system: never on this platform.
bool IsWow64Process();

// Names in a directory (without "." and ".."), appended to out; false when it cannot be read.
bool ListDirectory(const char* path, QrvStringVector& out);
bool IsDirectory(const char* path);
bool IsEmptyDirectory(const char* path);  // false when missing or not readable
// Removes files and subdirectories at any depth, then the directory; symbolic links are
// removed, never followed (a path that is itself a link removes nothing). False when any
// removal failed. (DirectoryTree.cpp)
bool RemoveDirectoryTree(const char* path);
