// Default host services: every operation answers "no" except the directory requests (the
// layout), the host names and the two cached documents.
#include "support/QrvShimServices.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "support/NativeFiles.h"
#include "support/QrvDirs.h"

// Seed text of the settings cache, returned until a settings file is read; the lines end in CR LF.
const char* const kEmptySettingsXml =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<settings>\r\n</settings>\r\n";
// Seed text of the policy cache; on a non-perimeter host the policy path stays empty, so
// GetPolicyXml keeps returning this text.
const char* const kEmptyPolicyXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<policy>\r\n</policy>\r\n";

namespace {

constexpr size_t kHostNameBuffer = 256;             // host name limit on Linux plus room
constexpr long kMaxCachedFileBytes = 64L << 20;     // a settings file larger than this is not read

// Reads a whole file; false (out untouched) when it cannot be read.
bool ReadWholeFile(const char* path, QrvString& out) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  std::string data;
  char chunk[8192];
  size_t n;
  bool ok = true;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    data.append(chunk, n);
    // The size is checked after each 8192-byte chunk, so reading stops at the first chunk that
    // takes the total past 64 << 20 bytes (67,108,864) and the call fails; a file of exactly that
    // size passes.
    if (static_cast<long>(data.size()) > kMaxCachedFileBytes) {
      ok = false;
      break;
    }
  }
  // A read error also ends the loop, so ferror is what tells it apart from end of file.
  if (ferror(f)) ok = false;
  fclose(f);
  if (!ok) return false;
  // An empty file counts as success whatever Assign reports, so emptying the file replaces the
  // cached text with empty text.
  return out.Assign(data.data(), static_cast<int32_t>(data.size())) || data.empty();
}

}  // namespace

// With a null hostName, m_hostName stays all zeros and the perimeter test below sees an empty
// name; a longer name keeps its first 127 characters.
QrvShimServices::QrvShimServices(const char* hostName, QrvDirs* dirs, int dirsRole) {
  if (hostName != nullptr) {
    strncpy(m_hostName, hostName, kShimHostNameSize - 1);
    m_hostName[kShimHostNameSize - 1] = '\0';
  }
  if (dirs == nullptr) {
    m_dirs = new QrvDirs(dirsRole, false);
    m_ownsDirs = true;
  } else {
    m_dirs = dirs;
  }
  // A host name containing perim anywhere, such as perim-01, sets the flag whatever role the
  // layout has.
  m_perimeter = m_dirs->Role() == 2 || strstr(m_hostName, "perim") != nullptr;
  ReadHostNames();
  // A perimeter host reads both documents from fixed names in the config directory, which
  // EnsureTrailingSlash ends with a separator before each name is appended.
  if (m_perimeter) {
    QrvString dir;
    m_dirs->GetConfigDir(dir);
    dir.EnsureTrailingSlash();
    m_settingsPath = dir;
    m_settingsPath.Append("@corporate@_settings.xml");
    m_policyPath = dir;
    m_policyPath.Append("multi_@corporate@_policy.xml");
  } else if (!m_dirs->FindDataFile(m_settingsPath, nullptr, "buddyUI.xml", "", true)) {
    m_settingsPath.Clear();
  }
  // Seeding item 0 before any read means CachedText always has a text to copy, even when the file
  // never exists.
  m_settings.text.PushCopy(kEmptySettingsXml);
  m_policy.text.PushCopy(kEmptyPolicyXml);
}

QrvShimServices::~QrvShimServices() {
  // Only a layout created by the constructor is deleted; a caller's layout must stay valid as long
  // as this object forwards to it.
  if (m_ownsDirs) delete m_dirs;
}

void QrvShimServices::ReadHostNames() {
  char name[kHostNameBuffer] = {};
  // When the name cannot be read, the short name becomes unknown and the full name stays empty.
  if (!NativeFiles::HostName(name, sizeof name) || name[0] == '\0') {
    m_shortHostName = "unknown";
    return;
  }
  m_fullHostName = name;
  // Only a name without a dot gets the domain appended, and an unreadable, empty or (none) domain
  // is skipped. Example: box with domain lab.local gives full name box.lab.local.
  if (strchr(name, '.') == nullptr) {
    char domain[kHostNameBuffer] = {};
    if (NativeFiles::DomainName(domain, sizeof domain) && domain[0] != '\0' &&
        strcmp(domain, "(none)") != 0) {
      m_fullHostName.AppendChar('.');
      m_fullHostName.Append(domain);
    }
  }
  // The short name is the text before the first dot, lowercased: Box.lab.local gives box, and the
  // full name keeps its case.
  char* dot = strchr(name, '.');
  if (dot != nullptr) *dot = '\0';
  m_shortHostName = name;
  m_shortHostName.ToLower();
}

