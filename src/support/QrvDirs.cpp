// Directory layout: base directories found at construction, every other path built from
// them. Paths use QrvString::kPathSeparator; the platform's root "/" plays the part of a
// drive root in ParentDir and MakeDirs.
#include "support/QrvDirs.h"

#include <cstring>
#include <atomic>
#include <mutex>

#include "model/QrvHashTable.h"
#include "model/QrvVector.h"
#include "platform/Registry.h"
#include "support/NativeFiles.h"
#include "support/Registry.h"

namespace {

// Used where a separator is appended by hand (the retry in PathExists); Join relies on
// EnsureTrailingSlash instead.
constexpr char kSep = QrvString::kPathSeparator;
// MakeDirs refuses longer paths outright and climbs at most kMaxMakeDirsLevels parents looking for
// one that exists, so a path with no existing ancestor cannot loop.
constexpr int32_t kMaxMakeDirsPath = 2000;   // MakeDirs works on a copy of at most this size
constexpr int32_t kMaxMakeDirsLevels = 2000; // and climbs at most this many levels

// Role 1 reads its install path from this key under HKLM; the two gateway keys below serve role 2
// and the database-engine directory of every role.
const char* const kSharedKey = "Software\\Velquist";
const char* const kGatewayKey = "Software\\Quorvane\\Gateway";
const char* const kGatewayDbKey = "Software\\Quorvane\\Gateway\\Database";

// Fixed install directories used when the registry names none.
#ifdef _WIN32
const char* const kDefaultInstallRole0 = "C:\\Program Files\\QuorvaneES\\Zelvo Quorvane Plivet for Outlook";
const char* const kDefaultInstallRole1 = "C:\\Program Files\\Quorvane\\Velquist";
const char* const kDefaultInstallRole2 = "C:\\Program Files\\Quorvane\\Gateway";
const char* const kUserDataRole0 = "Quorvane\\Zelvo Quorvane Plivet for Outlook";
constexpr bool kDriveRoots = true;  // "X:\\" is a root that ParentDir keeps
#else
const char* const kDefaultInstallRole0 = "/opt/QuorvaneES/Zelvo Quorvane Plivet for Outlook";
const char* const kDefaultInstallRole1 = "/opt/Quorvane/Velquist";
const char* const kDefaultInstallRole2 = "/opt/Quorvane/Gateway";
const char* const kUserDataRole0 = "Quorvane/Zelvo Quorvane Plivet for Outlook";
constexpr bool kDriveRoots = false;
#endif
const char* const kSharedDirName = "Velquist";

bool IsSep(char c) { return NativeFiles::IsPathSeparator(c); }

// A registry string, read as into a 1,000-byte buffer: the text up to its terminator,
// missing when longer than 999 bytes. The value type is not tested.
QrvString ReadRegistryText(bool machine, const char* subkey, const char* name) {
  // Current-user reads go through ReadStrFromRegistryHKCU and come back empty on failure; machine
  // reads use the platform registry directly.
  QrvString text;
  if (!machine) {
    if (!ReadStrFromRegistryHKCU(subkey, name, text)) text.Clear();
    return text;
  }
  RegistryValue value;
  if (PlatformRegistry().ReadValue(RegistryRoot::kLocalMachine, subkey, name, &value) !=
      RegistryStatus::kOk)
    return text;
  // The text ends at the first NUL, or at the data's end when it has none; a value whose text
  // reaches kRegistryStringBufferSize bytes is dropped entirely, so the caller falls back to its
  // default.
  size_t end = value.data.find('\0');
  if (end == std::string::npos) end = value.data.size();
  if (end < static_cast<size_t>(kRegistryStringBufferSize))
    text.Assign(value.data.data(), static_cast<int32_t>(end));
  return text;
}

// Adds a separator only through EnsureTrailingSlash, then the component; every built path in this
// file goes through here.
void Join(QrvString& path, const char* component) {
  path.EnsureTrailingSlash();
  path.Append(component);
}

bool StatOk(const char* path) { return NativeFiles::StatPath(path, nullptr); }

// One make-directory call; a directory made meanwhile by another process counts as made.
bool MakeOneDir(const char* path) {
  // When creation fails, a directory found at the path (for example one another process just made)
  // still counts as success; a regular file there gives false.
  if (NativeFiles::MakeDirectory(path)) return true;
  NativeFiles::FileInfo st;
  return NativeFiles::StatPath(path, &st) && st.isDirectory;
}

// The last separator of path, or -1.
int32_t LastSeparator(const QrvString& path) {
  // Scans from the end, so "/a/b/c" gives 4; both '\\' and '/' count on Windows.
  for (int32_t i = path.Length() - 1; i >= 0; --i)
    if (IsSep(path.CharAt(i))) return i;
  return -1;
}

// Cleared by read-only programs (SetDirectoryCreation).
std::atomic<bool> g_creationAllowed{true};

// The role-2 layout saved by the first role-2 construction.
std::mutex g_role2Lock;
QrvDirs* g_role2Cache = nullptr;

}  // namespace

