// Compressed RTF: known streams from the format's description, round trips, and damage.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/CompressedRtf.h"

namespace {

// Turns pairs of hex digits into bytes, skipping spaces between pairs; a trailing odd digit is
// dropped.
std::string FromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    while (*p == ' ') ++p;
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return out;
}

CompressedRtf::Status Inflate(const std::string& in, std::string* out) {
  return CompressedRtf::Decompress(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
}

// The two worked examples of the published format description.
TEST(CompressedRtf, DecompressesThePublishedExamples) {
  std::string out;
  std::string simple = FromHex(
      "2d0000002b0000004c5a4675f1c5c7a703000a007263706731323542320af32068656c090020627705b06c647d0a800fa0");
  ASSERT_EQ(Inflate(simple, &out), CompressedRtf::Status::kOk);
  EXPECT_EQ(out, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");

  std::string crossing = FromHex(
      "1a0000001c0000004c5a4675e2d44b51410004205758595a0d6e7d010eb0");
  ASSERT_EQ(Inflate(crossing, &out), CompressedRtf::Status::kOk);
  EXPECT_EQ(out, "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");
}

// Compress with false writes the stored, uncompressed form. Cutting 3 bytes from its end must then
// be reported as truncated, not returned as a shorter text.
TEST(CompressedRtf, UncompressedForm) {
  std::string mela = CompressedRtf::Compress("{\\rtf1 plain}", false);
  std::string out;
  ASSERT_EQ(Inflate(mela, &out), CompressedRtf::Status::kOk);
  EXPECT_EQ(out, "{\\rtf1 plain}");
  mela.resize(mela.size() - 3);
  EXPECT_EQ(Inflate(mela, &out), CompressedRtf::Status::kTruncated);
}

TEST(CompressedRtf, RoundTrips) {
  std::mt19937 rng(7);
  std::vector<std::string> texts = {"", "a", "{\\rtf1\\ansi\\mac\\deff0\\deftab720", std::string(5000, 'z')};
  std::string noisy;
  // Seed 7 makes the data the same on every run. The 12-character alphabet gives repeats for the
  // compressor to find, while the random binary text has few.
  for (int i = 0; i < 20000; ++i) noisy.push_back(static_cast<char>("{}\\abcrtf \r\n"[rng() % 12]));
  texts.push_back(noisy);
  std::string binary;
  for (int i = 0; i < 9000; ++i) binary.push_back(static_cast<char>(rng()));
  texts.push_back(binary);
  for (const std::string& text : texts) {
    std::string packed = CompressedRtf::Compress(text);
    std::string out;
    ASSERT_EQ(Inflate(packed, &out), CompressedRtf::Status::kOk) << text.size();
    EXPECT_EQ(out, text);
  }
  // Round trips alone would pass without any compression, so this checks that 5000 equal bytes
  // actually shrink below 800.
  EXPECT_LT(CompressedRtf::Compress(std::string(5000, 'z')).size(), 800u);
}

TEST(CompressedRtf, DamagedStreamsAreErrors) {
  std::string good = CompressedRtf::Compress("{\\rtf1\\ansi hello hello hello world}");
  std::string out;
  ASSERT_EQ(Inflate(good, &out), CompressedRtf::Status::kOk);

  std::string badCrc = good;
  // Byte 20 lies past the 16-byte header, so the body no longer matches the stored CRC; on this
  // failure the output is left empty.
  badCrc[20] ^= 0x40;
  EXPECT_EQ(Inflate(badCrc, &out), CompressedRtf::Status::kBadCrc);
  EXPECT_TRUE(out.empty());

  // The cuts fall inside the header (0, 5, 15), exactly at its end (16), and one byte short of the
  // whole stream.
  for (size_t cut : {0ul, 5ul, 15ul, 16ul, good.size() - 1})
    EXPECT_EQ(Inflate(good.substr(0, cut), &out), CompressedRtf::Status::kTruncated) << cut;

  std::string badMagic = good;
  // Offset 8 starts the magic "LZFu", as the header built by hand below shows.
  badMagic[8] = 'X';
  EXPECT_EQ(Inflate(badMagic, &out), CompressedRtf::Status::kBadHeader);

  std::string tinySize = good;
  // Sets the leading size field to 3, which is less than the rest of the header.
  tinySize[0] = 3, tinySize[1] = tinySize[2] = tinySize[3] = 0;
  EXPECT_EQ(Inflate(tinySize, &out), CompressedRtf::Status::kBadHeader);

  std::string hugeRaw = good;
  // Sets the top byte of the little-endian raw size at offsets 4 to 7, which declares at least
  // 0x7F000000 bytes.
  hugeRaw[7] = 0x7F;
  EXPECT_EQ(Inflate(hugeRaw, &out), CompressedRtf::Status::kTooLarge);

  // A reference whose second byte is missing, with a CRC that matches the damaged body.
  const std::string body("\x01\x80", 2);
  uint32_t crc = CompressedRtf::Crc(0, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  // The size field 14 counts the raw size, magic and CRC (4 + 4 + 4 bytes) plus the 2-byte body;
  // the raw size is 16. Because the CRC matches, the damage is found only while decoding.
  std::string half = std::string("\x0E\x00\x00\x00\x10\x00\x00\x00LZFu", 12);
  for (int i = 0; i < 4; ++i) half.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  half += body;
  EXPECT_EQ(Inflate(half, &out), CompressedRtf::Status::kTruncated);
}

TEST(CompressedRtf, OutputIsCutAtTheDeclaredRawSize) {
  std::string packed = CompressedRtf::Compress(std::string(300, 'q'));
  // Lowers the declared raw size to 10 while the stream still encodes 300 bytes, so the decoder
  // must stop after 10.
  packed[4] = 10, packed[5] = packed[6] = packed[7] = 0;
  std::string out;
  ASSERT_EQ(Inflate(packed, &out), CompressedRtf::Status::kOk);
  EXPECT_EQ(out, std::string(10, 'q'));
}

TEST(CompressedRtf, WrapStream) {
  auto in = NewMemoryStream(CompressedRtf::Compress("{\\rtf1 wrapped}"));
  std::unique_ptr<IStream> out;
  // A valid stream wraps into one that reads back the text. A 5-byte input fails as corrupt and
  // leaves out empty, and a null input is a parameter error.
  ASSERT_EQ(WrapCompressedRTFStream(in.get(), 0, &out), S_OK);
  char buf[64] = {};
  uint32_t got = 0;
  ASSERT_EQ(out->Read(buf, sizeof buf, &got), S_OK);
  EXPECT_EQ(std::string(buf, got), "{\\rtf1 wrapped}");

  auto bad = NewMemoryStream("short");
  EXPECT_EQ(WrapCompressedRTFStream(bad.get(), 0, &out), MAPI_E_CORRUPT_DATA);
  EXPECT_FALSE(out);
  EXPECT_EQ(WrapCompressedRTFStream(nullptr, 0, &out), MAPI_E_INVALID_PARAMETER);
}

}  // namespace