// Freshness rule: until 10 s after the last check the cached text is served as it is; then
// the file is looked at again and re-read only when its modification time changed. A failed
// read keeps the old text. The copy handed out is made under the cache's lock, so a reader
// on another thread never sees a text that is being replaced.
QrvString QrvShimServices::CachedText(FileCache& cache, const QrvString& path, int64_t now,
                                      int64_t* outModTime) {
  std::lock_guard<std::mutex> guard(cache.lock);
  // lastCheck starts at 0, so the first call always checks. With lastCheck 100, calls at 105 and
  // 109 serve the cache and a call at 110 checks again.
  if (now - cache.lastCheck >= kSettingsRecheckSeconds) {
    NativeFiles::FileInfo st;
    // Paths of four characters or fewer, including a cleared path, are never stat'ed. lastModTime
    // moves before the read, so a version that failed to read is not read again until the
    // modification time changes.
    if (path.Length() > 4 && NativeFiles::StatPath(path.CStr(), &st) &&
        st.modSeconds != cache.lastModTime) {
      cache.lastModTime = st.modSeconds;
      QrvString text;
      if (ReadWholeFile(path.CStr(), text)) {
        // The new text is built before the old one is dropped; DeleteAll followed by Push leaves
        // one item, the fresh text.
        QrvString* fresh = new QrvString(text);
        cache.text.DeleteAll();
        cache.text.Push(fresh);
      }
    }
    // lastCheck advances whether or not the file changed or could be read.
    cache.lastCheck = now;
  }
  if (outModTime != nullptr) *outModTime = cache.lastModTime;
  QrvString* current = cache.text.At(0);
  return current != nullptr ? *current : QrvString();
}

QrvString QrvShimServices::GetSettingsXml(int64_t* outModTime) {
  return CachedText(m_settings, m_settingsPath, static_cast<int64_t>(time(nullptr)), outModTime);
}

QrvString QrvShimServices::GetPolicyXml(int64_t* outModTime) {
  return CachedText(m_policy, m_policyPath, static_cast<int64_t>(time(nullptr)), outModTime);
}

void QrvShimServices::ReportError(const char* name, const char* text) {
  printf("ERR: %s: %s\n", name != nullptr ? name : "(null)", text != nullptr ? text : "(null)");
}
void QrvShimServices::Reserved2() {}

// Each trace form ignores its arguments and never reads the va_list or the variadic arguments.
void QrvShimServices::TraceProgressV(const char*, int, const char*, const char*, va_list) {}
void QrvShimServices::TraceProgressVNoModule(const char*, int, const char*, va_list) {}
void QrvShimServices::TraceProgressText(const char*, ...) {}
void QrvShimServices::TraceProgress(const char*, int, const char*, const char*, ...) {}
void QrvShimServices::TraceNoticeV(const char*, int, const char*, const char*, va_list) {}
void QrvShimServices::TraceNoticeVNoModule(const char*, int, const char*, va_list) {}
void QrvShimServices::TraceNoticeText(const char*, ...) {}
void QrvShimServices::TraceNotice(const char*, int, const char*, const char*, ...) {}
void QrvShimServices::TraceMethodV(const char*, int, const char*, const char*, va_list) {}
void QrvShimServices::TraceMethodVNoModule(const char*, int, const char*, va_list) {}
void QrvShimServices::TraceMethodText(const char*, ...) {}
void QrvShimServices::TraceMethod(const char*, int, const char*, const char*, ...) {}
void QrvShimServices::TraceWarningV(const char*, int, const char*, const char*, va_list) {}
void QrvShimServices::TraceWarningVNoModule(const char*, int, const char*, va_list) {}
void QrvShimServices::TraceWarningText(const char*, ...) {}
void QrvShimServices::TraceWarning(const char*, int, const char*, const char*, ...) {}
void QrvShimServices::TraceErrorV(const char*, int, const char*, const char*, va_list) {}
void QrvShimServices::TraceErrorVNoModule(const char*, int, const char*, va_list) {}
void QrvShimServices::TraceErrorText(const char*, ...) {}
void QrvShimServices::TraceError(const char*, int, const char*, const char*, ...) {}
void QrvShimServices::TraceDetailV(const char*, int, const char*, const char*, va_list) {}
void QrvShimServices::TraceDetailVNoModule(const char*, int, const char*, va_list) {}
void QrvShimServices::TraceDetailText(const char*, ...) {}
void QrvShimServices::TraceDetail(const char*, int, const char*, const char*, ...) {}

void QrvShimServices::Reserved27(const char*, int, const char*, const void*, int32_t) {}
void QrvShimServices::Reserved28(const char*, int, const char*, int32_t, const char*, const char*,
                                 const char*) {}
