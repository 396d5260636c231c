// The XML address book: construction and copies, the shared layout, merging entries,
// queries and updates, and writing emailaddr.xml.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "addrbook/QrvAddrBook.h"
#include "addrbook/XmlAddrHash.h"
#include "model/AsciiClass.h"
#include "model/HeaderFields.h"
#include "model/QrvTrace.h"
#include "model/TransferEncodings.h"
#ifndef _WIN32
#include "platform/PosixIo.h"
#endif
#include "support/FileUtils.h"
#include "support/NativeFiles.h"
#include "support/QrvDirs.h"

namespace {

// A file line is read into 1,000 bytes; the widest line prefix ('<addr' with four flags and
// four numbers of eleven characters) takes 94 bytes and the end tag 8, so an address whose
// escaped form is longer than this could be written but never read back: it is refused.
constexpr size_t kMaxEscapedAddress = 880;
constexpr uint32_t kMaxGenXmlAddrSize = 260;  // genXmlAddr writes at most 259 bytes
constexpr int32_t kWriteRetries = 3;          // four attempts to move the new file in place

const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n";
const char* const kAddrFormat =
    "<addr e=\"%d\" w=\"%d\" d=\"%d\" l=\"%d\" o=\"%d\" s=\"%d\" r=\"%d\" t=\"%d\">";

// Creates path (it must not exist) holding content, committed to the disk; false (with the
// platform's error in the trace) when any step fails.
bool WriteNewFile(const char* path, const std::string& content) {
#ifdef _WIN32
  const NativeFiles::Handle file = NativeFiles::CreateExclusive(path);
  if (file == NativeFiles::kNoFile) {
#else
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
#endif
    QrvVLog(kTraceWarning, "QrvXMLAddrBook::writeAddrBook: cannot create [%s], error %d", path,
            NativeFiles::LastError());
    return false;
  }
#ifdef _WIN32
  const bool written = NativeFiles::WriteAll(file, content.data(), content.size()) &&
                       NativeFiles::Sync(file);
  NativeFiles::Close(file);
  return written;
#else
  bool written = WriteAll(fd, content) && fsync(fd) == 0;
  return close(fd) == 0 && written;
#endif
}

std::mutex g_dirsLock;
int g_bookCount = 0;  // books alive; the shared layout lives while it is positive

// A control byte (TAB, line feed, carriage return and the others below 0x20) cannot survive
// the file: a line ends at a line feed, XML normalises the rest or refuses it.
bool HasControlByte(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20) return true;
  return false;
}

std::string LowerKey(const char* text) {
  std::string key(text);
  for (char& c : key)
    c = ascii::ToLower(c);
  return key;
}

// Counters saturate instead of wrapping past the 32-bit range.
int32_t AddCount(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

void* DefaultAlloc(size_t n) { return malloc(n); }

}  // namespace

QrvDirs* QrvXMLAddrBook::dirs = nullptr;

// ---- QrvAddressBook ---------------------------------------------------------------------

QrvAddressBook::~QrvAddressBook() = default;

bool QrvAddressBook::containsAddress(const char* address) {
  return getAddressInfo(address) != nullptr;
}

// ---- construction -----------------------------------------------------------------------

void QrvXMLAddrBook::retainDirs() {
  std::lock_guard<std::mutex> guard(g_dirsLock);
  ++g_bookCount;
  if (dirs == nullptr) dirs = new QrvDirs(1, true);
}

void QrvXMLAddrBook::releaseDirs() {
  std::lock_guard<std::mutex> guard(g_dirsLock);
  if (--g_bookCount > 0) return;
  g_bookCount = 0;
  delete dirs;
  dirs = nullptr;
}

QrvXMLAddrBook::QrvXMLAddrBook(AllocFn alloc)
    : m_addrHash(new XmlAddrHash),
      m_replaceHash(new XmlAddrHash),
      m_alloc(alloc != nullptr ? alloc : &DefaultAlloc),
      m_owner(this) {
  retainDirs();
}

QrvXMLAddrBook::QrvXMLAddrBook(const QrvXMLAddrBook* other) : QrvXMLAddrBook(AllocFn{nullptr}) {
  if (other != nullptr) *this = *other;
}

QrvXMLAddrBook::QrvXMLAddrBook(const QrvXMLAddrBook& other)
    : QrvXMLAddrBook(AllocFn{nullptr}) {
  *this = other;
}

QrvXMLAddrBook& QrvXMLAddrBook::operator=(const QrvXMLAddrBook& other) {
  if (this == &other) return *this;
  QrvAddressBook::operator=(other);
  m_alloc = other.m_alloc;
  m_addrHash->Clear();
  m_replaceHash->Clear();
  copyEntriesFrom(other);
  m_fileModTime = other.m_fileModTime;
  m_owner = &other;
  m_dirty = other.m_dirty;
  return *this;
}

