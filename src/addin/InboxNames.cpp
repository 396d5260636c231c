// Localized Inbox names (see InboxNames.h).
#include "addin/InboxNames.h"

#include <cstdlib>
#include <cstring>

#include "platform/MessageCodePages.h"

namespace {

// "Inbox" in the languages the product was shipped in: English, German, French, Spanish,
// Italian and Japanese (code page 932).
constexpr const char* kEscapedInboxNames[] = {
    "Inbox",
    "Posteingang",
    "Bo=EF=BF=AEte de r=EF=BF=A9ception",
    "Bandeja de entrada",
    "Posta in arrivo",
    "=EF=BE=8E=EF=BF=B3=EF=BE=90M=EF=BE=83g=EF=BE=83=EF=BE=8C=EF=BE=83C",
};

// 932 is chosen for Japanese locales and changes how EqualsIgnoringCase walks bytes; 1252 is the
// fallback for every other locale.
constexpr int kJapaneseCodePage = 932;
constexpr int kWesternCodePage = 1252;

// Only upper-case hex digits count, so "=c3" is not an escape: its '=' is dropped and "c3" is
// copied as plain characters.
int UpperHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number of "=XX" at pos, or -1.
int EscapeAt(std::string_view text, size_t pos) {
  // All three characters must lie inside the text; a trailing "=4" gives -1.
  if (pos + 3 > text.size() || text[pos] != '=') return -1;
  int hi = UpperHex(text[pos + 1]);
  int lo = UpperHex(text[pos + 2]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Continuation escapes after a lead escape a; 0 for a single byte, -1 for no byte.
int Continuations(int a) {
  // 0x7F to 0xBF, 0xFE and 0xFF are not leads, so they give -1 and no byte.
  if (a <= 0x7E) return 0;
  if (a >= 0xC0 && a < 0xE0) return 1;
  if (a >= 0xE0 && a < 0xF0) return 2;
  if (a >= 0xF0 && a <= 0xF7) return 3;
  if (a >= 0xF8 && a <= 0xFB) return 4;
  if (a >= 0xFC && a <= 0xFD) return 5;
  return -1;
}

bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

unsigned char FoldCase(unsigned char c, int codePage) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // Latin-1 capitals of windows-1252 (not the multiplication sign).
  if (codePage == kWesternCodePage && c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return static_cast<unsigned char>(c + 32);
  return c;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b, int codePage) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    // A Shift JIS lead byte and its trail byte are compared as an exact pair, so a trail byte in
    // 'A'-'Z' is not lowered; a lead byte in the last position fails the match.
    if (codePage == kJapaneseCodePage && IsShiftJisLead(x)) {
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldCase(x, codePage) != FoldCase(y, codePage)) return false;
  }
  return true;
}

}  // namespace

std::string DecodeEscapedName(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '=') {
      out.push_back(text[pos++]);
      continue;
    }
    int a = EscapeAt(text, pos);
    int more = a < 0 ? -1 : Continuations(a);
    // For example "=80" is not a lead, so the '=' is dropped and "80" is then copied as plain
    // characters.
    if (more < 0) {  // not a lead: only the '=' goes
      ++pos;
      continue;
    }
    int previous = a;
    int last = a;
    size_t next = pos + 3;
    for (int k = 0; k < more; ++k, next += 3) {
      int y = EscapeAt(text, next);
      if (y < 0) return out;  // the form is cut: decoding stops
      previous = last;
      last = y;
    }
    // Worked example: "=C3=A9" has a = 0xC3 and one continuation 0xA9, giving (0xA9 + 64 * 0xC3 -
    // 128) & 0xFF = 0xE9; with more continuations, only the last two escapes count.
    out.push_back(static_cast<char>(more == 0 ? a : (last + 64 * previous - 128) & 0xFF));
    pos = next;
  }
  return out;
}

int SystemCodePage() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    // The first non-empty variable decides alone: LC_ALL=C with LANG=ja_JP gives 1252.
    return std::strncmp(value, "ja", 2) == 0 ? kJapaneseCodePage : kWesternCodePage;
  }
  return kWesternCodePage;
}

bool IsInboxName(const std::string& folderNameUtf8, int codePage) {
  std::string name;
  // When the conversion fails, the name is not an Inbox name.
  if (!MessageCodePages::FromUtf16(codePage, MessageCodePages::Utf8ToUtf16(folderNameUtf8), &name))
    return false;
  // The escaped names are decoded again on each call.
  for (const char* escaped : kEscapedInboxNames)
    if (EqualsIgnoringCase(name, DecodeEscapedName(escaped), codePage)) return true;
  return false;
}
