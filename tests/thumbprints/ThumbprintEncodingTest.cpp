/*
 * These tests cover the text encodings used for thumbprint values. They check base64 with and
 * without a newline after each 76-character line, and the raw form that writes into a caller
 * buffer and returns the length or -1. They also check dotted-quad IPv4 parsing into a 32-bit
 * value and into base64 of its four bytes, a hex codec, and ObscureValue, which combines a value
 * with the key table and base64-encodes the result. Every failing call checked here leaves its
 * output exactly as it was.
 */
#include "thumbprints/ThumbprintEncoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/QrvHashTable.h"

namespace {

// The output starts as "unchanged", so a success must replace it and not append to it.
std::string Encode(const std::string& bytes, bool noLineBreaks) {
  QrvString out("unchanged");
  EXPECT_TRUE(Base64Encode(bytes.data(), static_cast<int32_t>(bytes.size()), noLineBreaks, out));
  return std::string(out.CStr(), static_cast<size_t>(out.Length()));
}

// None of these inputs reaches 57 bytes, so both line-break modes must give the same text.
TEST(Base64Encode, FillAndRfc4648Vectors) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},    {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, Encode(c.in, false)) << c.in;
    EXPECT_EQ(c.out, Encode(c.in, true)) << c.in;
  }
  // A single 0xFF byte gives "/w==", which checks that the high byte is read unsigned and that '/'
  // sits at index 63.
  EXPECT_EQ("/w==", Encode(std::string(1, '\xff'), true));
}

TEST(Base64Encode, LineBreakAfterEveryNineteenthGroup) {
  // 57 bytes are 19 groups of 3 bytes, giving 76 characters. A newline ends the line, for 77 in
  // all.
  const std::string b57(57, 'x');
  std::string text = Encode(b57, false);
  ASSERT_EQ(77u, text.size());
  EXPECT_EQ('\n', text.back());
  EXPECT_EQ(76u, text.find('\n'));

  // 58 bytes give 76 characters, a newline, and a final padded group of 4, for 81 in all. The last
  // partial line gets no newline.
  text = Encode(std::string(58, 'x'), false);
  ASSERT_EQ(81u, text.size());
  EXPECT_EQ(76u, text.find('\n'));
  EXPECT_EQ("==", text.substr(79));
  EXPECT_EQ(std::string::npos, text.find('\n', 77));

  // 114 bytes are 2 × 57, so the result is 2 × 77 = 154 characters.
  text = Encode(std::string(114, 'x'), false);  // two full lines, both ended
  EXPECT_EQ(154u, text.size());
  EXPECT_EQ('\n', text.back());

  EXPECT_EQ(std::string::npos, Encode(std::string(500, 'x'), true).find('\n'));
  // Base64EncodedLength must predict the exact size, newlines included.
  EXPECT_EQ(Base64EncodedLength(500, false), static_cast<int32_t>(Encode(std::string(500, 'x'), false).size()));
}

TEST(Base64EncodeRaw, RefusesSmallBuffersAndBadArguments) {
  char out[5];
  EXPECT_EQ(-1, Base64EncodeRaw("abcd", 4, true, out, sizeof out));  // needs 9 bytes
  // Three bytes give 4 characters plus a terminator, which fits 5 exactly. The return value counts
  // only the characters.
  EXPECT_EQ(4, Base64EncodeRaw("abc", 3, true, out, sizeof out));
  EXPECT_STREQ("YWJj", out);
  EXPECT_EQ(-1, Base64EncodeRaw(nullptr, 3, true, out, sizeof out));
  EXPECT_EQ(-1, Base64EncodeRaw("abc", -1, true, out, sizeof out));
  QrvString s("keep");
  // The QrvString wrapper also leaves its output untouched on bad arguments.
  EXPECT_FALSE(Base64Encode("abc", -1, true, s));
  EXPECT_STREQ("keep", s.CStr());
}

