// SHA-1 as FIPS 180-1 defines it: 80 rounds over 64-byte blocks, big-endian words, the
// message padded with 0x80, zero bytes up to 56 mod 64 and the 64-bit bit count.
#include "thumbprints/QrvSha1.h"

#include <cstring>

#include "thumbprints/Sha1Blocks.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

// The five chaining values that every message starts from, as SHA-1 fixes them; Init copies them
// into state.
constexpr uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                       0xC3D2E1F0u};

// Wipes through a volatile pointer so the compiler keeps the stores.
void Wipe(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

}  // namespace

void QrvSha1::Init() {
  // Init also zeroes the block and the digest, so a context that is reused after Final holds
  // nothing from the earlier message.
  std::memcpy(state, kInitialState, sizeof state);
  countLow = 0;
  countHigh = 0;
  std::memset(block, 0, sizeof block);
  std::memset(digest, 0, sizeof digest);
}

void QrvSha1::Transform(const uint8_t* data, size_t blocks) {
  // Sha1HasShaInstructions keeps its answer in a static, so this branch costs a load on each call;
  // both paths give the same chaining values.
  if (Sha1HasShaInstructions())
    Sha1BlocksShaInstructions(state, data, blocks);
  else
    Sha1BlocksPortable(state, data, blocks);
}

void QrvSha1::Update(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return;
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  const uint32_t len = static_cast<uint32_t>(length);

  // The bit count modulo 512 gives the bytes already in the partial block: after 70 bytes,
  // countLow is 560, 560 >> 3 is 70, and 70 & 63 is 6.
  uint32_t used = (countLow >> 3) & 63;  // bytes already waiting in the block
  const uint32_t oldLow = countLow;
  countLow += len << 3;
  if (countLow < oldLow) ++countHigh;
  countHigh += len >> 29;

  uint32_t i = 0;
  // Example with used 6 and len 150: i becomes 58 and fills the block, then whole is 92 / 64 = 1
  // block taken straight from the input, i becomes 122, and the last 28 bytes go to block[0..28).
  if (used + len >= 64) {
    i = 64 - used;
    std::memcpy(block + used, data, i);
    Transform(block, 1);
    const uint32_t whole = (len - i) / 64;
    Transform(data + i, whole);
    i += whole * 64;
    used = 0;
  }
  // Reaching here without the branch means used + len < 64, so the copy fits in the block.
  std::memcpy(block + used, data + i, len - i);
}

void QrvSha1::Final(uint8_t* out) {
  uint8_t count[8];
  for (int i = 0; i < 4; ++i) {
    count[i] = static_cast<uint8_t>(countHigh >> (24 - 8 * i));
    count[4 + i] = static_cast<uint8_t>(countLow >> (24 - 8 * i));
  }
  static const uint8_t kPad[64] = {0x80};
  // used is read before padding, because Update advances the count. With used 10, 46 pad bytes
  // reach 56 and the 8 count bytes end the block. With used 60, 60 pad bytes reach 120 and the
  // count ends a second block.
  const uint32_t used = (countLow >> 3) & 63;
  const uint32_t padLength = used < 56 ? 56 - used : 120 - used;
  Update(kPad, static_cast<int32_t>(padLength));
  Update(count, 8);
  for (int i = 0; i < kSha1DigestSize; ++i)
    digest[i] = static_cast<uint8_t>(state[i >> 2] >> (24 - 8 * (i & 3)));
  // The digest has already been taken out of state, so wiping state and block loses nothing.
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
