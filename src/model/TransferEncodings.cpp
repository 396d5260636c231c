// Base64, quoted-printable, form-style percent encoding and XML escaping.
//
// Every routine makes one pass over its input and writes into a block sized from the
// input length before it starts (computed in 64 bits; an input whose output would not fit a
// signed 32-bit length is refused), so no input can make it write past its output.
#include "model/TransferEncodings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kQpLineLimit = 76;       // a soft break is written when a line reaches this
constexpr int kQpBreakBeforeOver = 74;  // an encoded byte on a longer line breaks first
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr int64_t kMaxBlock = INT32_MAX - 1;  // lengths stay signed 32-bit

// Base64 value of every byte: 0-63 for the alphabet, kBase64Pad for '=', kBase64Skip for a
// byte that is ignored. Built at compile time; the decoder reads one entry per input byte.
constexpr uint8_t kBase64Pad = 64;
constexpr uint8_t kBase64Skip = 128;
struct Base64Values {
  uint8_t v[256];
  constexpr Base64Values() : v() {
    for (int c = 0; c < 256; ++c) v[c] = kBase64Skip;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<uint8_t>(i);
    v[static_cast<unsigned char>('=')] = kBase64Pad;
  }
};
constexpr Base64Values kBase64Values;

// The three bytes a group of four alphabet characters decodes to, one table per place in
// the group: or-ing the four entries gives byte 0 in bits 0-7, byte 1 in bits 8-15 and
// byte 2 in bits 16-23. A byte outside the alphabet sets kNotAlphabet in every table, so one
// test rejects the group.
constexpr uint32_t kNotAlphabet = 0x01000000;
struct Base64Places {
  uint32_t at[4][256];
  constexpr Base64Places() : at() {
    for (auto& place : at)
      for (uint32_t& entry : place) entry = kNotAlphabet;
    for (uint32_t i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(kBase64Alphabet[i]);
      at[0][c] = i << 2;
      at[1][c] = (i >> 4) | ((i & 0x0F) << 12);
      at[2][c] = ((i >> 2) << 8) | ((i & 0x03) << 22);
      at[3][c] = i << 16;
    }
  }
};
constexpr Base64Places kBase64Places;

// Writes the encoding into dst (room checked by the caller); returns the length written.
int64_t EncodeInto(const unsigned char* in, int64_t n, char* dst, bool noLineBreaks) {
  int64_t w = 0;
  int64_t full = n / 3;
  for (int64_t g = 0; g < full; ++g) {
    const unsigned char* p = in + 3 * g;
    dst[w++] = kBase64Alphabet[p[0] >> 2];
    dst[w++] = kBase64Alphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)];
    dst[w++] = kBase64Alphabet[((p[1] & 0x0F) << 2) | (p[2] >> 6)];
    dst[w++] = kBase64Alphabet[p[2] & 0x3F];
    if (!noLineBreaks && (g + 1) % Utils::kBase64LineGroups == 0) dst[w++] = '\n';
  }
  int64_t rest = n - 3 * full;
  if (rest > 0) {
    const unsigned char* p = in + 3 * full;
    unsigned char b1 = rest == 2 ? p[1] : 0;
    dst[w++] = kBase64Alphabet[p[0] >> 2];
    dst[w++] = kBase64Alphabet[((p[0] & 0x03) << 4) | (b1 >> 4)];
    dst[w++] = rest == 2 ? kBase64Alphabet[(b1 & 0x0F) << 2] : '=';
    dst[w++] = '=';
  }
  return w;
}

// Room the encoding of n bytes needs: 4 * ceil(n / 3), one per 76 characters, one spare.
int64_t EncodeRoom(int64_t n) {
  int64_t chars = 4 * ((n + 2) / 3);
  return chars + chars / 76 + 1;
}

