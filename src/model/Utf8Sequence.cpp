/*
 * Reads and writes single UTF-8 sequences: the lead byte fixes the length, decoding keeps the
 * lead's low bits and shifts in six bits per continuation byte, and encoding fills continuation
 * bytes from the last back before writing the lead. The QrvString overload forwards to the
 * byte-range decoder.
 */
#include "model/Utf8Sequence.h"

namespace Utils {

int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 0;
}

int DecodeUtf8Sequence(const char* bytes, int32_t length, int32_t pos, uint32_t* codePoint) {
  if (bytes == nullptr || pos < 0 || pos >= length) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes) + pos;
  int n = Utf8SequenceLength(p[0]);
  // pos < length already holds, so length - pos is at least 1; a sequence longer than that would
  // read past the end and gives 0.
  if (n == 0 || n > length - pos) return 0;
  static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = p[0] & kLeadMask[n];
  for (int i = 1; i < n; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (codePoint != nullptr) *codePoint = cp;
  return n;
}

int DecodeUtf8Sequence(const QrvString& text, int32_t pos, uint32_t* codePoint) {
  return DecodeUtf8Sequence(text.CStr(), text.Length(), pos, codePoint);
}

int Utf8EncodedLength(uint32_t codePoint) {
  if (codePoint == 0) return 0;
  if (codePoint <= 0x7F) return 1;
  if (codePoint <= 0x7FF) return 2;
  if (codePoint <= 0xFFFF) return 3;
  if (codePoint <= 0x1FFFFF) return 4;
  return 0;
}

int EncodeUtf8(uint32_t codePoint, char* out) {
  int n = Utf8EncodedLength(codePoint);
  if (n == 0 || out == nullptr) return 0;
  static constexpr unsigned char kLeadMark[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  // For 0x20AC (n = 3): out[2] = 0xAC, out[1] = 0x82, and the remaining 0x2 joins the lead mark
  // 0xE0 as 0xE2.
  for (int i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<char>(kLeadMark[n] | codePoint);
  return n;
}

}  // namespace Utils