// ---- construction ----------------------------------------------------------------------

QrvDirs::QrvDirs(int role, bool createDataDir) : m_role(role) {
  // A cache hit copies the saved role-2 layout and returns before MakeDirs, so createDataDir has
  // no effect on that path.
  if (role == 2) {
    std::lock_guard<std::mutex> guard(g_role2Lock);
    if (g_role2Cache != nullptr) {
      *this = *g_role2Cache;
      return;
    }
  }
  // Install must be found first: the user-data directory and every directory below are built from
  // it.
  FindInstallDir();
  FindUserDataDir();
  m_dataDir = m_installDir;
  // Only role 2 keeps its data under install\data; other roles use the install directory itself.
  if (role == 2) Join(m_dataDir, "data");
  m_reportDbDir = m_installDir;
  Join(m_reportDbDir, "reportdb");
  m_reportDbDir.EnsureTrailingSlash();
  m_spoolDir = m_installDir;
  Join(m_spoolDir, "pmta");
  Join(m_spoolDir, "spool");
  // Runs after the defaults so datadir.xml can override them, and before MakeDirs so a moved data
  // directory is the one created.
  ApplyDataDirXml();
  // Read from the gateway database key for every role; only when that is missing or empty does
  // install\MySQL apply.
  m_dbEngineDir = ReadRegistryText(true, kGatewayDbKey, "installpath");
  if (m_dbEngineDir.IsEmpty()) {
    m_dbEngineDir = m_installDir;
    Join(m_dbEngineDir, "MySQL");
  }
  if (createDataDir) MakeDirs(m_dataDir.CStr());
  // A second lock: two threads that both missed the cache may both build a layout, but only the
  // first one is stored.
  if (role == 2) {
    std::lock_guard<std::mutex> guard(g_role2Lock);
    if (g_role2Cache == nullptr) g_role2Cache = new QrvDirs(*this);
  }
}

QrvDirs::~QrvDirs() = default;

void QrvDirs::FindInstallDir() {
  // Any role other than 0 or 1 takes the gateway key and default here, although the constructor's
  // role-2 steps test for exactly 2.
  if (m_role == 0) {
    m_installDir = ReadRegistryText(false, kProductKey, "Install Path");
    if (m_installDir.IsEmpty()) m_installDir = kDefaultInstallRole0;
  } else if (m_role == 1) {
    m_installDir = ReadRegistryText(true, kSharedKey, "installpath");
    if (m_installDir.IsEmpty()) m_installDir = kDefaultInstallRole1;
  } else {
    m_installDir = ReadRegistryText(true, kGatewayKey, "installpath");
    if (m_installDir.IsEmpty()) m_installDir = kDefaultInstallRole2;
  }
}

void QrvDirs::FindUserDataDir() {
  // Role 2 has no per-user area: user data is install\PluginData and the scope level is
  // "@corporate@".
  if (m_role == 2) {
    m_userDataDir = m_installDir;
    Join(m_userDataDir, "PluginData");
    m_scopeName = "@corporate@";
    return;
  }
  m_scopeName = "all";
  QrvString folder;
  // The application-data folder must exist as well as be known; otherwise user data falls back to
  // install\"Application Data".
  if (GetUserAppDataFolder(folder) && PathExists(folder.CStr())) {
    m_userDataDir = folder;
    Join(m_userDataDir, m_role == 0 ? kUserDataRole0 : kSharedDirName);
  } else {
    m_userDataDir = m_installDir;
    Join(m_userDataDir, "Application Data");
  }
}

