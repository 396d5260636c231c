// The HTML-in-RTF scanner; see RtfHtml.h for the contract and the bounds.
#include "capture/RtfHtml.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/MessageCodePages.h"

namespace {

constexpr int32_t kUnicodeEscapeWidth = 8;   // bytes a \uN escape takes, with its fallback
constexpr int32_t kHexEscapeWidth = 4;       // \'hh
constexpr int kDefaultLocale = 1033;         // a \lang without a number means US English
constexpr int32_t kNoGroupNumber = -1;
constexpr int32_t kMaxNumberDigits = 10;     // digits of a control word's number read at most

// The byte of an escape's two characters, read as "%x" reads them: blanks (space, tab, VT,
// FF, CR, LF) before a digit are skipped and a sign is taken ("-5" is 0xFB once cut to a
// byte); characters that hold no number repeat `previous`. Only `count` (0 to 2) characters
// are looked at.
unsigned HexPair(const char* digits, int32_t count, unsigned previous) {
  char pair[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i) pair[i] = digits[i];
  unsigned value = 0;
  return std::sscanf(pair, "%x", &value) == 1 ? value & 0xFF : previous;
}

class Scanner {
 public:
  Scanner(char* buffer, int32_t length, int codePage)
      : m_buf(buffer), m_end(length), m_codePage(codePage) {}

  int32_t Run() {
    m_read = Find("{\\*\\htmltag", 0);
    if (m_read < 0) m_read = m_end;
    while (m_read < m_end) {
      Step();
      assert(m_write <= m_read);
    }
    m_buf[m_write] = '\0';
    return m_write + 1;
  }

 private:
  bool At(const char* prefix) const {
    int32_t n = static_cast<int32_t>(std::strlen(prefix));
    return m_end - m_read >= n && std::memcmp(m_buf + m_read, prefix, n) == 0;
  }
  // First occurrence of needle starting in [from, limit) and ending before the end; -1.
  int32_t Find(const char* needle, int32_t from, int32_t limit = -1) const {
    int32_t n = static_cast<int32_t>(std::strlen(needle));
    if (limit < 0 || limit > m_end) limit = m_end;
    for (int32_t i = from; i >= 0 && i < limit && i + n <= m_end; ++i)
      if (m_buf[i] == needle[0] && std::memcmp(m_buf + i, needle, n) == 0) return i;
    return -1;
  }
  void Skip(int32_t n) { m_read = n < m_end - m_read ? m_read + n : m_end; }
  void SkipBlank() {
    if (m_read < m_end && m_buf[m_read] == ' ') ++m_read;
  }
  void SkipDigits() {
    while (m_read < m_end && m_buf[m_read] >= '0' && m_buf[m_read] <= '9') ++m_read;
  }
  // A decimal number at the read position, consumed; kNoGroupNumber when there is none.
  int32_t ReadNumber() {
    int32_t value = kNoGroupNumber;
    for (int digits = 0; m_read < m_end && m_buf[m_read] >= '0' && m_buf[m_read] <= '9'; ++digits) {
      if (digits < kMaxNumberDigits - 1) value = (value < 0 ? 0 : value * 10) + (m_buf[m_read] - '0');
      ++m_read;
    }
    return value;
  }
  void Put(char c) { m_buf[m_write++] = c; }
  // Writes bytes produced by a rule; never past the read position (the rule consumed at
  // least as much as it produces; this only guards that promise).
  void PutBytes(const std::string& bytes) {
    for (char c : bytes) {
      if (m_write >= m_read) break;
      Put(c);
    }
  }

  void Step();
  void HtmlTag();
  void HexEscapes();
  void UnicodeEscape();
  void HtmlRtf();

