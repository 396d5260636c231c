// URL words in running text. The word texts come from messages: every scan is bounded by
// the word's terminator or by the stated length, and the decoder reads at most the part of
// its source that fits its output.
#include "analyzers/UrlText.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "analyzers/ByteTable.h"
#include "model/AsciiClass.h"

namespace {

constexpr int kMinBareRun = 5;        // "a.com": shorter runs are never bare hosts
constexpr int kMinBareInfoRun = 6;    // "a.info"
constexpr int kMaxReferenceDigits = 3;

// What the decoder writes for a byte that is neither '%', '&', '$' nor a blank: the byte
// itself when it is a URL byte, else '~'; '\0' for those four, which take the slow path.
constexpr std::array<char, 256> MakePlainDecoded() {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (c == '%' || c == '&' || c == '$' || c == ' ') continue;
    table[b] = kUrlBytes[c] ? static_cast<char>(c) : '~';
  }
  return table;
}
constexpr std::array<char, 256> kPlainDecoded = MakePlainDecoded();


bool EndsNoCase(const char* run, int length, const char* suffix) {
  const int n = static_cast<int>(std::strlen(suffix));
  return length >= n && StartsNoCase(run + length - n, suffix);
}

// The bytes to skip for the scheme of a terminated word that starts with "http" in any
// case, -1 when there is none (as the header lists them, written plainly here: 14
// "http://http://"; 7 "http://", "http:\\", "http:/\", "http:\/"; 6 "http:/", "http:\";
// 8 "https://", "https:\\"; 7 "https:/", "https:\"). No byte after a terminator is read.
int SchemeLength(const char* word) {
  const char* p = word + 4;
  const bool secure = (*p | 0x20) == 's';
  if (secure) ++p;
  if (*p != ':') return -1;
  ++p;
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  if (!slash(p[0])) return -1;
  if (!slash(p[1])) return secure ? 7 : 6;
  if (secure) return p[0] == p[1] ? 8 : 7;
  return p[0] == '/' && p[1] == '/' && StartsNoCase(p + 2, "http://") ? 14 : 7;
}

// Letters of a bare host are ASCII letters only: the bytes 192-255, letters to the word
// scan, do not make a word of Latin-1 text look like a host name.
constexpr std::array<bool, 256> kBareHostBytes = MakeByteTable(ascii::IsAlnum, "#%&-.;_");

bool IsBareHostByte(unsigned char c) { return kBareHostBytes[c]; }

// A dotted address from the first byte: digits, a '.' only after a digit; '/' or ':' ends it.
int DottedAddressStart(const char* word) {
  int dots = 0;
  for (const char* p = word; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (ascii::IsDigit(c)) continue;
    if (c == '.' && p > word && ascii::IsDigit(static_cast<unsigned char>(p[-1]))) {
      ++dots;
      continue;
    }
    if (c == '/' || c == ':') break;
    return -1;
  }
  return dots == 3 ? 0 : -1;
}

// True when src[pos] is followed by two hex digits inside [0, len).
bool HexPairFollows(const char* src, int32_t pos, int32_t len) {
  return pos + 2 < len && ascii::IsHexDigit(static_cast<unsigned char>(src[pos + 1])) &&
         ascii::IsHexDigit(static_cast<unsigned char>(src[pos + 2]));
}

// Length of a numeric reference "&#d;" .. "&#ddd;" at src[i], or 0; its value in *value.
int32_t NumericReferenceAt(const char* src, int32_t i, int32_t len, int* value) {
  if (i + 1 >= len || src[i] != '&' || src[i + 1] != '#') return 0;
  int32_t j = i + 2;
  int v = 0;
  while (j < len && j - (i + 2) < kMaxReferenceDigits + 1 &&
         ascii::IsDigit(static_cast<unsigned char>(src[j]))) {
    v = v * 10 + (src[j] - '0');
    ++j;
  }
  const int32_t digits = j - (i + 2);
  if (digits < 1 || digits > kMaxReferenceDigits || j >= len || src[j] != ';') return 0;
  *value = v;
  return j + 1 - i;
}

// The marker of a written byte: '!' when the source byte at pos is a '$' or a broken '%'
// escape and at least two source bytes follow pos; '~' when the byte is not a URL byte.
char MarkDecodedByte(char written, const char* src, int32_t pos, int32_t len) {
  if (written == ' ') return written;
  if (pos + 2 < len) {
    const char at = src[pos];
    if (at == '$' || (at == '%' && !HexPairFollows(src, pos, len))) return '!';
  }
  const unsigned char c = static_cast<unsigned char>(written);
  if (c == '%') return HexPairFollows(src, pos, len) ? written : '~';
  return IsUrlByte(c) ? written : '~';
}

}  // namespace