QrvXMLAddrBook::~QrvXMLAddrBook() {
  discardParsedEntry();
  delete m_addrHash;
  delete m_replaceHash;
  releaseDirs();
}

void QrvXMLAddrBook::destroy() { delete this; }

// Copies every entry of other's main table; inserting in reverse iteration order keeps the
// iteration order (a new key goes in front of its bucket), so both books write one file.
void QrvXMLAddrBook::copyEntriesFrom(const QrvXMLAddrBook& other) {
  std::vector<std::pair<const char*, const XmlAbEntry*>> entries;
  other.m_addrHash->ForEach(
      [](const char* key, void* value, void* user) {
        static_cast<decltype(entries)*>(user)->emplace_back(key,
                                                            static_cast<XmlAbEntry*>(value));
      },
      &entries);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    XmlAbEntry* copy = new (std::nothrow) XmlAbEntry;
    if (copy == nullptr) continue;
    copy->info = it->second->info;
    size_t n = strlen(it->second->address) + 1;
    copy->address = static_cast<char*>(m_alloc(n));
    if (copy->address == nullptr) {
      delete copy;
      continue;
    }
    memcpy(copy->address, it->second->address, n);
    m_addrHash->Set(it->first, copy);
  }
}

// ---- merging ----------------------------------------------------------------------------

void QrvXMLAddrBook::addAddress(AddAddressFlag mode, const char* address, bool d, bool w, bool l,
                                abAddrInfoSource o, bool e, int32_t s, int32_t r, int32_t t) {
  if (address == nullptr || address[0] == '\0') return;
  if (!isValidAddressOrDomain(address, d)) return;
  // Refused here rather than stored: such an address would be written to the file and then
  // skipped when the file is read back, so the book would lose it without a word.
  if (Utils::XmlEscapedLength(address) > kMaxEscapedAddress || HasControlByte(address)) return;
  XmlAddrHash* target = mode == kAddReplace ? m_replaceHash : m_addrHash;
  std::string key = LowerKey(address);
  XmlAbEntry* entry = target->Find(key.c_str());
  bool created = entry == nullptr;
  if (created) {
    entry = new (std::nothrow) XmlAbEntry;
    if (entry == nullptr) return;
    entry->address = static_cast<char*>(m_alloc(key.size() + 1));
    if (entry->address == nullptr) {
      delete entry;
      return;
    }
    memcpy(entry->address, key.c_str(), key.size() + 1);
    target->Set(key.c_str(), entry);
    if (target->Find(key.c_str()) != entry) return;  // not stored (the table freed it)
  }
  if (created || mode == kAddOverwrite) {
    entry->info.w = w;
    entry->info.e = e;
    entry->info.d = d;
    entry->info.o = o;
    entry->info.l = l && w;
  } else if (mode == kAddRepair) {
    entry->info.w = entry->info.w || w;
    entry->info.e = entry->info.e || e;
  }
  if (created) {
    entry->info.s = s;
    entry->info.r = r;
    entry->info.t = t;
  } else {
    entry->info.s = AddCount(entry->info.s, s);
    entry->info.r = AddCount(entry->info.r, r);
  }
  m_dirty = true;
}

void QrvXMLAddrBook::addNewAddress(const char* address, bool d, bool w, bool l,
                                   abAddrInfoSource o, bool e, int32_t s, int32_t r, int32_t t) {
  addAddress(kAddNew, address, d, w, l, o, e, s, r, t);
}

void QrvXMLAddrBook::overwriteAddress(const char* address, bool d, bool w, bool l,
                                      abAddrInfoSource o, bool e, int32_t s, int32_t r,
                                      int32_t t) {
  addAddress(kAddOverwrite, address, d, w, l, o, e, s, r, t);
}

void QrvXMLAddrBook::replaceAddress(const char* address, bool d, bool w, bool l,
                                    abAddrInfoSource o, bool e, int32_t s, int32_t r,
                                    int32_t t) {
  addAddress(kAddReplace, address, d, w, l, o, e, s, r, t);
}

#define QRV_ENTRY_ARGS(entry)                                                            \
  (entry)->address, (entry)->info.d, (entry)->info.w, (entry)->info.l,                   \
      static_cast<abAddrInfoSource>((entry)->info.o), (entry)->info.e, (entry)->info.s, \
      (entry)->info.r, (entry)->info.t

void QrvXMLAddrBook::addNewAddress(const XmlAbEntry* entry) {
  if (entry != nullptr) addAddress(kAddNew, QRV_ENTRY_ARGS(entry));
}

void QrvXMLAddrBook::overwriteAddress(const XmlAbEntry* entry) {
  if (entry != nullptr) addAddress(kAddOverwrite, QRV_ENTRY_ARGS(entry));
}

