// Named colours, colour values of attributes and styles, and the colour closeness test.
#include "thumbprints/HtmlColours.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "model/AsciiClass.h"

namespace {

constexpr int kLongestColourName = 20;  // "lightgoldenrodyellow"
constexpr int kRgbSeparatorMax = 14;    // bytes of '%', blanks and ',' between rgb() numbers
constexpr int kCloseDistance = 2500;    // weighted distance under which colours look alike

struct NamedColour {
  const char* name;
  uint32_t value;
};

// Sorted by name for the binary search; the CSS colour keywords in their gray spellings,
// except lightgrey, which is spelt with an e, and without alice blue.
constexpr NamedColour kNamedColours[] = {
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};
static_assert(sizeof(kNamedColours) / sizeof(kNamedColours[0]) == 139);




// One rgb() number at text[*pos]: optional sign, digits, optional fraction; a following
// '%' makes it a percentage of 255. Advances *pos past the number and its '%'.
bool ReadRgbNumber(const char* text, int32_t length, int32_t* pos, double* value) {
  int32_t i = *pos;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double v = 0;
  bool digits = false;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    v = std::min(v * 10 + (text[i++] - '0'), 1e9);
    digits = true;
  }
  if (i < length && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      v += (text[i] - '0') * scale;
      digits = true;
    }
  }
  if (!digits) return false;
  if (i < length && text[i] == '%') v = v * 255 / 100;
  *value = negative ? -v : v;
  *pos = i;
  return true;
}

void SkipRgbSeparator(const char* text, int32_t length, int32_t* pos) {
  for (int n = 0; n < kRgbSeparatorMax && *pos < length; ++n, ++*pos) {
    unsigned char c = static_cast<unsigned char>(text[*pos]);
    if (c != '%' && c != ',' && !ascii::IsCBlank(c)) break;
  }
}

uint32_t ClampComponent(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint32_t>(v);
}

// Values of the hex digits, -1 for every other byte.
constexpr auto kHexValues = [] {
  std::array<int8_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<int8_t>(ascii::HexValue(static_cast<unsigned char>(b)));
  return table;
}();

// "#" followed by exactly 3 or exactly 6 hex digits (up to the first other byte). A run
// of seven is already too long, so no more are read.
bool ParseHashForm(const char* text, int32_t length, int32_t hash, uint32_t* colour) {
  constexpr int32_t kTooMany = 7;
  uint32_t value = 0;
  int32_t digits = 0;
  for (int32_t i = hash + 1; i < length && digits < kTooMany; ++i, ++digits) {
    const int d = kHexValues[static_cast<unsigned char>(text[i])];
    if (d < 0) break;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  if (digits == 3) {  // each digit stands for a doubled one: 0xabc is 0xaabbcc
    value = ((value >> 8) * 17) << 16 | (((value >> 4) & 0xF) * 17) << 8 | (value & 0xF) * 17;
  } else if (digits != 6) {
    return false;
  }
  *colour = value;
  return true;
}

}  // namespace

bool LookupNamedColour(const char* text, int32_t length, uint32_t* colour) {
  if (text == nullptr || length <= 0 || length > kLongestColourName) return false;
  char lower[kLongestColourName + 1];
  for (int32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) return false;
    lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  lower[length] = '\0';
  const auto* end = std::end(kNamedColours);
  const auto* it = std::lower_bound(std::begin(kNamedColours), end, lower,
                                    [](const NamedColour& e, const char* key) { return std::strcmp(e.name, key) < 0; });
  if (it == end || std::strcmp(it->name, lower) != 0) return false;
  *colour = it->value;
  return true;
}

bool ParseRgbColour(const char* text, int32_t length, uint32_t* colour) {
  if (text == nullptr || length < 4 || std::memcmp(text, "rgb(", 4) != 0) return false;
  int32_t pos = 4;
  SkipRgbSeparator(text, length, &pos);  // tolerate "rgb( 1, 2, 3 )"
  double v[3];
  for (int n = 0; n < 3; ++n) {
    if (n > 0) SkipRgbSeparator(text, length, &pos);
    if (!ReadRgbNumber(text, length, &pos, &v[n])) return false;
  }
  *colour = (ClampComponent(v[0]) * 256 + ClampComponent(v[1])) * 256 + ClampComponent(v[2]);
  return true;
}

bool ParseColourValue(const char* text, int32_t length, uint32_t* colour) {
  if (text == nullptr || length <= 0) return false;
  if (length >= 4 && std::memcmp(text, "rgb(", 4) == 0 && ParseRgbColour(text, length, colour))
    return true;
  const char* digits = text;
  int32_t n = length;
  if (digits[0] == '#') {
    ++digits;
    --n;
  }
  if (n < 6 && n != 3) return LookupNamedColour(text, length, colour);
  const int count = n == 3 ? 3 : 6;
  uint32_t value = 0;
  bool triedName = false;
  for (int i = 0; i < count; ++i) {
    int d = ascii::HexValue(static_cast<unsigned char>(digits[i]));
    if (d < 0) {
      // A word such as "red" or "silver" reaches here by its length: the first stray byte
      // tries the whole text as a name; after that stray bytes count as 0.
      if (!triedName) {
        triedName = true;
        if (LookupNamedColour(text, length, colour)) return true;
      }
      d = 0;
    }
    value = count == 3 ? value * 256 + static_cast<uint32_t>(d) * 17 : value * 16 + static_cast<uint32_t>(d);
  }
  *colour = value;
  return true;
}

bool ScanStyleColour(const char* text, int32_t length, int32_t keyword, uint32_t* colour) {
  if (text == nullptr || keyword < 0 || keyword >= length) return false;
  // l: past the keyword's own letters (and '-') and the bytes up to the next letter.
  int32_t l = keyword;
  while (l < length && (ascii::IsAlpha(static_cast<unsigned char>(text[l])) || text[l] == '-')) ++l;
  // The keyword's letters hold no '#'; an "rgb(" may start in their last three.
  const int32_t from = std::max(keyword, l - 3);
  while (l < length && !ascii::IsAlpha(static_cast<unsigned char>(text[l]))) ++l;
  // A '#' or "rgb(" from the keyword on that starts at l at the latest comes before the
  // name at l: the first of them decides. Later ones are never looked at.
  const int32_t last = l < length ? l : length - 1;
  for (int32_t i = from; i <= last; ++i) {
    if (text[i] == '#') return ParseHashForm(text, length, i, colour);
    if (text[i] == 'r' && length - i >= 4 && std::memcmp(text + i, "rgb(", 4) == 0)
      return ParseRgbColour(text + i, length - i, colour);
  }
  int32_t end = l;
  while (end < length && ascii::IsAlpha(static_cast<unsigned char>(text[end]))) ++end;
  return LookupNamedColour(text + l, end - l, colour);
}

bool ColoursClose(uint32_t c1, uint32_t c2) {
  const int r1 = static_cast<int>((c1 >> 16) & 0xFF), g1 = static_cast<int>((c1 >> 8) & 0xFF),
            b1 = static_cast<int>(c1 & 0xFF);
  const int r2 = static_cast<int>((c2 >> 16) & 0xFF), g2 = static_cast<int>((c2 >> 8) & 0xFF),
            b2 = static_cast<int>(c2 & 0xFF);
  const int m = (r1 + r2) / 2;
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  const int d = ((512 + m) * dr * dr) / 256 + 4 * dg * dg + ((767 - m) * db * db) / 256;
  return d < kCloseDistance;
}