  char* m_buf;
  int32_t m_end;
  int32_t m_read = 0;
  int32_t m_write = 0;
  int m_codePage;
  int32_t m_mhtmltag = kNoGroupNumber;
  bool m_languageTaken = false;
};

void Scanner::Step() {
  char c = m_buf[m_read];
  if (c == '{' || c == '}') { ++m_read; return; }
  if (c == '\r' || c == '\n') { ++m_read; return; }
  if (c != '\\') { Put(c); ++m_read; return; }
  if (At("\\*\\htmltag")) { HtmlTag(); return; }
  if (At("\\*\\mhtmltag")) {
    Skip(11);
    m_mhtmltag = ReadNumber();
    SkipBlank();
    return;
  }
  if (At("\\par")) { Put('\r'); Put('\n'); Skip(4); SkipBlank(); return; }
  if (At("\\tab")) { Put(' '); Put(' '); Put(' '); Skip(4); SkipBlank(); return; }
  if (At("\\li")) { Skip(3); SkipDigits(); SkipBlank(); return; }
  if (At("\\fi-")) { Skip(4); SkipDigits(); SkipBlank(); return; }
  if (At("\\'")) { HexEscapes(); return; }
  if (At("\\u")) { UnicodeEscape(); return; }
  if (At("\\pntext")) {
    int32_t close = Find("}", m_read);
    m_read = close < 0 ? m_end : close;
    return;
  }
  if (At("\\htmlrtf")) { HtmlRtf(); return; }
  if (At("\\{") || At("\\}")) { Put(m_buf[m_read + 1]); Skip(2); return; }
  if (At("\\rtlch") || At("\\ltrch")) { Skip(6); return; }
  Put(c);
  ++m_read;
}

// {\*\htmltag N ...}: the group's markup is copied, unless it repeats the markup that the
// \*\mhtmltag group with the same number already supplied.
void Scanner::HtmlTag() {
  Skip(10);
  int32_t number = ReadNumber();
  SkipBlank();
  bool repeated = number != kNoGroupNumber && number == m_mhtmltag;
  m_mhtmltag = kNoGroupNumber;
  if (repeated) {
    int32_t close = Find("}", m_read);
    m_read = close < 0 ? m_end : close + 1;
  }
}

// A run of \'hh escapes: the bytes of the current code page, written as UTF-8. The code
// pages the platform refuses with the precomposed flag (UTF-8 among them) write nothing.
void Scanner::HexEscapes() {
  if (m_codePage == 0) {
    Skip(kHexEscapeWidth);
    return;
  }
  std::string run;
  unsigned previous = 0;
  while (At("\\'")) {
    int32_t avail = m_end - m_read - 2;
    previous = HexPair(m_buf + m_read + 2, avail < 2 ? avail : 2, previous);
    run.push_back(static_cast<char>(previous & 0xFF));
    Skip(kHexEscapeWidth);
  }
  if (!MessageCodePages::AcceptsPrecomposedFlag(m_codePage)) return;
  std::u16string wide;
  if (!MessageCodePages::ToUtf16(m_codePage, run.data(), run.size(), &wide)) return;
  PutBytes(MessageCodePages::Utf16ToUtf8(wide));
}

// \uN: the character N as UTF-8; eight bytes are consumed from the backslash, which covers
// a four-digit number and its one-character fallback. RTF writes characters above U+7FFF as
// negative numbers (N + 65536) and characters beyond the BMP as two such surrogates.
void Scanner::UnicodeEscape() {
  int32_t start = m_read;
  Skip(2);
  bool negative = false;
  if (m_read < m_end && (m_buf[m_read] == '-' || m_buf[m_read] == '+')) negative = m_buf[m_read++] == '-';
  int32_t value = ReadNumber();
  if (value == kNoGroupNumber) value = 0;
  if (negative) value = value >= 1 && value <= 32768 ? 65536 - value : 0;
  int32_t numberEnd = m_read;
  m_read = start;
  Skip(kUnicodeEscapeWidth);
  if (value >= 0xD800 && value <= 0xDBFF) {
    // The low half follows the high half's number and its fallback character.
    int32_t saved = m_read;
    m_read = numberEnd;
    if (m_read < m_end && m_buf[m_read] != '\\') ++m_read;
    int32_t lowStart = m_read;
    int32_t low = -1;
    if (At("\\u")) {
      Skip(2);
      bool lowNegative = m_read < m_end && m_buf[m_read] == '-';
      if (lowNegative) ++m_read;
      int32_t n = ReadNumber();
      if (n != kNoGroupNumber) low = lowNegative ? (n >= 1 && n <= 32768 ? 65536 - n : -1) : n;
    }
    if (low >= 0xDC00 && low <= 0xDFFF) {
      m_read = lowStart;
      Skip(kUnicodeEscapeWidth);
      if (m_read < saved) m_read = saved;
      value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
    } else {
      m_read = saved;
    }
  }
  // A lone surrogate becomes U+FFFD: writing the surrogate's own three bytes would put text
  // that is not UTF-8 into the HTML part, which every later reader would have to reject.
  if (value >= 0xD800 && value <= 0xDFFF) value = 0xFFFD;
  std::string utf8;
  MessageCodePages::AppendUtf8(static_cast<uint32_t>(value), &utf8);
  PutBytes(utf8);
}

// \htmlrtf ... \htmlrtf0: RTF-only material, skipped. The first such group that names a
// \lang sets the code page of later \'hh escapes to that locale's ANSI code page.
void Scanner::HtmlRtf() {
  Skip(8);
  int32_t close = Find("\\htmlrtf0", m_read);
  int32_t groupEnd = close < 0 ? m_end : close;
  if (!m_languageTaken) {
    int32_t lang = Find("\\lang", m_read, groupEnd);
    if (lang >= 0) {
      int32_t from = lang + 5;
      int32_t to = Find("\\", from);
      if (to < 0) to = m_end;
      std::string text(m_buf + from, m_buf + to);
      size_t first = text.find_first_not_of(" \t\r\n");
      int lcid = kDefaultLocale;
      if (first != std::string::npos && text[first] >= '0' && text[first] <= '9') {
        lcid = 0;
        for (size_t i = first; i < text.size() && text[i] >= '0' && text[i] <= '9' && lcid < 0x100000; ++i)
          lcid = lcid * 10 + (text[i] - '0');
      }
      int codePage = MessageCodePages::DefaultAnsiCodePage(lcid);
      if (codePage >= 0) m_codePage = codePage;  // an identifier of no locale changes nothing
      m_languageTaken = true;
    }
  }
  m_read = close < 0 ? m_end : close;
  Skip(9);
  SkipBlank();
}

}  // namespace

bool isHtmlRtf(const char* text, int32_t length) {
  if (!text || length <= 0) return false;
  const char* end = text + length;
  for (const char* p = text; p + 5 <= end; ++p) {
    if (std::memcmp(p, "\\from", 5) == 0)
      return end - p >= 9 && std::memcmp(p + 5, "html", 4) == 0;
  }
  return false;
}

void rtfToHtml(char* buffer, int32_t* length, int codePage) {
  if (!buffer || !length || *length < 0) return;
  Scanner scanner(buffer, *length, codePage);
  *length = scanner.Run();
}
