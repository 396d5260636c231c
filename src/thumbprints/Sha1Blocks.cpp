// SHA-1 block compression: the portable rounds and the x86 SHA-instruction rounds.
#include "thumbprints/Sha1Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Selects the intrinsic path on x86 builds. Elsewhere, the functions at the end of the file stand
// in.
#define QRV_SHA1_X86 1
#endif

namespace {

// bits must be 1 to 31, because a shift by 32 is undefined. This file calls it only with 1, 5 and
// 30.
inline uint32_t Rotl(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

// SHA-1 message words are big-endian, so p[0] is the top byte whatever the host order.
inline uint32_t ReadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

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

// Each block gets its 16 words, 80 rounds on copies of the state, and then the round results added
// back into state. Zero blocks leave state unchanged.
void Sha1BlocksPortable(uint32_t state[5], const uint8_t* data, size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    uint32_t w[16];
    for (int t = 0; t < 16; ++t) w[t] = ReadBigEndian(data + 4 * t);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // Ring indexing: (t+13)&15, (t+8)&15, (t+2)&15 and t&15 hold w[t-3], w[t-8], w[t-14] and
    // w[t-16] before slot t&15 is overwritten. At t = 16 the new word is
    // Rotl(w[13]^w[8]^w[2]^w[0], 1). The four loops use choice, parity, majority and parity with
    // their constants.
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
}

#undef QRV_SHA1_ROUNDS

#ifdef QRV_SHA1_X86

// The static local is initialized once, and the language makes that initialization thread-safe.
// All three features are required, because the function below also uses byte shuffles and lane
// extraction.
bool Sha1HasShaInstructions() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
           __builtin_cpu_supports("ssse3");
  }();
  return has;
}

// One group of four rounds g (0..19). The message words of the group are m[g & 3]; the
// schedule for later groups is computed from them on the way (sha1msg1, the xor, sha1msg2),
// and the fifth state word alternates between e0 and e1.
#define QRV_SHA1_GROUP(g)                                                          \
  {                                                                                \
    __m128i& ecur = ((g) & 1) ? e1 : e0;                                           \
    __m128i& enext = ((g) & 1) ? e0 : e1;                                          \
    if ((g) == 0)                                                                  \
      ecur = _mm_add_epi32(ecur, m[0]);                                            \
    else                                                                           \
      ecur = _mm_sha1nexte_epu32(ecur, m[(g) & 3]);                                \
    enext = abcd;                                                                  \
    if ((g) >= 3 && (g) <= 18) m[((g) + 1) & 3] = _mm_sha1msg2_epu32(m[((g) + 1) & 3], m[(g) & 3]); \
    abcd = _mm_sha1rnds4_epu32(abcd, ecur, (g) / 5);                               \
    if ((g) >= 1 && (g) <= 16) m[((g) + 3) & 3] = _mm_sha1msg1_epu32(m[((g) + 3) & 3], m[(g) & 3]); \
    if ((g) >= 2 && (g) <= 17) m[((g) + 2) & 3] = _mm_xor_si128(m[((g) + 2) & 3], m[(g) & 3]); \
  }

// The target attribute lets the compiler emit these instructions in this function alone, so the
// rest of the build still runs on processors without them. Callers must gate on
// Sha1HasShaInstructions.
__attribute__((target("sha,sse4.1,ssse3")))
void Sha1BlocksShaInstructions(uint32_t state[5], const uint8_t* data, size_t blocks) {
  // Reverses all 16 bytes of a load. Each word becomes big-endian, and message word 0 moves to the
  // top lane, where the round instructions expect the first word.
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  // e lives in the top lane with the other lanes zero; sha1nexte reads and adds only that lane.
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i e1;
  for (; blocks > 0; --blocks, data += 64) {
    // Kept for the feed-forward after the 80 rounds.
    const __m128i abcdSaved = abcd, e0Saved = e0;
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
    // 20 groups of 4 rounds make the 80 rounds. The selector g / 5 picks the function and
    // constant: groups 0-4 use 0, groups 5-9 use 1, and so on.
    QRV_SHA1_GROUP(0) QRV_SHA1_GROUP(1) QRV_SHA1_GROUP(2) QRV_SHA1_GROUP(3)
    QRV_SHA1_GROUP(4) QRV_SHA1_GROUP(5) QRV_SHA1_GROUP(6) QRV_SHA1_GROUP(7)
    QRV_SHA1_GROUP(8) QRV_SHA1_GROUP(9) QRV_SHA1_GROUP(10) QRV_SHA1_GROUP(11)
    QRV_SHA1_GROUP(12) QRV_SHA1_GROUP(13) QRV_SHA1_GROUP(14) QRV_SHA1_GROUP(15)
    QRV_SHA1_GROUP(16) QRV_SHA1_GROUP(17) QRV_SHA1_GROUP(18) QRV_SHA1_GROUP(19)
    e0 = _mm_sha1nexte_epu32(e0, e0Saved);
    // sha1nexte on the line above turns the a held before the last group into the final e and adds
    // the saved e. This line adds the saved a to d lanes.
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  // The top lane of e0 holds e.
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef QRV_SHA1_GROUP

#else

// Without x86 intrinsics the instruction path is never chosen.
bool Sha1HasShaInstructions() { return false; }

// Keeps the symbol for callers and gives the same result through the portable rounds.
void Sha1BlocksShaInstructions(uint32_t state[5], const uint8_t* data, size_t blocks) {
  Sha1BlocksPortable(state, data, blocks);
}

#endif
