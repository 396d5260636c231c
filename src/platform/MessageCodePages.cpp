// The code pages that have a converter, the locale tables and the Unicode helpers of
// MessageCodePages.h (the conversions themselves are in posix/ and windows/).
#include "platform/MessageCodePages.h"

#include <vector>

#include "model/QrvCodePage.h"
#include "platform/CodePageConverter.h"

namespace MessageCodePages {
namespace {

struct CodePageName {
  int codePage;
  const char* iconvName;
};

// Windows code pages and the iconv converter that decodes them.
constexpr CodePageName kCodePages[] = {
    {37, "IBM037"},          {437, "CP437"},         {500, "IBM500"},
    {708, "ISO-8859-6"},     {720, "CP864"},         {737, "CP737"},
    {775, "CP775"},          {850, "CP850"},         {852, "CP852"},
    {855, "CP855"},          {857, "CP857"},         {858, "CP858"},
    {860, "CP860"},          {861, "CP861"},         {862, "CP862"},
    {863, "CP863"},          {864, "CP864"},         {865, "CP865"},
    {866, "CP866"},          {869, "CP869"},         {874, "CP874"},
    {932, "CP932"},          {936, "CP936"},         {949, "CP949"},
    {950, "CP950"},          {1200, "UTF-16LE"},     {1201, "UTF-16BE"},
    {1250, "CP1250"},        {1251, "CP1251"},       {1252, "CP1252"},
    {1253, "CP1253"},        {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},        {1257, "CP1257"},       {1258, "CP1258"},
    {1361, "JOHAB"},         {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"}, {12000, "UTF-32LE"}, {12001, "UTF-32BE"},
    {20127, "ASCII"},        {20866, "KOI8-R"},      {20932, "EUC-JP"},
    {20936, "GB2312"},       {21866, "KOI8-U"},      {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},   {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},  {38598, "ISO-8859-8"},  {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},  {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},  {51932, "EUC-JP"},      {51936, "EUC-CN"},
    {51949, "EUC-KR"},       {52936, "HZ"},          {54936, "GB18030"},
    {65000, "UTF-7"},        {65001, "UTF-8"},
};

struct LocaleCodePage {
  int primaryLanguage;  // low 10 bits of the LCID
  int codePage;
};

// Default ANSI code page by primary language; Chinese and the languages written in both
// Latin and Cyrillic script depend on the sublanguage and are handled in DefaultAnsiCodePage.
constexpr LocaleCodePage kLanguages[] = {
    {0x01, 1256}, {0x02, 1251}, {0x03, 1252}, {0x05, 1250}, {0x06, 1252}, {0x07, 1252},
    {0x08, 1253}, {0x09, 1252}, {0x0A, 1252}, {0x0B, 1252}, {0x0C, 1252}, {0x0D, 1255},
    {0x0E, 1250}, {0x0F, 1252}, {0x10, 1252}, {0x11, 932},  {0x12, 949},  {0x13, 1252},
    {0x14, 1252}, {0x15, 1250}, {0x16, 1252}, {0x17, 1252}, {0x18, 1250}, {0x19, 1251},
    {0x1B, 1250}, {0x1C, 1250}, {0x1D, 1252}, {0x1E, 874},  {0x1F, 1254}, {0x20, 1256},
    {0x21, 1252}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257},
    {0x27, 1257}, {0x28, 1251}, {0x29, 1256}, {0x2A, 1258}, {0x2B, 0},    {0x2D, 1252},
    {0x2E, 1252}, {0x2F, 1251}, {0x32, 1252}, {0x34, 1252}, {0x35, 1252}, {0x36, 1252},
    {0x37, 0},    {0x38, 1252}, {0x39, 0},    {0x3A, 0},    {0x3B, 1252}, {0x3C, 1252},
    {0x3E, 1252}, {0x3F, 1251}, {0x40, 1251}, {0x41, 1252}, {0x42, 1250}, {0x44, 1251},
    {0x45, 0},    {0x46, 0},    {0x47, 0},    {0x48, 0},    {0x49, 0},    {0x4A, 0},
    {0x4B, 0},    {0x4C, 0},    {0x4D, 0},    {0x4E, 0},    {0x4F, 0},    {0x50, 1251},
    {0x52, 1252}, {0x56, 1252}, {0x5A, 0},    {0x5B, 0},    {0x5E, 0},    {0x62, 1252},
    {0x63, 0},    {0x64, 1252}, {0x65, 0},    {0x6A, 1252}, {0x6C, 1252}, {0x6D, 1251},
    {0x6E, 1252}, {0x6F, 1252}, {0x80, 1256}, {0x83, 1252}, {0x84, 1252}, {0x85, 1251},
    {0x86, 1252}, {0x87, 1252}, {0x88, 1252}, {0x8C, 1256}, {0x92, 1256},
};

// Keeping length below this also keeps 2 * length + 4 and the int32_t casts in ToUtf16 inside the
// int32_t range.
constexpr size_t kMaxModelInput = 1u << 28;  // larger inputs than this stay with our own loop

}  // namespace

// Linear scan of kCodePages that returns the first row for the code page; several code pages share
// one converter name (708 and 28596, for instance), since only the number is searched.
const char* IconvName(int codePage) {
  for (const auto& row : kCodePages)
    if (row.codePage == codePage) return row.iconvName;
  return nullptr;
}

bool ToUtf16(int codePage, const char* bytes, size_t length, std::u16string* out,
             bool strict) {
  // out is emptied up front, so a false return from either check below leaves it empty.
  out->clear();
  // The message model's code-page conversion serves the lenient form of the code pages it
  // knows (one U+FFFD per undefined byte, as the platform converts without flags).
  if (!strict && length > 0 && length < kMaxModelInput && QrvCodePage::IconvName(codePage)) {
    // The buffer gives two units per input byte plus four; a result of zero or less from the model
    // is not taken, and the call falls through to the iconv path.
    std::vector<uint16_t> units(2 * length + 4);
    int32_t n = QrvCodePage::ToUtf16(codePage, bytes, static_cast<int32_t>(length), units.data(),
                                     static_cast<int32_t>(units.size()));
    if (n > 0) {
      out->assign(units.begin(), units.begin() + n);
      return true;
    }
  }
  // The check against this file's own table comes before the empty-input shortcut, so an empty
  // input succeeds only for a code page listed in kCodePages.
  if (!IconvName(codePage)) return false;
  if (length == 0) return true;
  return ConvertToUtf16(codePage, bytes, length, out, strict);
}

bool FromUtf16(int codePage, const std::u16string& text, std::string* out) {
  out->clear();
  if (!IconvName(codePage)) return false;
  if (text.empty()) return true;
  return ConvertFromUtf16(codePage, text, out);
}

std::u16string Utf16LeUntilZero(const std::string& bytes) {
  std::u16string wide;
  // i + 1 < size stops before a lone last byte, and the low byte comes first: the three bytes 41
  // 00 42 give the single unit U+0041.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                (static_cast<uint8_t>(bytes[i + 1]) << 8));
    if (unit == 0) break;
    wide.push_back(unit);
  }
  return wide;
}

