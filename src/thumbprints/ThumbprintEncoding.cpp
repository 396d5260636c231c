// Thumbprint values and shared codecs: SHA-1 digests in base64, obscured values, dotted
// quads and hex texts. Every output buffer is sized before it is written.
#include "thumbprints/ThumbprintEncoding.h"

#include <cstring>
#include <utility>

#include "model/AsciiClass.h"
#include "model/QrvHashTable.h"
#include "thumbprints/QrvSha1.h"

namespace {

// Index 0-63 is a 6-bit group value.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Length bounds are only a first filter; IsDottedQuad checks digits, dots and values after them.
constexpr int kDottedQuadMin = 7;    // "0.0.0.0"
constexpr int kDottedQuadMax = 15;   // "255.255.255.255"


// Reads the four parts of a text that IsDottedQuad accepted.
void ReadQuadParts(const char* text, uint32_t parts[4]) {
  // This relies on IsDottedQuad: exactly three dots keep part within 0..3, and every part is at
  // most 255, so nothing overflows.
  int part = 0;
  parts[0] = parts[1] = parts[2] = parts[3] = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '.')
      ++part;
    else
      parts[part] = parts[part] * 10 + static_cast<uint32_t>(*p - '0');
  }
}

}  // namespace

// Update ignores a null pointer or a length <= 0, so those give the digest of the empty input.
QrvString ThumbprintDigest(const char* bytes, int32_t length) {
  QrvSha1 context;
  context.Update(bytes, length);
  return ThumbprintDigestFinal(context);
}

QrvString ThumbprintDigestFinal(QrvSha1& context) {
  char text[kSha1Base64Size];
  // 20 bytes are 6 full groups and 2 left over, so 28 characters are written, the last one '=',
  // plus the terminator.
  context.FinalBase64(text);
  // The 28th character of a 20-byte digest's base64 is always the '=' fill.
  if (text[kThumbprintDigestLength] == '=') text[kThumbprintDigestLength] = '\0';
  return QrvString(text);
}

// Example: 20 bytes give (22 / 3) = 7 groups, 28 characters. With line breaks, 20 / 3 = 6 complete
// groups / 19 adds nothing. 57 bytes give 76 characters plus one line feed. The result is -1 when
// the total would leave no room for a terminator in int32.
int32_t Base64EncodedLength(int32_t length, bool noLineBreaks) {
  if (length <= 0) return 0;
  const int64_t groups = (int64_t{length} + 2) / 3;
  int64_t total = groups * 4;
  if (!noLineBreaks) total += (length / 3) / kBase64GroupsPerLine;  // complete groups only
  return total > INT32_MAX - 1 ? -1 : static_cast<int32_t>(total);
}

int32_t Base64EncodeRaw(const void* bytes, int32_t length, bool noLineBreaks, char* out,
                        int32_t outSize) {
  if (length < 0 || out == nullptr || (bytes == nullptr && length > 0)) return -1;
  const int32_t need = Base64EncodedLength(length, noLineBreaks);
  // The +1 is the terminator; a negative need has already failed.
  if (need < 0 || outSize < need + 1) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  char* o = out;
  int32_t i = 0;
  int groupsOnLine = 0;
  // Each full 3-byte group becomes four 6-bit indices, high bits first.
  for (; i + 2 < length; i += 3) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    *o++ = kBase64Alphabet[(v >> 18) & 63];
    *o++ = kBase64Alphabet[(v >> 12) & 63];
    *o++ = kBase64Alphabet[(v >> 6) & 63];
    *o++ = kBase64Alphabet[v & 63];
    // Line feeds are counted over full groups alone, matching the (length / 3) term of
    // Base64EncodedLength.
    if (!noLineBreaks && ++groupsOnLine == kBase64GroupsPerLine) {
      *o++ = '\n';
      groupsOnLine = 0;
    }
  }
  const int32_t rest = length - i;
  if (rest > 0) {
    // One leftover byte gives two characters and "==", two give three characters and "=". Four
    // bytes give 4 + 4 = 8 characters.
    const uint32_t v = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
    *o++ = kBase64Alphabet[(v >> 18) & 63];
    *o++ = kBase64Alphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  *o = '\0';
  return static_cast<int32_t>(o - out);
}

