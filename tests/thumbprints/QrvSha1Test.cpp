// The system's SHA-1 against OpenSSL on random inputs of many lengths, fed whole and in
// pieces, and the base64 digest texts of the thumbprint values.
#include "thumbprints/QrvSha1.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <openssl/sha.h>  // the comparison runs where libcrypto is
#endif

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "thumbprints/Sha1Blocks.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

// Each byte is the low 8 bits of one mt19937 output. The fixed seeds make a failing length
// repeatable.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> data(n);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

#ifndef _WIN32
// The reference digest comes from OpenSSL's one-shot SHA1. It is turned into text with the
// HexEncode under test, which writes the terminator that the std::string construction relies on.
std::string OpenSslHex(const std::vector<uint8_t>& data) {
  uint8_t digest[SHA_DIGEST_LENGTH];
  SHA1(data.data(), data.size(), digest);
  char hex[kSha1HexSize];
  HexEncode(digest, SHA_DIGEST_LENGTH, hex, sizeof hex);
  return hex;
}


TEST(QrvSha1, MatchesOpenSslWholeAndInPieces) {
  std::mt19937 rng(1234);
  // Every length around the block and padding boundaries, then larger ones.
  std::vector<size_t> lengths;
  // Lengths 0..200 cover 55 and 56, where the 8-byte length field stops fitting after the 0x80 pad
  // byte in the same 64-byte block. They also cover the block edges at 64, 128 and 192.
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {511u, 512u, 513u, 4095u, 4096u, 65537u, 1000003u}) lengths.push_back(n);
  for (size_t n : lengths) {
    const std::vector<uint8_t> data = RandomBytes(rng, n);
    const std::string expected = OpenSslHex(data);

    QrvSha1 whole;
    whole.Update(data.data(), static_cast<int32_t>(n));
    char hex[kSha1HexSize];
    whole.FinalHex(hex);
    ASSERT_EQ(expected, hex) << "whole, length " << n;

    QrvSha1 pieces;
    for (size_t at = 0; at < n;) {
      // Pieces of 1 to 97 bytes, cut short at the end, make block boundaries fall inside an Update
      // call at varying offsets.
      const size_t piece = std::min<size_t>(n - at, 1 + rng() % 97);
      pieces.Update(data.data() + at, static_cast<int32_t>(piece));
      at += piece;
    }
    pieces.FinalHex(hex);
    ASSERT_EQ(expected, hex) << "pieces, length " << n;
  }
}
#endif

// The SHA-instruction rounds give the portable rounds' chaining values, from the initial
// state and from random ones, over one block and over runs of blocks.
TEST(QrvSha1, ShaInstructionBlocksMatchThePortableBlocks) {
  // Sha1BlocksShaInstructions is called only after this check.
  if (!Sha1HasShaInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  std::mt19937 rng(99);
  for (size_t blocks : {1u, 2u, 3u, 17u, 1000u}) {
    const std::vector<uint8_t> data = RandomBytes(rng, 64 * blocks);
    for (int start = 0; start < 4; ++start) {
      // These are the standard SHA-1 initial values. Starts 1 to 3 overwrite them with random
      // words, so the fast rounds cannot rely on the initial state.
      uint32_t portable[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
      if (start > 0)
        for (uint32_t& word : portable) word = static_cast<uint32_t>(rng());
      uint32_t fast[5];
      // Both implementations start from identical chaining values.
      std::memcpy(fast, portable, sizeof fast);
      Sha1BlocksPortable(portable, data.data(), blocks);
      Sha1BlocksShaInstructions(fast, data.data(), blocks);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(portable[i], fast[i]) << blocks << " blocks, word " << i;
    }
  }
}

TEST(QrvSha1, FinalWipesTheContextAndKeepsTheDigest) {
  QrvSha1 context;
  context.Update("abc", 3);
  uint8_t digest[kSha1DigestSize];
  context.Final(digest);
  // Final keeps its digest in context.digest, while the counts, the state and the partial block
  // are all zeroed.
  EXPECT_EQ(0, std::memcmp(digest, context.digest, kSha1DigestSize));
  EXPECT_EQ(0u, context.countLow);
  EXPECT_EQ(0u, context.countHigh);
  for (uint32_t word : context.state) EXPECT_EQ(0u, word);
  for (uint8_t byte : context.block) EXPECT_EQ(0, byte);
}

TEST(QrvSha1, NullAndNegativeFeedsAddNothing) {
  QrvSha1 a, b;
  // A null pointer with a positive length, a negative length and a zero length are each ignored.
  // The result equals a fresh context's digest, the SHA-1 of empty input.
  a.Update(nullptr, 10);
  a.Update("xyz", -1);
  a.Update("xyz", 0);
  char ha[kSha1HexSize], hb[kSha1HexSize];
  a.FinalHex(ha);
  b.FinalHex(hb);
  EXPECT_STREQ(hb, ha);
  EXPECT_STREQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", ha);
}

TEST(ThumbprintDigest, KnownValuesHave27Characters) {
  // A 20-byte digest is 6 full base64 groups plus 2 bytes, which is 28 characters with one '='.
  // Dropping the pad leaves 27. A null pointer with length 5 hashes as empty input.
  EXPECT_STREQ("2jmj7l5rSw0yVb/vlWAYkK/YBwk", ThumbprintDigest("", 0).CStr());
  EXPECT_STREQ("qZk+NkcGgWq6PiVxeFDCbJzQ2J0", ThumbprintDigest("abc", 3).CStr());
  EXPECT_STREQ("2jmj7l5rSw0yVb/vlWAYkK/YBwk", ThumbprintDigest(nullptr, 5).CStr());
  std::mt19937 rng(7);
  for (int n = 1; n < 300; n += 7) {
    const std::vector<uint8_t> data = RandomBytes(rng, static_cast<size_t>(n));
    const QrvString value = ThumbprintDigest(reinterpret_cast<const char*>(data.data()), n);
    EXPECT_EQ(kThumbprintDigestLength, value.Length());
    EXPECT_EQ(-1, value.Find('='));
  }
}

TEST(ThumbprintDigest, PiecesGiveTheSameValue) {
  const char text[] = "The quick brown fox jumps over the lazy dog";
  QrvSha1 context;
  context.Update(text, 10);
  // 10 bytes, then the other 33 of the 43-character text, must give the one-shot value.
  context.Update(text + 10, static_cast<int32_t>(sizeof text - 1 - 10));
  EXPECT_STREQ(ThumbprintDigest(text, sizeof text - 1).CStr(),
               ThumbprintDigestFinal(context).CStr());
}

}  // namespace