bool AcceptsPrecomposedFlag(int codePage) {
  switch (codePage) {
    case 42: case 50220: case 50221: case 50222: case 50225: case 50227: case 50229:
    case 52936: case 54936: case 65000: case 65001:
      return false;
    // Any code page not listed here is reported as accepting the flag, including one with no row
    // in kCodePages.
    default:
      return !(codePage >= 57002 && codePage <= 57011);
  }
}

int DefaultAnsiCodePage(int lcid) {
  // Only values that fit in 16 bits are taken: the low 10 bits are the primary language and the
  // upper 6 bits are the sublanguage. For example, 0x0409 gives primary 0x09 and sub 1, which the
  // table maps to 1252.
  if (lcid <= 0 || lcid > 0xFFFF) return -1;
  int primary = lcid & 0x3FF;
  int sub = lcid >> 10;
  if (primary == 0x04) {  // Chinese: Taiwan, Hong Kong and Macao use Big5; PRC, Singapore GBK
    switch (lcid) {
      case 0x0404: case 0x0C04: case 0x1404: case 0x7C04: return 950;
      case 0x0804: case 0x1004: case 0x0004: return 936;
      default: return -1;
    }
  }
  if (primary == 0x1A) {  // Croatian, Serbian and Bosnian in Latin or Cyrillic script
    switch (lcid) {
      case 0x0C1A: case 0x1C1A: case 0x201A: case 0x281A: case 0x301A: return 1251;
      // Other sublanguages from 1 up fall to 1250: 0x041A has sub 1 and gives 1250, while the bare
      // 0x001A with sub 0 gives -1.
      default: return sub >= 1 ? 1250 : -1;
    }
  }
  if (primary == 0x2C || primary == 0x43)  // Azerbaijani, Uzbek: Latin 1254, Cyrillic 1251
    return sub == 2 ? 1251 : (sub == 1 ? 1254 : -1);
  if (sub == 0) return -1;  // a bare language without a country names no locale
  // The first row with the primary language wins; a language missing from kLanguages gives -1, and
  // a row holding 0 gives 0.
  for (const auto& row : kLanguages)
    if (row.primaryLanguage == primary) return row.codePage;
  return -1;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, and i then skips the low unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // AppendUtf8 writes nothing for zero, so a zero unit is appended here as a NUL byte to keep
    // embedded zeros in the output.
    if (c == 0) {
      out.push_back('\0');
      continue;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    // extra is the count of continuation bytes the lead byte announces: 0 below 0x80, 3 for F0–F4,
    // 2 for the other bytes from E0 up and 1 for C2–DF. A byte from 80 to C1 used as a lead gives
    // -1.
    int extra = b < 0x80 ? 0 : b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The whole sequence must fit before the end of text; otherwise only the lead byte is
    // replaced.
    bool ok = extra >= 0 && i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      uint8_t cont = static_cast<uint8_t>(text[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong three- and four-byte forms, values past 0x10FFFF and surrogate code points are
    // refused; two-byte overlongs cannot reach here because C0 and C1 are excluded as leads.
    if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c <= 0xDFFF)))
      ok = false;
    // On any failure only the lead byte is consumed, so the bytes after it are read again as
    // leads: C3 28 gives U+FFFD and then '('.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    // A supplementary code point becomes a pair: 0x1F600 minus 0x10000 is 0xF600, which gives D800
    // + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

int AppendUtf8(uint32_t c, std::string* out) {
  // Zero and values above 0x1FFFFF append nothing and return 0, which is why Utf16ToUtf8 writes
  // the NUL byte itself.
  if (c < 1 || c > 0x1FFFFF) return 0;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return 1;
  }
  // Two bytes carry 11 bits: 0xE9 gives C0 | 3 = C3 and 80 | 0x29 = A9.
  if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    return 2;
  }
  if (c <= 0xFFFF) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    return 3;
  }
  out->push_back(static_cast<char>(0xF0 | (c >> 18)));
  out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
  out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  return 4;
}

}  // namespace MessageCodePages