bool Base64Encode(const void* bytes, int32_t length, bool noLineBreaks, QrvString& out) {
  const int32_t need = Base64EncodedLength(length, noLineBreaks);
  if (length < 0 || need < 0) return false;
  QrvString result;
  // Reserve is asked for need characters; Base64EncodeRaw then checks that Capacity covers need +
  // 1.
  if (!result.Reserve(need)) return false;
  // Zero bytes skip encoding and give the empty result.
  if (need > 0) {
    const int32_t written = Base64EncodeRaw(bytes, length, noLineBreaks, result.Buffer(),
                                            result.Capacity());
    if (written != need || !result.SetLength(written)) return false;
  }
  // out is replaced only on success, so every earlier return leaves it unchanged.
  out = std::move(result);
  return true;
}

bool ObscureValue(const QrvString& text, QrvString& out) {
  const int32_t n = text.Length();
  // With n at most kObscureMaxInput, both the key index and mixed stay in range.
  if (n > kObscureMaxInput) return false;
  const uint8_t* key = QrvXorKeyTable();
  uint8_t mixed[kObscureMaxInput];
  const uint8_t* in = reinterpret_cast<const uint8_t*>(text.CStr());
  // Byte i is combined with key byte i, so the same text always gives the same value.
  for (int32_t i = 0; i < n; ++i) mixed[i] = in[i] ^ key[i];
  return Base64Encode(mixed, n, true, out);
}

bool IsDottedQuad(const char* text) {
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  if (length < kDottedQuadMin || length > kDottedQuadMax) return false;
  if (!ascii::IsDigit(text[0]) || !ascii::IsDigit(text[length - 1])) return false;
  int dots = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '.') {
      // Two dots in a row would leave an empty part. Since the first and last bytes are digits,
      // the first and last parts cannot be empty.
      if (text[i - 1] == '.') return false;  // i > 0: the first byte is a digit
      ++dots;
    } else if (!ascii::IsDigit(text[i])) {
      return false;
    }
  }
  if (dots != 3) return false;
  // A part has at most 12 digits here; 64 bits hold it before the comparison with 255.
  uint64_t value = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || text[i] == '.') {
      if (value > 255) return false;
      value = 0;
    } else {
      value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
  }
  return true;
}

bool ParseDottedQuad(const char* text, uint32_t* value) {
  if (!IsDottedQuad(text)) return false;
  uint32_t parts[4];
  ReadQuadParts(text, parts);
  if (value != nullptr) *value = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  return true;
}

bool EncodeIpv4(const char* text, QrvString& out) {
  uint32_t address = 0;
  if (!ParseDottedQuad(text, &address)) return false;
  // Most significant byte first, so the bytes follow the text's order.
  const uint8_t bytes[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                            static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  // Four bytes make one complete group, far below 19, so no line feed is written despite false.
  return Base64Encode(bytes, 4, false, out);
}

bool HexEncode(const uint8_t* bytes, int32_t length, char* output, int32_t outputSize) {
  static const char kDigits[] = "0123456789abcdef";
  if (bytes == nullptr || output == nullptr || length <= 0) return false;
  // Widened to 64 bits, so length * 2 + 1 cannot overflow.
  if (int64_t{outputSize} < int64_t{length} * 2 + 1) return false;
  for (int32_t i = 0; i < length; ++i) {
    output[2 * i] = kDigits[bytes[i] >> 4];
    output[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  output[2 * length] = '\0';
  return true;
}

bool HexDecode(const char* text, uint8_t* output, int32_t textLength, int32_t outputSize) {
  // An odd length would leave a half pair, so it is refused before anything is written.
  if (text == nullptr || output == nullptr || textLength <= 0 || textLength % 2 != 0) return false;
  if (outputSize < textLength / 2) return false;
  for (int32_t i = 0; i < textLength; i += 2) {
    int value = 0;
    // A bad first character gives 0 for the pair. A bad second character keeps the first digit
    // alone ("1g" gives 1).
    const int high = ascii::HexValue(text[i]);
    if (high >= 0) {
      value = high;
      const int low = ascii::HexValue(text[i + 1]);
      if (low >= 0) value = value * 16 + low;
    }
    output[i / 2] = static_cast<uint8_t>(value);
  }
  return true;
}
