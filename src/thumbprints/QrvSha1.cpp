// SHA-1 as FIPS 180-1 defines it: 80 rounds over 64-byte blocks, big-endian words, the
// message padded with 0x80, zero bytes up to 56 mod 64 and the 64-bit bit count.
#include "thumbprints/QrvSha1.h"

#include <cstring>

#include "thumbprints/ThumbprintEncoding.h"

namespace {

constexpr uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                       0xC3D2E1F0u};

inline uint32_t Rotl(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

inline uint32_t ReadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Wipes through a volatile pointer so the compiler keeps the stores.
void Wipe(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

}  // namespace

void QrvSha1::Init() {
  std::memcpy(state, kInitialState, sizeof state);
  countLow = 0;
  countHigh = 0;
  std::memset(block, 0, sizeof block);
  std::memset(digest, 0, sizeof digest);
}

// The message schedule is kept as a ring of 16 words (w[t] depends only on the 16 before
// it), and the four kinds of round run as four loops the compiler unrolls.
#define QRV_SHA1_ROUNDS(first, last, F, K)                                                 \
  _Pragma("GCC unroll 20")                                                                 \
  for (int t = first; t < last; ++t) {                                                     \
    if (t >= 16)                                                                           \
      w[t & 15] = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1); \
    const uint32_t temp = Rotl(a, 5) + (F) + e + (K) + w[t & 15];                          \
    e = d;                                                                                 \
    d = c;                                                                                 \
    c = Rotl(b, 30);                                                                       \
    b = a;                                                                                 \
    a = temp;                                                                              \
  }

void QrvSha1::Transform(const uint8_t data[64]) {
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = ReadBigEndian(data + 4 * t);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  QRV_SHA1_ROUNDS(0, 20, (b & c) | (~b & d), 0x5A827999u)
  QRV_SHA1_ROUNDS(20, 40, b ^ c ^ d, 0x6ED9EBA1u)
  QRV_SHA1_ROUNDS(40, 60, (b & c) | (b & d) | (c & d), 0x8F1BBCDCu)
  QRV_SHA1_ROUNDS(60, 80, b ^ c ^ d, 0xCA62C1D6u)
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

#undef QRV_SHA1_ROUNDS

void QrvSha1::Update(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return;
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  const uint32_t len = static_cast<uint32_t>(length);

  uint32_t used = (countLow >> 3) & 63;  // bytes already waiting in the block
  const uint32_t oldLow = countLow;
  countLow += len << 3;
  if (countLow < oldLow) ++countHigh;
  countHigh += len >> 29;

  uint32_t i = 0;
  if (used + len >= 64) {
    i = 64 - used;
    std::memcpy(block + used, data, i);
    Transform(block);
    for (; i + 63 < len; i += 64) Transform(data + i);
    used = 0;
  }
  std::memcpy(block + used, data + i, len - i);
}

void QrvSha1::Final(uint8_t* out) {
  uint8_t count[8];
  for (int i = 0; i < 4; ++i) {
    count[i] = static_cast<uint8_t>(countHigh >> (24 - 8 * i));
    count[4 + i] = static_cast<uint8_t>(countLow >> (24 - 8 * i));
  }
  static const uint8_t kPad[64] = {0x80};
  const uint32_t used = (countLow >> 3) & 63;
  const uint32_t padLength = used < 56 ? 56 - used : 120 - used;
  Update(kPad, static_cast<int32_t>(padLength));
  Update(count, 8);
  for (int i = 0; i < kSha1DigestSize; ++i)
    digest[i] = static_cast<uint8_t>(state[i >> 2] >> (24 - 8 * (i & 3)));
  Wipe(state, sizeof state);
  Wipe(block, sizeof block);
  countLow = 0;
  countHigh = 0;
  if (out != nullptr) std::memcpy(out, digest, kSha1DigestSize);
}

void QrvSha1::FinalHex(char out[kSha1HexSize]) {
  Final(nullptr);
  HexEncode(digest, kSha1DigestSize, out, kSha1HexSize);
}

void QrvSha1::FinalBase64(char out[kSha1Base64Size]) {
  Final(nullptr);
  Base64EncodeRaw(digest, kSha1DigestSize, true, out, kSha1Base64Size);
}