bool QrvShimServices::IsPerimeterHost() { return m_perimeter; }
bool QrvShimServices::Reserved30() { return false; }
bool QrvShimServices::Reserved31() { return false; }
bool QrvShimServices::Reserved32() { return false; }
bool QrvShimServices::Reserved33() { return false; }
bool QrvShimServices::Reserved34() { return false; }
bool QrvShimServices::Reserved35() { return false; }
bool QrvShimServices::Reserved38(const char*) { return false; }
bool QrvShimServices::Reserved39(const char*, QrvString&) { return false; }
bool QrvShimServices::Reserved40(const char*, const char*) { return false; }
bool QrvShimServices::Reserved41(int32_t, const char*) { return false; }
void QrvShimServices::Reserved42(const char*) {}
bool QrvShimServices::Reserved44(const char*, int32_t) { return false; }
// The only reserved slot that writes its output: out becomes a copy of name, yet the result is
// false.
bool QrvShimServices::Reserved45(const char* name, QrvString& out) {
  out.Assign(name);
  return false;
}
int32_t QrvShimServices::Reserved46(const char*) { return 0; }
bool QrvShimServices::Reserved47(const char*, QrvString&) { return false; }
void QrvShimServices::Reserved48(const char*) {}
int32_t QrvShimServices::Reserved49() { return 0; }
bool QrvShimServices::Reserved50(const char*, const char*) { return false; }
void QrvShimServices::Reserved51() {}
bool QrvShimServices::Reserved52(QrvString&) { return false; }
int32_t QrvShimServices::Reserved53(const char*, int32_t) { return 0; }

bool QrvShimServices::GetInstallDir(QrvString& out) { return m_dirs->GetInstallDir(out); }
bool QrvShimServices::GetPluginsDir(QrvString& out) { return m_dirs->GetPluginsDir(out); }
bool QrvShimServices::GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) {
  return m_dirs->GetDataFilePath(out, subdir, fileName);
}
bool QrvShimServices::FindDataFile(QrvString& out, const char* subdir, const char* fileName,
                                   const char* scope, bool create) {
  return m_dirs->FindDataFile(out, subdir, fileName, scope, create);
}

int32_t QrvShimServices::Reserved58(const char*) { return -1; }
bool QrvShimServices::Reserved59(const char*, QrvString&) { return false; }
int32_t QrvShimServices::Reserved60() { return 0; }
// True even if Assign fails; an unreadable host gives an empty full name and the short name
// unknown.
bool QrvShimServices::GetFullHostName(QrvString& out) { return out.Assign(m_fullHostName) || true; }
bool QrvShimServices::GetShortHostName(QrvString& out) { return out.Assign(m_shortHostName) || true; }
QrvDirs* QrvShimServices::GetDirs() { return m_dirs; }
const char* QrvShimServices::Reserved64() { return ".."; }
void QrvShimServices::Reserved65(const char*) {}
int32_t QrvShimServices::Reserved66(const char*) { return 0; }
bool QrvShimServices::LookupSetting(const char*, QrvString& out) {
  out.Clear();
  return false;
}
void QrvShimServices::Reserved68() {}
int32_t QrvShimServices::Reserved69(const char*) { return 0; }
bool QrvShimServices::Reserved70(const char*) { return false; }
bool QrvShimServices::Reserved71(const char*, QrvString&) { return false; }
void QrvShimServices::Reserved72(const char*, const char*) {}
int32_t QrvShimServices::Reserved73() { return 0; }
bool QrvShimServices::Reserved74(int32_t) { return false; }
bool QrvShimServices::Reserved75(const char*, int32_t) { return false; }
int32_t QrvShimServices::Reserved76() { return 1; }
bool QrvShimServices::Reserved77() { return true; }
bool QrvShimServices::Reserved78(const char*, const char*) { return false; }
void QrvShimServices::Reserved79(int32_t) {}
bool QrvShimServices::Reserved80(const char*) { return false; }
QrvString QrvShimServices::Reserved81(const char*, const char*) { return QrvString(); }
int32_t QrvShimServices::Reserved82() { return 15; }
bool QrvShimServices::Reserved83() { return true; }
bool QrvShimServices::Reserved84() { return true; }
bool QrvShimServices::Reserved85() { return true; }
bool QrvShimServices::Reserved86() { return true; }
bool QrvShimServices::Reserved87() { return true; }

// A non-empty argument wins, then a non-empty QRV_DATA_DIR environment value, then the build-time
// QRV_DATA_DIR. An environment value set to empty text counts as unset.
std::string ShimDataDir(std::string dataDir) {
  if (!dataDir.empty()) return dataDir;
  const char* env = std::getenv("QRV_DATA_DIR");
  return env != nullptr && *env != '\0' ? env : QRV_DATA_DIR;
}

bool ShimDataDirFilePath(const std::string& dataDir, QrvString& out, const char* subdir,
                         const char* fileName) {
  out.Assign(dataDir.c_str());
  // Null or empty parts add no separator: ("/d", "collab", "a.xml") gives /d/collab/a.xml and
  // ("/d", null, "a.xml") gives /d/a.xml. out holds the built path even when the result is false.
  for (const char* part : {subdir, fileName}) {
    if (part == nullptr || *part == '\0') continue;
    out.EnsureTrailingSlash();
    out.Append(part);
  }
  return NativeFiles::StatPath(out.CStr(), nullptr);
}