// Decodes into dst (room 3 * (n / 4) + 1); returns the length written. Runs of four
// alphabet characters (the whole of a line between breaks) take the fast loop: four reads
// of the place tables, one test, three stores. Anything else (a line break, a byte outside
// the alphabet, '=') is handled one group at a time by the general loop below it.
int64_t DecodeInto(const unsigned char* in, int64_t n, char* dst) {
  const uint8_t* table = kBase64Values.v;
  const auto& places = kBase64Places.at;
  int64_t w = 0;
  int64_t i = 0;
  for (;;) {
    while (n - i >= 4) {
      const uint32_t x = places[0][in[i]] | places[1][in[i + 1]] | places[2][in[i + 2]] |
                         places[3][in[i + 3]];
      if ((x & kNotAlphabet) != 0) break;
      dst[w] = static_cast<char>(x);
      dst[w + 1] = static_cast<char>(x >> 8);
      dst[w + 2] = static_cast<char>(x >> 16);
      w += 3;
      i += 4;
    }
    // One group of four values, skipping ignored bytes.
    uint32_t quad[4];
    int have = 0;
    while (have < 4 && i < n) {
      const uint32_t v = table[in[i++]];
      if (v != kBase64Skip) quad[have++] = v;
    }
    if (have < 4) return w;  // an incomplete final group yields nothing
    // '=' in the first two places carries no bits; it is read as 0.
    const uint32_t a = quad[0] & 0x3F, b = quad[1] & 0x3F;
    dst[w++] = static_cast<char>((a << 2) | (b >> 4));
    if (quad[2] == kBase64Pad) return w;
    dst[w++] = static_cast<char>(((b & 0x0F) << 4) | (quad[2] >> 2));
    if (quad[3] == kBase64Pad) return w;
    dst[w++] = static_cast<char>(((quad[2] & 0x03) << 6) | quad[3]);
  }
}

// Byte classes of quoted-printable: true when the byte is written as =XX.
bool QpMustEncode(unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return false;
  if (c < 0x21 || c > 0x7E) return true;
  return c == '=' || c == '@' || c == '`';
}

bool UrlMustEncode(unsigned char c) {
  if (c < 0x20 || c > 0x7F) return true;
  return std::strchr("&?<>+\"/\\%$,:;=@#[]^{}~|()`", c) != nullptr && c != 0;
}

// Replaces every occurrence of search at or after from by a shorter-or-equal replacement in
// one pass, continuing after each match.
void ReplaceAllFrom(std::string& s, size_t from, const char* search, const char* replacement) {
  size_t slen = std::strlen(search);
  size_t rlen = std::strlen(replacement);
  size_t pos = from;
  while ((pos = s.find(search, pos, slen)) != std::string::npos) {
    s.replace(pos, slen, replacement, rlen);
    pos += rlen;
  }
}

bool AssignStd(QrvString* out, const std::string& s) {
  return out->Assign(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

namespace Utils {

bool base64Encode(const char* bytes, int32_t length, char** outBlock, int32_t* outLength,
                  bool noLineBreaks) {
  if (outBlock != nullptr) *outBlock = nullptr;
  if (outLength != nullptr) *outLength = 0;
  if (bytes == nullptr || length < 0 || outBlock == nullptr || outLength == nullptr)
    return false;
  int64_t room = EncodeRoom(length);
  if (room > kMaxBlock) return false;
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(room)));
  if (block == nullptr) return false;
  int64_t w = EncodeInto(reinterpret_cast<const unsigned char*>(bytes), length, block,
                         noLineBreaks);
  block[w] = '\0';
  *outBlock = block;
  *outLength = static_cast<int32_t>(w);
  return true;
}

bool base64Decode(const char* text, int32_t length, char** outBlock, int32_t* outLength) {
  if (outBlock != nullptr) *outBlock = nullptr;
  if (outLength != nullptr) *outLength = 0;
  if (text == nullptr || length < 0 || outBlock == nullptr || outLength == nullptr)
    return false;
  int64_t room = 3 * (static_cast<int64_t>(length) / 4) + 1;
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(room)));
  if (block == nullptr) return false;
  int64_t w = DecodeInto(reinterpret_cast<const unsigned char*>(text), length, block);
  block[w] = '\0';
  *outBlock = block;
  *outLength = static_cast<int32_t>(w);
  return true;
}

bool base64Encode(const char* bytes, int32_t length, QrvString* out, bool noLineBreaks) {
  if (out == nullptr) return false;
  out->Clear();
  char* block = nullptr;
  int32_t n = 0;
  if (!base64Encode(bytes, length, &block, &n, noLineBreaks)) return false;
  bool ok = out->Assign(block, n);
  std::free(block);
  return ok;
}

bool base64Decode(const char* text, int32_t length, QrvString* out) {
  if (out == nullptr) return false;
  out->Clear();
  if (text == nullptr || length < 0) return false;
  // Decoded straight into the caller's string: room 3 * (n / 4), the terminator added.
  if (!out->Reserve(3 * (length / 4))) return false;
  char* dst = out->Buffer();
  if (dst == nullptr) return false;
  int64_t w = DecodeInto(reinterpret_cast<const unsigned char*>(text), length, dst);
  dst[w] = '\0';
  return out->SetLength(static_cast<int32_t>(w));
}