// datadir.xml beside the installation moves the data directories (a shared data store).
void QrvDirs::ApplyDataDirXml() {
  QrvString path = m_installDir;
  Join(path, "datadir.xml");
  QrvStringMap table;
  // A missing or unparseable file leaves every default in place.
  if (!StatOk(path.CStr()) || !table.LoadFlatXmlFile(path.CStr())) return;
  // Two leading separators mark a network path such as "\\\\host\\share"; an empty value stops at
  // v[0] being '\0'.
  auto networkPath = [](const char* v) { return IsSep(v[0]) && IsSep(v[1]); };
  // datadir moves both the data directory and user data, which becomes datadir\PluginData.
  if (const char* v = table.Get("datadir"); v != nullptr) {
    m_dataDir = v;
    if (networkPath(v)) m_dataDir.EnsureTrailingSlash();
    m_userDataDir = v;
    Join(m_userDataDir, "PluginData");
  }
  // The report-database directory always ends with a separator, matching the default built in the
  // constructor.
  if (const char* v = table.Get("reportdbdir"); v != nullptr) {
    m_reportDbDir = v;
    m_reportDbDir.EnsureTrailingSlash();
  }
  if (const char* v = table.Get("pmtaspooldir"); v != nullptr) {
    m_spoolDir = v;
    if (networkPath(v)) m_spoolDir.EnsureTrailingSlash();
  }
}

// ---- path requests ---------------------------------------------------------------------

const QrvString* QrvDirs::BaseDir(int kind) const {
  switch (kind) {
    case kBaseInstall: return &m_installDir;
    case kBaseData: return &m_dataDir;
    case kBaseUserData: return &m_userDataDir;
    default: return nullptr;
  }
}

// out = base; the base is tested (or made); when it passed, each non-empty component is
// joined on and the whole path tested (or made) again. A failing base leaves out bare.
bool QrvDirs::ResolveDir(QrvString& out, int baseKind, const char* const* components, int count,
                         bool create) {
  const QrvString* base = BaseDir(baseKind);
  // An unknown kind clears out, so a caller never sees a stale path.
  if (base == nullptr) {
    out.Clear();
    return false;
  }
  out = *base;
  // The base is tested first; when it fails, out holds just the base, e.g.
  // "/opt/Quorvane/Gateway/data" with no components joined.
  bool ok = create ? MakeDirs(out.CStr()) : PathExists(out.CStr());
  if (!ok || components == nullptr) return ok;
  for (int i = 0; i < count; ++i) {
    // Null and empty components add no level: {"perhost", null} gives data\perhost.
    if (components[i] == nullptr || components[i][0] == '\0') continue;
    Join(out, components[i]);
  }
  return create ? MakeDirs(out.CStr()) : PathExists(out.CStr());
}

bool QrvDirs::SimpleRequest(QrvString& out, int baseKind, const char* component, bool create,
                            bool trailingSeparator) {
  const char* parts[] = {component};
  // A null component passes no array, so only the base itself is tested or made.
  bool ok = ResolveDir(out, baseKind, component != nullptr ? parts : nullptr, 1, create);
  // The separator is added even when the request failed.
  if (trailingSeparator) out.EnsureTrailingSlash();
  return ok;
}

bool QrvDirs::GetInstallDir(QrvString& out, bool trailingSeparator) {
  return SimpleRequest(out, kBaseInstall, nullptr, true, trailingSeparator);
}

bool QrvDirs::GetPluginsDir(QrvString& out, bool trailingSeparator) {
  return SimpleRequest(out, kBaseInstall, "plugins", true, trailingSeparator);
}

bool QrvDirs::GetLogsDir(QrvString& out, bool trailingSeparator) {
  return SimpleRequest(out, kBaseInstall, "logs", true, trailingSeparator);
}

bool QrvDirs::GetLogFilePath(QrvString& out, const char* fileName) {
  bool ok = GetLogsDir(out, true);
  // The file name is appended even when the logs directory could not be made; the result still
  // reports the failure.
  if (fileName != nullptr) out.Append(fileName);
  return ok;
}

bool QrvDirs::GetLocalSettingsDir(QrvString& out, bool trailingSeparator) {
  return SimpleRequest(out, kBaseInstall, "localsettings", true, trailingSeparator);
}

bool QrvDirs::GetDataFilePath(QrvString& out, const char* subdir, const char* fileName,
                              bool trailingSeparator) {
  const char* parts[] = {"PluginDefault", subdir, fileName};
  // Nothing is created here: false unless install\PluginDefault\subdir\fileName already exists.
  bool ok = ResolveDir(out, kBaseInstall, parts, 3, false);
  if (trailingSeparator) out.EnsureTrailingSlash();
  return ok;
}