bool StartsNoCase(const char* word, const char* prefix) {
  for (; *prefix != '\0'; ++word, ++prefix) {
    unsigned char a = static_cast<unsigned char>(*word), b = static_cast<unsigned char>(*prefix);
    if (a == '\0') return false;
    a = ascii::ToLower(a);
    if (a != b) return false;
  }
  return true;
}

int FindUrlStart(const char* word, bool allowBare) {
  if (word == nullptr) return -1;
  if (StartsNoCase(word, "http")) {  // every scheme starts with it
    const int scheme = SchemeLength(word);
    if (scheme >= 0) return scheme;
  }
  if (!allowBare) return -1;

  if (StartsNoCase(word, "www.")) return 4;
  int run = 0;
  while (run < kMaxBareHostRun && IsBareHostByte(static_cast<unsigned char>(word[run]))) ++run;
  if (run >= kMaxBareHostRun || run < kMinBareRun) return -1;
  if (EndsNoCase(word, run, ".com") || EndsNoCase(word, run, ".net") ||
      EndsNoCase(word, run, ".biz"))
    return 0;
  if (run < kMinBareInfoRun) return -1;
  if (EndsNoCase(word, run, ".info")) return 0;
  return DottedAddressStart(word);
}

int HexDigitValue(char c) {
  const int value = ascii::HexValue(c);
  if (value >= 0) return value;
  std::printf("warning in hexvalue\n");
  return 0;
}

bool DecodeUrlText(const char* src, int32_t srcLen, char* dst, int32_t dstSize, bool decodeAt,
                   bool dropSpaces, int32_t* written) {
  if (dst == nullptr || dstSize <= 0) return false;
  if (src == nullptr || srcLen < 0) srcLen = 0;
  // The output is never longer than the bytes read, so reading at most dstSize - 1 of them
  // leaves room for the terminator.
  const int32_t len = srcLen < dstSize ? srcLen : dstSize - 1;
  bool decoded = false;
  int32_t o = 0;
  for (int32_t i = 0; i < len;) {
    assert(o <= i);
    // A run of bytes that are neither an escape, a reference, a marked byte nor a blank:
    // each is kept or marked as such. Four are looked up at a time while four are left
    // before len, then one by one.
    const char* const in = src + i;
    char* const out = dst + o;
    const int32_t left = len - i;
    int32_t n = 0;
    for (; left - n >= 4; n += 4) {
      const char k0 = kPlainDecoded[static_cast<unsigned char>(in[n])];
      const char k1 = kPlainDecoded[static_cast<unsigned char>(in[n + 1])];
      const char k2 = kPlainDecoded[static_cast<unsigned char>(in[n + 2])];
      const char k3 = kPlainDecoded[static_cast<unsigned char>(in[n + 3])];
      if (k0 == '\0' || k1 == '\0' || k2 == '\0' || k3 == '\0') break;
      out[n] = k0;
      out[n + 1] = k1;
      out[n + 2] = k2;
      out[n + 3] = k3;
    }
    for (char kept; n < left && (kept = kPlainDecoded[static_cast<unsigned char>(in[n])]) != '\0'; ++n)
      out[n] = kept;
    i += n;
    o += n;
    if (i >= len) break;
    char byte;
    int32_t last;  // the source position the marker looks at
    int value = 0;
    int32_t refLength;
    if (src[i] == '%' && HexPairFollows(src, i, len)) {
      value = 16 * HexDigitValue(src[i + 1]) + HexDigitValue(src[i + 2]);
      decoded = true;
      if (!decodeAt && value == '@') {  // the escape stays as it was written
        std::memcpy(dst + o, src + i, 3);
        o += 3;
        i += 3;
        continue;
      }
      byte = static_cast<char>(value);
      last = i + 2;
      i += 3;
    } else if ((refLength = NumericReferenceAt(src, i, len, &value)) > 0) {
      decoded = true;
      if (decodeAt || value != '@') {
        byte = static_cast<char>(value & 0xFF);
        last = i + refLength - 1;
        i += refLength;
      } else {
        byte = '&';
        last = i;
        i += 1;
      }
    } else {
      byte = src[i];
      last = i;
      i += 1;
    }
    byte = MarkDecodedByte(byte, src, last, len);
    if (byte == ' ' && dropSpaces) continue;
    dst[o++] = byte;
  }
  dst[o] = '\0';
  if (written != nullptr) *written = o;
  return decoded;
}

bool LooksLikeHttpUrl(const QrvString& text) {
  if (text.IsEmpty() || !ascii::IsAlnum(static_cast<unsigned char>(text.CharAt(0)))) return false;
  for (int32_t at = 0; at <= 1; ++at)
    if (text.StartsWithAt(at, "http://") || text.StartsWithAt(at, "https://")) return true;
  return false;
}
