// Reading emailaddr.xml: line by line, each line parsed by the project's XML reader as a
// document of its own.
//
// The file is untrusted. Bounds: a line is at most 999 bytes (a longer line is skipped
// whole), the character data of one element at most kMaxElementText bytes (a longer
// address could not be stored anyway), external entities are never loaded and the reader
// refuses entity expansion attacks, and an element left open at the end of its line is dropped. Only regular files are read, so a
// FIFO in the file's place cannot block the reader.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "addrbook/QrvAddrBook.h"
#include "addrbook/XmlAddrHash.h"
#include "model/AsciiClass.h"
#include "model/QrvXmlReader.h"
#include "support/FileUtils.h"
#include "support/NativeFiles.h"
#include "support/QrvDirs.h"
#include "support/QrvShimServices.h"

namespace {

constexpr int32_t kLineSize = 1000;        // a line is read into this many bytes with its zero
constexpr size_t kMaxElementText = 1024;   // character data of one addr element is cut here
constexpr size_t kTextOverflow = static_cast<size_t>(-1);  // marks an element whose text was cut

const char* const kAddrBookDir = "addrbk";
const char* const kAddrBookFile = "emailaddr.xml";

// Decimal value of an attribute: optional sign, digits; no digits give 0. Saturates at the
// 32-bit range.
int32_t AttributeNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}


// The parser hands over UTF-8; the file and the book hold ISO-8859-1 bytes. Converts text in
// place; false when a character lies beyond U+00FF (it has no byte in the book).
bool Utf8ToLatin1(char* text, size_t* length) {
  size_t out = 0;
  for (size_t i = 0; i < *length;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      text[out++] = static_cast<char>(c);
      ++i;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < *length) {
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      text[out++] = static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
      i += 2;
    } else {
      return false;
    }
  }
  *length = out;
  return true;
}

// The file at path when it is a regular file, open for reading, and its modification time
// (nanoseconds since 1970, taken before reading: a change made while the file is read shows
// at the next sync); null otherwise. On POSIX the file is opened without blocking before it
// is examined, so a FIFO put in its place cannot hold the reader.
FILE* OpenRegularFile(const char* path, int64_t* modTime) {
#ifdef _WIN32
  NativeFiles::FileInfo info;
  if (!NativeFiles::StatPath(path, &info) || !info.isRegular) return nullptr;
  *modTime = info.modSeconds * 1000000000 + info.modNanos;
  return std::fopen(path, "rb");
#else
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  FILE* file = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (file = fdopen(fd, "rb")) == nullptr) {
    close(fd);
    return nullptr;
  }
  *modTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return file;
#endif
}

// The book's handlers as the reader's events; the end handler depends on the merge mode.
struct LineEvents : QrvXmlHandler {
  void* book = nullptr;
  void (*start)(void*, const char*, const char**) = nullptr;
  void (*end)(void*, const char*) = nullptr;
  void (*text)(void*, const char*, int) = nullptr;

  void OnXmlStart(const char* name, const char** attributes) override {
    start(book, name, attributes);
  }
  void OnXmlEnd(const char* name) override { end(book, name); }
  void OnXmlText(const char* bytes, int32_t length) override { text(book, bytes, length); }
};

// A reader for the lines of one file: reset for each line (cheaper than a new one per line).
// The file holds ISO-8859-1 whatever a line declares.
struct LineReader {
  LineEvents events;
  QrvXmlReader reader{&events, "ISO-8859-1"};
};

}  // namespace

// ---- attributes and handlers ------------------------------------------------------------

void QrvXMLAddrBook::setAttributes(const char* name, const char* value) {
  if (m_parsedEntry == nullptr || name == nullptr || value == nullptr) return;
  abAddrInfo& info = m_parsedEntry->info;
  int32_t n = AttributeNumber(value);
  if (strcasecmp(name, "e") == 0) info.e = n != 0;
  else if (strcasecmp(name, "w") == 0) info.w = n != 0;
  else if (strcasecmp(name, "d") == 0) info.d = n != 0;
  else if (strcasecmp(name, "l") == 0) info.l = n != 0;
  else if (strcasecmp(name, "o") == 0) info.o = n;
  else if (strcasecmp(name, "t") == 0) info.t = n;
  else if (strcasecmp(name, "s") == 0) info.s = (n >= 0 && n < 1000) ? n : 0;
  else if (strcasecmp(name, "r") == 0) info.r = (n >= 0 && n < 1000) ? n : 0;
}

