// Character references: numbers, the handful of markup names and the Latin-1 names.
#include "thumbprints/HtmlEntities.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr int32_t kMaxCodePoint = 0x1FFFFF;  // the largest value a four-byte UTF-8 form holds

// Names for U+00A2 ... U+00FF in code-point order. Kept as the stored lists spell them:
// U+00C6 is "Aelig", and U+00D7 and U+00F7 carry the placeholder "XXXXXX" (so that
// reference renders as U+00D7, while "times" and "divide" render as nothing).
constexpr const char* kLatin1Names[] = {
    "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14",
    "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",
    "Aelig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",
    "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "XXXXXX",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave",
    "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute",
    "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve",
    "oacute", "ocirc",  "otilde", "ouml",   "XXXXXX", "oslash", "ugrave", "uacute", "ucirc",
    "uuml",   "yacute", "thorn",  "yuml"};
static_assert(sizeof(kLatin1Names) / sizeof(kLatin1Names[0]) == 94);
constexpr uint32_t kLatin1First = 0xA2;

// The names sorted once at compile time, each with its code point: a lookup is a binary
// search. Equal names stay in code-point order, so a name found is its first in the list.
struct Latin1Name {
  std::string_view name;
  uint32_t codePoint;
};
constexpr auto kLatin1Sorted = [] {
  std::array<Latin1Name, std::size(kLatin1Names)> sorted{};
  for (size_t j = 0; j < sorted.size(); ++j)
    sorted[j] = {kLatin1Names[j], kLatin1First + static_cast<uint32_t>(j)};
  std::sort(sorted.begin(), sorted.end(), [](const Latin1Name& a, const Latin1Name& b) {
    return a.name != b.name ? a.name < b.name : a.codePoint < b.codePoint;
  });
  return sorted;
}();

int32_t Put(char* out, const char* text) {
  const auto n = static_cast<int32_t>(std::strlen(text));
  std::memcpy(out, text, static_cast<size_t>(n));
  return n;
}

int32_t PutUtf8(char* out, uint32_t v) {
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<char>(0xC0 | (v >> 6));
    out[1] = static_cast<char>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (v >> 12));
    out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (v >> 18));
  out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (v & 0x3F));
  return 4;
}

// The number of "#..." (the name is at most 7 bytes, so the value stays far below 2^31):
// hex after "#x", else decimal as atoi reads it; no digits give 0.
int32_t NumericValue(const char* name, int32_t length) {
  char digits[kMaxEntityName + 1];
  const int32_t n = length - 1;
  std::memcpy(digits, name + 1, static_cast<size_t>(n));
  digits[n] = '\0';
  if (digits[0] == 'x') return static_cast<int32_t>(std::strtol(digits + 1, nullptr, 16));
  return std::atoi(digits);
}

int32_t DecodeNumber(int32_t v, char* out) {
  switch (v) {
    case 153: return Put(out, "(tm)");
    case 160: return 0;
    case 0: return Put(out, " ");  // a zero byte would cut the text for every C-string reader
    case 8216: return Put(out, "`");
    case 8217: return Put(out, "'");
    case 8218: return Put(out, ",");
    case 8220: case 8221: case 8222: case 8249: case 8250: return Put(out, "\"");
    case 8364: return Put(out, "$");
    case 8211: case 8212: return Put(out, "-");
    case 352: return Put(out, "s");
    case 8205: return 0;
    default: break;
  }
  if (v > 0 && v <= 255) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  if (v >= 1 && v <= kMaxCodePoint) return PutUtf8(out, static_cast<uint32_t>(v));
  return Put(out, " ");
}

}  // namespace

int32_t DecodeHtmlEntity(const char* name, int32_t length, char* out) {
  if (name == nullptr || length <= 0 || length > kMaxEntityName) return 0;
  if (name[0] == '#') return DecodeNumber(NumericValue(name, length), out);
  std::string_view key(name, static_cast<size_t>(length));
  key = key.substr(0, key.find('\0'));  // a name is a C string
  if (key == "lt") return Put(out, "<");
  if (key == "gt") return Put(out, ">");
  if (key == "quot") return Put(out, "\"");
  if (key == "amp") return Put(out, "&");
  if (key == "nbsp") return Put(out, " ");
  if (key == "copy") return Put(out, "(c)");
  if (key == "reg") return Put(out, "(R)");
  const auto* it = std::lower_bound(kLatin1Sorted.begin(), kLatin1Sorted.end(), key,
                                    [](const Latin1Name& e, std::string_view k) { return e.name < k; });
  if (it != kLatin1Sorted.end() && it->name == key) return PutUtf8(out, it->codePoint);
  return 0;
}
