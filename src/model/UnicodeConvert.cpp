// UTF-8 <-> UTF-16 in the lenient manner of the reference converters, written for this
// system. Lenient means: an unpaired surrogate unit in UTF-16 is written as its own 3-byte
// form instead of failing. UTF-8 input is checked strictly (the reference converter's
// legality test applies in both modes): no overlong forms, no encoded surrogates, nothing
// above U+10FFFF.
//
// Both loops check the room left before every write and the bytes left before every read.
#include "model/UnicodeConvert.h"

#include <cassert>

namespace QrvUnicode {
namespace {

constexpr uint32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr uint32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool IsHigh(uint32_t u) { return u >= kHighFirst && u <= kHighLast; }
bool IsLow(uint32_t u) { return u >= kLowFirst && u <= kLowLast; }

int Utf8Length(uint32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

// Number of continuation bytes a lead byte announces; -1 for a byte that cannot lead.
int TrailCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead < 0xC2) return -1;  // continuation bytes and the overlong leads C0, C1
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF5) return 3;
  return -1;                   // beyond U+10FFFF
}

// The second byte's range depends on the lead (overlong forms, surrogates, > U+10FFFF).
bool SecondByteOk(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

}  // namespace

Result Utf16ToUtf8(const uint16_t* src, int32_t srcCount, char* dst, int32_t dstSize,
                   int32_t* consumed, int32_t* written) {
  int32_t r = 0, w = 0;
  Result result = kOk;
  if (src == nullptr || srcCount < 0 || (dst == nullptr && dstSize > 0)) {
    result = kSourceIllegal;
    srcCount = 0;
  }
  while (r < srcCount) {
    uint32_t cp = src[r];
    int take = 1;
    if (IsHigh(cp) && r + 1 < srcCount && IsLow(src[r + 1])) {
      cp = ((cp - kHighFirst) << 10) + (src[r + 1] - kLowFirst) + 0x10000;
      take = 2;
    }
    int n = Utf8Length(cp);
    if (n > dstSize - w) {
      result = kTargetExhausted;
      break;
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(dst) + w;
    switch (n) {
      case 1: out[0] = static_cast<unsigned char>(cp); break;
      case 2:
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
      case 3:
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
      default:
        out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    w += n;
    r += take;
    assert(w <= dstSize && r <= srcCount);
  }
  if (consumed != nullptr) *consumed = r;
  if (written != nullptr) *written = w;
  return result;
}

Result Utf8ToUtf16(const char* src, int32_t srcCount, uint16_t* dst, int32_t dstCount,
                   int32_t* consumed, int32_t* written) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  int32_t r = 0, w = 0;
  Result result = kOk;
  if (src == nullptr || srcCount < 0 || (dst == nullptr && dstCount > 0)) {
    result = kSourceIllegal;
    srcCount = 0;
  }
  while (r < srcCount) {
    unsigned char lead = in[r];
    int trail = TrailCount(lead);
    if (trail < 0) {
      result = kSourceIllegal;
      break;
    }
    if (trail >= srcCount - r) {
      result = kSourceExhausted;
      break;
    }
    if (trail > 0 && !SecondByteOk(lead, in[r + 1])) {
      result = kSourceIllegal;
      break;
    }
    uint32_t cp = trail == 0 ? lead : (lead & (0x3F >> trail));
    bool legal = true;
    for (int i = 1; i <= trail; ++i) {
      unsigned char b = in[r + i];
      if (b < 0x80 || b > 0xBF) legal = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!legal || cp > kMaxCodePoint) {
      result = kSourceIllegal;
      break;
    }
    int units = cp >= 0x10000 ? 2 : 1;
    if (units > dstCount - w) {
      result = kTargetExhausted;
      break;
    }
    if (units == 1) {
      dst[w++] = static_cast<uint16_t>(cp);
    } else {
      cp -= 0x10000;
      dst[w++] = static_cast<uint16_t>(kHighFirst + (cp >> 10));
      dst[w++] = static_cast<uint16_t>(kLowFirst + (cp & 0x3FF));
    }
    r += trail + 1;
    assert(w <= dstCount && r <= srcCount);
  }
  if (consumed != nullptr) *consumed = r;
  if (written != nullptr) *written = w;
  return result;
}

}  // namespace QrvUnicode