void QrvXMLAddrBook::discardParsedEntry() {
  if (m_parsedEntry != nullptr) {
    free(m_parsedEntry->address);
    delete m_parsedEntry;
    m_parsedEntry = nullptr;
  }
  free(m_parsedText);
  m_parsedText = nullptr;
  m_parsedTextLength = 0;
  m_inElement = false;
}

void QrvXMLAddrBook::startElement(void* user, const char* name, const char** attributes) {
  QrvXMLAddrBook* book = static_cast<QrvXMLAddrBook*>(user);
  if (name == nullptr || strcasecmp(name, "addr") != 0) return;
  book->discardParsedEntry();  // an addr inside an addr starts over
  book->m_parsedEntry = new (std::nothrow) XmlAbEntry;
  if (book->m_parsedEntry == nullptr) return;
  book->m_inElement = true;
  for (int i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr;
       i += 2)
    book->setAttributes(attributes[i], attributes[i + 1]);
}

void QrvXMLAddrBook::text(void* user, const char* bytes, int length) {
  QrvXMLAddrBook* book = static_cast<QrvXMLAddrBook*>(user);
  if (!book->m_inElement || bytes == nullptr || length <= 0) return;
  if (book->m_parsedTextLength == kTextOverflow) return;
  size_t n = static_cast<size_t>(length);
  if (book->m_parsedTextLength + n > kMaxElementText) {
    book->m_parsedTextLength = kTextOverflow;
    return;
  }
  char* grown = static_cast<char*>(realloc(book->m_parsedText, book->m_parsedTextLength + n + 1));
  if (grown == nullptr) {
    book->m_parsedTextLength = kTextOverflow;
    return;
  }
  memcpy(grown + book->m_parsedTextLength, bytes, n);
  book->m_parsedText = grown;
  book->m_parsedTextLength += n;
  grown[book->m_parsedTextLength] = '\0';
}

void QrvXMLAddrBook::endElement(const char* name, AddAddressFlag mode) {
  if (name == nullptr || strcasecmp(name, "addr") != 0 || !m_inElement ||
      m_parsedEntry == nullptr)
    return;
  size_t length = m_parsedTextLength;
  if (length != kTextOverflow && (m_parsedText == nullptr || Utf8ToLatin1(m_parsedText, &length))) {
    const char* start = m_parsedText != nullptr ? m_parsedText : "";
    while (length > 0 && ascii::IsMailBlank(*start)) ++start, --length;
    while (length > 0 && ascii::IsMailBlank(start[length - 1])) --length;
    m_parsedEntry->address = static_cast<char*>(m_alloc(length + 1));
    if (m_parsedEntry->address != nullptr) {
      memcpy(m_parsedEntry->address, start, length);
      m_parsedEntry->address[length] = '\0';
      switch (mode) {
        case kAddNew: addNewAddress(m_parsedEntry); break;
        case kAddOverwrite: overwriteAddress(m_parsedEntry); break;
        case kAddRepair: loadAddress(m_parsedEntry); break;
        case kAddReplace: replaceAddress(m_parsedEntry); break;
      }
    }
  }
  discardParsedEntry();
}

void QrvXMLAddrBook::endElementNew(void* user, const char* name) {
  static_cast<QrvXMLAddrBook*>(user)->endElement(name, kAddNew);
}

void QrvXMLAddrBook::endElementOverwrite(void* user, const char* name) {
  static_cast<QrvXMLAddrBook*>(user)->endElement(name, kAddOverwrite);
}

void QrvXMLAddrBook::endElementReplace(void* user, const char* name) {
  static_cast<QrvXMLAddrBook*>(user)->endElement(name, kAddReplace);
}