TEST(EncodeIpv4, Cases) {
  const struct {
    const char* text;
    const char* value;  // null: fails
  } cases[] = {
      {"11.22.33.44", "CxYhLA=="}, {"0.0.0.0", "AAAAAA=="}, {"255.255.255.255", "/////w=="},
      {"001.002.003.004", "AQIDBA=="}, {"1.2.3.4", "AQIDBA=="},
      {"256.1.1.1", nullptr}, {"1..2.3", nullptr}, {"1.2.3", nullptr}, {"a.b.c.d", nullptr},
      {"1.2.3.4 ", nullptr}, {".1.2.3", nullptr}, {"1.2.3.4.", nullptr}, {"1.2.3.4.5", nullptr},
      {"1.1.1.999999999", nullptr}, {"0000000000.1.1.1", nullptr}, {"", nullptr},
      {"1.2.3.-4", nullptr}, {"1.2.3.+4", nullptr},
  };
  for (const auto& c : cases) {
    QrvString out("unchanged");
    const bool ok = EncodeIpv4(c.text, out);
    if (c.value == nullptr) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_STREQ("unchanged", out.CStr()) << c.text;
      // IsDottedQuad rejects exactly the texts that EncodeIpv4 rejects here.
      EXPECT_FALSE(IsDottedQuad(c.text)) << c.text;
    } else {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_STREQ(c.value, out.CStr()) << c.text;
    }
  }
  QrvString out;
  EXPECT_FALSE(EncodeIpv4(nullptr, out));
}

TEST(ParseDottedQuad, ValueAndUntouchedOnFailure) {
  uint32_t value = 77;
  EXPECT_TRUE(ParseDottedQuad("192.168.1.2", &value));
  EXPECT_EQ(0xC0A80102u, value);
  value = 77;
  EXPECT_FALSE(ParseDottedQuad("192.168.1.256", &value));
  EXPECT_EQ(77u, value);
}

TEST(HexCodec, EncodeDecodeAndMalformedPairs) {
  const uint8_t bytes[] = {0x00, 0x7f, 0xab, 0xff};
  char hex[9];
  // 4 bytes need 8 digits plus a terminator, which is 9. A zero-length input is refused.
  ASSERT_TRUE(HexEncode(bytes, 4, hex, sizeof hex));
  EXPECT_STREQ("007fabff", hex);
  EXPECT_FALSE(HexEncode(bytes, 4, hex, 8));  // no room for the terminator
  EXPECT_FALSE(HexEncode(bytes, 0, hex, sizeof hex));
  EXPECT_FALSE(HexEncode(nullptr, 4, hex, sizeof hex));

  uint8_t out[4] = {9, 9, 9, 9};
  // Decoding accepts both cases of hex digit.
  ASSERT_TRUE(HexDecode("007FabfF", out, 8, sizeof out));
  EXPECT_EQ(0, std::memcmp(out, bytes, 4));
  // A pair with a non-hex character does not fail the decode: "1g" gives 1 and "g1" gives 0.
  ASSERT_TRUE(HexDecode("1gg1", out, 4, sizeof out));
  EXPECT_EQ(1, out[0]);
  EXPECT_EQ(0, out[1]);
  EXPECT_FALSE(HexDecode("abc", out, 3, sizeof out));       // odd length
  EXPECT_FALSE(HexDecode("", out, 0, sizeof out));
  EXPECT_FALSE(HexDecode("aabbccddee", out, 10, sizeof out));  // five bytes into four
  EXPECT_FALSE(HexDecode(nullptr, out, 2, sizeof out));
}

TEST(ObscureValue, LengthsAndKeyTable) {
  QrvString out;
  ASSERT_TRUE(ObscureValue(QrvString("a"), out));
  EXPECT_EQ(4, out.Length());
  EXPECT_TRUE(out.EndsWith("=="));
  // The output length follows base64 of the input length: 1 byte gives 4 characters with "==", and
  // 3 bytes give 4 characters with no pad.
  ASSERT_TRUE(ObscureValue(QrvString("abc"), out));
  EXPECT_EQ(4, out.Length());
  EXPECT_EQ(-1, out.Find('='));
  ASSERT_TRUE(ObscureValue(QrvString(""), out));
  EXPECT_TRUE(out.IsEmpty());

  // The value is the key table combined with the text: obscuring zero bytes shows the key.
  const std::string zeros(kObscureMaxInput, '\0');
  // The length constructor is needed because the zero bytes would end a C string at once.
  ASSERT_TRUE(ObscureValue(QrvString(zeros.data(), kObscureMaxInput), out));
  QrvString key;
  ASSERT_TRUE(Base64Encode(QrvXorKeyTable(), kXorKeyTableSize, true, key));
  EXPECT_TRUE(out.Equals(key));

  const std::string tooLong(kObscureMaxInput + 1, 'x');
  out = "unchanged";
  // An input one byte over kObscureMaxInput is refused, and the output keeps its old value.
  EXPECT_FALSE(ObscureValue(QrvString(tooLong.c_str()), out));
  EXPECT_STREQ("unchanged", out.CStr());
}

}  // namespace
