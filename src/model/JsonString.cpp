#include "model/JsonString.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at p (at most left bytes), 0 when there is none.
size_t ValidUtf8Length(const unsigned char* p, size_t left) {
  const size_t n = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4
                   : p[0] >= 0xE0 && p[0] < 0xF0 ? 3
                   : p[0] >= 0xC2 && p[0] < 0xE0 ? 2
                                                 : 0;
  if (n == 0 || n > left) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  // Rejects overlong three-byte forms (E0 then below A0) and surrogates (ED then A0 or above); the
  // next line rejects overlong four-byte forms and code points past U+10FFFF (F4 then 90 or
  // above).
  if (n == 3 && ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0))) return 0;
  if (n == 4 && ((p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] >= 0x90))) return 0;
  return n;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", byte);
  out += escape;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    const unsigned char c = *p;
    size_t n = 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          AppendByteEscape(out, c);
        } else if (c < 0x80) {
          out += static_cast<char>(c);
        } else if ((n = ValidUtf8Length(p, left)) > 0) {
          out.append(reinterpret_cast<const char*>(p), n);
        } else {
          // The failed check left n at 0, so it is set back to 1 or the loop would never advance.
          n = 1;
          AppendByteEscape(out, c);
        }
    }
    p += n;
    left -= n;
  }
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendJsonString(out, text);
  return out;
}