bool QrvDirs::GetDynamicDataFilePath(QrvString& out, const char* subdir, const char* fileName) {
  // "dynamic" is passed as the file-name part, giving install\PluginDefault\subdir\dynamic, which
  // must exist before fileName is joined on.
  bool ok = GetDataFilePath(out, subdir, "dynamic");
  if (ok && fileName != nullptr) Join(out, fileName);
  return ok;
}

bool QrvDirs::FindDataFile(QrvString& out, const char* subdir, const char* fileName,
                           const char* scope, bool create) {
  // A null scope uses the layout's scope ("all" or "@corporate@"); an empty one is skipped by
  // ResolveDir.
  const char* parts[] = {subdir, scope != nullptr ? scope : m_scopeName};
  bool ok = ResolveDir(out, kBaseUserData, parts, 2, create);
  if (ok) {
    out.EnsureTrailingSlash();
    if (fileName != nullptr) out.Append(fileName);
  }
  return ok;
}

bool QrvDirs::GetDataDir(QrvString& out, bool trailingSeparator) {
  out = m_dataDir;
  if (trailingSeparator) out.EnsureTrailingSlash();
  return true;
}

bool QrvDirs::GetDataSubdir(QrvString& out, const char* name) {
  // A null or empty name returns the data directory untested and always succeeds.
  if (name == nullptr || name[0] == '\0') return GetDataDir(out);
  return SimpleRequest(out, kBaseData, name, false, false);
}

bool QrvDirs::GetPerHostDir(QrvString& out, const char* host) {
  const char* parts[] = {"perhost", host};
  bool ok = ResolveDir(out, kBaseData, parts, 2, true);
  out.EnsureTrailingSlash();
  return ok;
}

bool QrvDirs::GetPerOuDir(QrvString& out, const char* unit) {
  const char* parts[] = {"perou", unit};
  bool ok = ResolveDir(out, kBaseData, parts, 2, true);
  out.EnsureTrailingSlash();
  return ok;
}

bool QrvDirs::GetBackupDir(QrvString& out, const char* unit) {
  bool withUnit = unit != nullptr && unit[0] != '\0';
  // With unit "ou1" this builds data\backup\perou\ou1; with no unit the null parts are skipped and
  // data\backup is made.
  const char* parts[] = {"backup", withUnit ? "perou" : nullptr, withUnit ? unit : nullptr};
  bool ok = ResolveDir(out, kBaseData, parts, 3, true);
  out.EnsureTrailingSlash();
  return ok;
}

void QrvDirs::GetLockFilePath(QrvString& out, const char* name) {
  // The result is ignored: the lock path is built even when the locks directory could not be made.
  SimpleRequest(out, kBaseData, "locks", true, true);
  QrvString file(name);
  file.ToLower();
  // After lower-casing, "Mail.DB:x" becomes "mail_db_x", so the final name is "mail_db_x.lck" and
  // holds no separator.
  for (int32_t i = 0; i < file.Length(); ++i) {
    char c = file.CharAt(i);
    if (c == '\\' || c == '/' || c == ':' || c == '.') file.SetCharAt(i, '_');
  }
  out.Append(file);
  out.Append(".lck");
}

bool QrvDirs::GetConfigDir(QrvString& out) {
  GetDataDir(out, true);
  out.Append("config");
  out.EnsureTrailingSlash();
  return PathExists(out.CStr());
}

static bool SharedFilePath(QrvString& out, bool common, const char* fileName) {
  QrvString folder;
  bool ok = common ? QrvDirs::GetCommonAppDataFolder(folder) : QrvDirs::GetUserAppDataFolder(folder);
  // The platform folder itself must exist; only the "Velquist" level below it is ever made, and
  // out is untouched on failure.
  if (!ok || folder.IsEmpty() || !PathExists(folder.CStr())) return false;
  Join(folder, kSharedDirName);
  if (!PathExists(folder.CStr()) && !MakeOneDir(folder.CStr())) return false;
  Join(folder, fileName != nullptr ? fileName : "");
  out = folder;
  return true;
}

bool QrvDirs::GetCommonDataFilePath(QrvString& out, const char* fileName) {
  return SharedFilePath(out, true, fileName);
}