void QrvXMLAddrBook::replaceAddress(const XmlAbEntry* entry) {
  if (entry != nullptr) addAddress(kAddReplace, QRV_ENTRY_ARGS(entry));
}

void QrvXMLAddrBook::loadAddress(const XmlAbEntry* entry) {
  if (entry != nullptr) addAddress(kAddRepair, QRV_ENTRY_ARGS(entry));
}

#undef QRV_ENTRY_ARGS

// ---- queries and updates ----------------------------------------------------------------

abAddrInfo* QrvXMLAddrBook::getAddr(const char* address) {
  if (address == nullptr) return nullptr;
  XmlAbEntry* entry = m_addrHash->Find(LowerKey(address).c_str());
  return entry != nullptr ? &entry->info : nullptr;
}

abAddrInfo* QrvXMLAddrBook::getAddressInfo(const char* address) { return getAddr(address); }

void QrvXMLAddrBook::removeAddress(const char* address) {
  if (address == nullptr || !m_addrHash->Lookup(address, nullptr)) return;
  m_addrHash->Remove(address);
  m_dirty = true;
}

void QrvXMLAddrBook::addressState(const char* address, bool e) {
  abAddrInfo* info = getAddr(address);
  if (info == nullptr) return;
  info->e = e;
  m_dirty = true;
}

void QrvXMLAddrBook::updateSentCount(const char* address, int32_t n) {
  abAddrInfo* info = getAddr(address);
  if (info == nullptr) return;
  info->s = AddCount(info->s, n);
  m_dirty = true;
}

void QrvXMLAddrBook::updateReceivedCount(const char* address, int32_t n) {
  abAddrInfo* info = getAddr(address);
  if (info == nullptr) return;
  info->r = AddCount(info->r, n);
  m_dirty = true;
}

void QrvXMLAddrBook::resetStats(const char* address) {
  abAddrInfo* info = getAddr(address);
  if (info == nullptr) return;
  info->s = 0;
  info->r = 0;
  m_dirty = true;
}

void QrvXMLAddrBook::eraseAddrList() {
  if (m_addrHash->IsEmpty()) return;
  m_addrHash->Clear();
  m_dirty = true;
}

// ---- writing ----------------------------------------------------------------------------

void QrvXMLAddrBook::genXmlAddr(const XmlAbEntry* entry, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  if (entry == nullptr) return;
  if (size > kMaxGenXmlAddrSize) size = kMaxGenXmlAddrSize;
  const abAddrInfo& i = entry->info;
  char prefix[128];
  snprintf(prefix, sizeof prefix, kAddrFormat, i.e ? 1 : 0, i.w ? 1 : 0, i.d ? 1 : 0,
           i.l ? 1 : 0, i.o, i.s, i.r, i.t);
  snprintf(buffer, size, "%s%s</addr>\n", prefix, entry->address != nullptr ? entry->address : "");
}

void QrvXMLAddrBook::writeXmlAddr(const char* /*key*/, void* value, void* user) {
  const XmlAbEntry* entry = static_cast<const XmlAbEntry*>(value);
  std::string& out = *static_cast<std::string*>(user);
  if (entry == nullptr || entry->address == nullptr) return;
  const abAddrInfo& i = entry->info;
  char prefix[128];
  snprintf(prefix, sizeof prefix, kAddrFormat, i.e ? 1 : 0, i.w ? 1 : 0, i.d ? 1 : 0,
           i.l ? 1 : 0, i.o, i.s, i.r, i.t);
  out += prefix;
  Utils::AppendXmlEscaped(out, entry->address);
  out += "</addr>\n";
}

// The whole file goes to a new temporary file beside the target, is synchronised, and is
// moved over the target in one step: whenever the writer dies, the target is either the
// old file or the new one, complete.
bool QrvXMLAddrBook::writeAddrBook(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::string content = kXmlDeclaration;
  content += "<contents>\n";
  m_addrHash->ForEach(&writeXmlAddr, &content);
  content += "</contents>\n";

  char unique[Utils::kUniqueNameSize];
  if (!Utils::MakeUniqueName(unique, sizeof unique)) return false;
  QrvString temp(path);
  temp.Append(".");
  temp.Append(unique);
  if (!WriteNewFile(temp.CStr(), content) ||
      !Utils::MoveFileWithRetries(temp.CStr(), path, kWriteRetries)) {
    QrvVLog(kTraceWarning, "QrvXMLAddrBook::writeAddrBook: cannot write [%s], error %d", path,
            NativeFiles::LastError());
    std::remove(temp.CStr());
    return false;
  }
  NativeFiles::FileInfo info;
  if (!NativeFiles::StatPath(path, &info)) return false;
  m_dirty = false;
  return true;
}

bool QrvXMLAddrBook::writeAddrBook() { return false; }