void QrvXMLAddrBook::endElementRepair(void* user, const char* name) {
  static_cast<QrvXMLAddrBook*>(user)->endElement(name, kAddRepair);
}

// ---- parsing ----------------------------------------------------------------------------

bool QrvXMLAddrBook::parse(const char* text, AddAddressFlag mode) {
  if (text == nullptr) return false;
  size_t length = strlen(text);
  if (length > static_cast<size_t>(INT32_MAX)) return false;
  return parseBytes(nullptr, text, static_cast<int32_t>(length), mode);
}

// Each call parses one complete document; a reused parser is reset first (cheaper than a
// new one per line of the file).
bool QrvXMLAddrBook::parseBytes(void* reusable, const char* bytes, int32_t length,
                                AddAddressFlag mode) {
  std::unique_ptr<LineReader> own;
  LineReader* line = static_cast<LineReader*>(reusable);
  if (line == nullptr) {
    own.reset(new (std::nothrow) LineReader);
    line = own.get();
  } else if (!line->reader.Reset()) {
    return false;
  }
  if (line == nullptr || !line->reader.Ok()) return false;
  line->events.book = this;
  line->events.start = &startElement;
  line->events.text = &text;
  line->events.end = &endElementNew;
  if (mode == kAddOverwrite) line->events.end = &endElementOverwrite;
  else if (mode == kAddRepair) line->events.end = &endElementRepair;
  else if (mode == kAddReplace) line->events.end = &endElementReplace;
  bool ok = line->reader.Feed(bytes, length, true);
  discardParsedEntry();
  return ok;
}

// ---- loading ----------------------------------------------------------------------------

void QrvXMLAddrBook::load(const char* path, AddAddressFlag mode) {
  if (path == nullptr) return;
  int64_t modTime = 0;
  FILE* file = OpenRegularFile(path, &modTime);
  if (file == nullptr) return;
  bool mainWasEmpty = m_addrHash->IsEmpty();
  if (mode == kAddReplace) m_replaceHash->Clear();

  std::unique_ptr<LineReader> parser(new (std::nothrow) LineReader);
  char line[kLineSize];
  int32_t length = 0;
  bool tooLong = false;
  for (;;) {
    int c = getc(file);
    if (c == EOF || c == '\n') {
      if (!tooLong && length > 0 && parser != nullptr) parseBytes(parser.get(), line, length, mode);
      length = 0;
      tooLong = false;
      if (c == EOF) break;
      continue;
    }
    if (length < kLineSize - 1)
      line[length++] = static_cast<char>(c);
    else
      tooLong = true;
  }
  fclose(file);

  if (mode == kAddReplace && (mainWasEmpty || !m_replaceHash->IsEmpty())) {
    m_swapHash = m_addrHash;
    m_addrHash = m_replaceHash;
    m_replaceHash = m_swapHash;
    m_swapHash = nullptr;
    m_replaceHash->Clear();
  }
  m_fileModTime = modTime;
}

void QrvXMLAddrBook::load(QrvShimServices* services, AddAddressFlag mode) {
  if (services == nullptr) return;
  QrvString path;
  if (services->FindDataFile(path, kAddrBookDir, kAddrBookFile, nullptr, false) &&
      !path.IsEmpty())
    load(path.CStr(), mode);
}

void QrvXMLAddrBook::load(QrvDirs* layout, AddAddressFlag mode) {
  if (layout == nullptr) return;
  QrvString path;
  if (layout->FindDataFile(path, kAddrBookDir, kAddrBookFile, nullptr, false) && !path.IsEmpty())
    load(path.CStr(), mode);
}

void QrvXMLAddrBook::syncAddressBook() {
  if (dirs == nullptr) return;
  QrvString path;
  if (!dirs->FindDataFile(path, kAddrBookDir, kAddrBookFile, nullptr, false)) return;
  int64_t modTime = Utils::GetFileModTimeNanos(path.CStr());
  if (modTime < 0 || modTime == m_fileModTime) return;
  m_fileModTime = modTime;
  load(path.CStr(), kAddReplace);
}