// Lines are counted in output characters and reset by CR or LF. Before an encoded byte a
// line of more than 74 characters gets a soft break; after any other byte than CR or LF a
// line of exactly 76 gets one. An encoded byte taking a line from 74 or 75 past 76 thus
// leaves it long until the next encoded byte or line break (kept: bodies already encoded
// this way must thumbprint the same). Blanks before a line break are written as they are.
bool quotedPrintableEncode(const char* bytes, int32_t length, QrvString* out) {
  if (out == nullptr) return false;
  out->Clear();
  if (bytes == nullptr || length < 0) return false;
  std::string s;
  s.reserve(static_cast<size_t>(length) + static_cast<size_t>(length) / 8 + 16);
  int line = 0;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      s.push_back(static_cast<char>(c));
      line = 0;
      continue;
    }
    if (QpMustEncode(c)) {
      if (line > kQpBreakBeforeOver) {
        s.append("=\r\n");
        line = 0;
      }
      s.push_back('=');
      s.push_back(kUpperHex[c >> 4]);
      s.push_back(kUpperHex[c & 0x0F]);
      line += 3;
    } else {
      s.push_back(static_cast<char>(c));
      line += 1;
    }
    if (line == kQpLineLimit) {
      s.append("=\r\n");
      line = 0;
    }
  }
  if (s.size() > static_cast<size_t>(kMaxBlock)) return false;
  return AssignStd(out, s);
}

QrvString* urlEncode(const char* text, QrvString* out) {
  if (text == nullptr) return out;
  std::string s;
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ') {
      s.push_back('+');
    } else if (UrlMustEncode(c)) {
      s.push_back('%');
      s.push_back(kUpperHex[c >> 4]);
      s.push_back(kUpperHex[c & 0x0F]);
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  if (out == nullptr) out = new QrvString();
  out->Append(s.data(), static_cast<int32_t>(s.size()));
  return out;
}

namespace {

// Entity for one of the five XML special characters, null for any other byte.
const char* XmlEntity(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (const char* entity = XmlEntity(c)) {
      out += entity;
    } else {
      out += c;
    }
  }
}

size_t XmlEscapedLength(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    const char* entity = XmlEntity(c);
    n += entity != nullptr ? std::strlen(entity) : 1;
  }
  return n;
}

bool xmlEscape(const char* text, QrvString* out) {
  if (out == nullptr) return false;
  out->Clear();
  if (text == nullptr) return false;
  std::string s;
  AppendXmlEscaped(s, text);
  return AssignStd(out, s);
}

bool xmlUnescape(const char* text, QrvString* out) {
  if (out == nullptr) return false;
  out->Clear();
  if (text == nullptr) return false;
  std::string s(text);
  size_t first = s.find('&');
  if (first != std::string::npos) {
    // Each reference is replaced over the whole rest in turn, so "&amp;lt;" becomes "<"
    // (kept: files written by older versions rely on it).
    ReplaceAllFrom(s, first, "&amp;", "&");
    ReplaceAllFrom(s, first, "&lt;", "<");
    ReplaceAllFrom(s, first, "&gt;", ">");
    ReplaceAllFrom(s, first, "&apos;", "'");
    ReplaceAllFrom(s, first, "&quot;", "\"");
    if (s.find('&', first) != std::string::npos) ReplaceAllFrom(s, first, "&#x5C;", "\\");
  }
  return AssignStd(out, s);
}

bool xmlUnescape(const char* bytes, int32_t length, QrvString* out) {
  if (out == nullptr) return false;
  out->Clear();
  if (bytes == nullptr || length < 0) return false;
  std::string s(bytes, static_cast<size_t>(length));
  ReplaceAllFrom(s, 0, "&amp;", "&");
  ReplaceAllFrom(s, 0, "&lt;", "<");
  ReplaceAllFrom(s, 0, "&gt;", ">");
  ReplaceAllFrom(s, 0, "&apos;", "'");
  ReplaceAllFrom(s, 0, "&#39;", "'");
  ReplaceAllFrom(s, 0, "&quot;", "\"");
  return AssignStd(out, s);
}

}  // namespace Utils