bool QrvDirs::GetUserAppDataFilePath(QrvString& out, const char* fileName) {
  return SharedFilePath(out, false, fileName);
}

// ---- path functions --------------------------------------------------------------------

bool PathExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  if (StatOk(path)) return true;
  size_t len = strlen(path);
  // Names ending in these extensions are files, so retrying with a separator added could not help;
  // ".xml" alone (length 4) is still retried.
  if (len > 4) {
    const char* tail = path + len - 4;
    if (strcmp(tail, ".xml") == 0 || strcmp(tail, ".dat") == 0 || strcmp(tail, ".log") == 0)
      return false;
  }
  if (len >= static_cast<size_t>(kQrvMaxPath)) return false;
  QrvString retry(path);
  // The retry tests the other spelling: "/tmp/d/" becomes "/tmp/d" and "/tmp/d" becomes "/tmp/d/";
  // a path of separators only empties and gives false.
  if (IsSep(path[len - 1])) {
    retry.RemoveTrailingSlashes();
    if (retry.IsEmpty()) return false;
  } else {
    retry.AppendChar(kSep);
  }
  return StatOk(retry.CStr());
}

bool ParentDir(QrvString& path) {
  int32_t len = path.Length();
  if (len == 0) return false;
  // A trailing separator is cut first, so "/a/b/" and "/a/b" both give "/a"; a relative "a/" loses
  // its separator and then gives false at the next step.
  if (IsSep(path.CharAt(len - 1))) {
    if (len == 1) return false;  // the root
    if (kDriveRoots && path.CharAt(len - 2) == ':') return false;  // a drive root
    path.SetLength(--len);
  }
  int32_t pos = LastSeparator(path);
  if (pos < 0) return false;
  // On POSIX "/a" gives "/"; on Windows a single leading separator has no drive to keep and gives
  // false.
  if (pos == 0) {
    if (kDriveRoots) return false;  // "\\a": no drive to keep
    path.SetLength(1);  // keep the root, as a drive root is kept
  } else if (kDriveRoots && path.CharAt(pos - 1) == ':') {
    // Keeps the drive root with its separator so the result is itself a valid root for the next
    // climb.
    path.SetLength(pos + 1);  // "X:\\a" -> "X:\\"
  } else {
    path.SetLength(pos);
  }
  return true;
}

void SetDirectoryCreation(bool allowed) { g_creationAllowed.store(allowed); }

bool MakeDirs(const char* path) {
  // An existing path succeeds even while creation is switched off.
  if (PathExists(path)) return true;
  if (!g_creationAllowed.load()) return false;
  if (path == nullptr || strlen(path) > static_cast<size_t>(kMaxMakeDirsPath)) return false;
  QrvString probe(path);
  int levels = 0;
  // Counts the levels up to the nearest existing ancestor: for "/x/y/z" with only "/x" present,
  // levels ends at 2.
  do {
    if (levels >= kMaxMakeDirsLevels || !ParentDir(probe)) return false;
    ++levels;
  } while (!PathExists(probe.CStr()));
  // Creates from the top down, rebuilding each level from the full path: with levels 2, "/x/y" (up
  // 1) then "/x/y/z" (up 0); the first failure stops with false.
  for (int up = levels - 1; up >= 0; --up) {
    QrvString level(path);
    for (int i = 0; i < up; ++i) ParentDir(level);
    if (!MakeOneDir(level.CStr())) return false;
  }
  return true;
}

QrvString GetUserDataPath(const char* name, int role) {
  // The temporary layout is built with createDataDir, so its data directory is made as a side
  // effect.
  QrvDirs dirs(role, true);
  QrvString out;
  if (!dirs.FindDataFile(out, name, nullptr, nullptr, true)) out.Clear();
  return out;
}

// ---- listing ----------------------------------------------------------------------------

bool IsDirectory(const char* path) {
  NativeFiles::FileInfo st;
  // StatPath follows links, so a link to a directory counts as one.
  return path != nullptr && NativeFiles::StatPath(path, &st) && st.isDirectory;
}

bool IsEmptyDirectory(const char* path) {
  QrvStringVector names;
  // ListDirectory only appends, so the fresh vector stays empty exactly when the directory has no
  // entries besides "." and "..".
  return IsDirectory(path) && ListDirectory(path, names) && names.IsEmpty();
}
