#include "analyzers/UrlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "analyzers/BoundedCopy.h"

namespace {

TEST(FindUrlStart, SchemesAndBareHosts) {
  const struct {
    const char* word;
    bool allowBare;
    int expected;
  } cases[] = {
      {"http://http://x.com", false, 14},
      {"HTTP://HTTP://x.com", true, 14},
      {"http://example.com", false, 7},
      {"http:\\\\example.com", false, 7},
      {"http:/\\example.com", false, 7},
      {"http:\\/example.com", false, 7},
      {"http:/example.com", false, 6},
      {"http:\\example.com", false, 6},
      {"https://example.com", false, 8},
      {"HTTPS:\\\\EXAMPLE.COM", false, 8},
      {"https:/example.com", false, 7},
      {"https:\\example.com", false, 7},
      {"https:/\\example.com", false, 7},
      {"https:\\/example.com", false, 7},
      {"hTTp:/", false, 6},
      {"http://HTTP:/x", false, 7},
      {"http://http://", false, 14},
      {"http:\\\\http://x", false, 7},  // two backslashes: no second scheme
      {"http", false, -1},
      {"http:", false, -1},
      {"https:", false, -1},
      {"http:x", false, -1},
      {"httpx://x", false, -1},
      {"httpss://x", false, -1},
      {"ftp://example.com", true, -1},
      {"www.x", true, 4},
      {"WWW.x", true, 4},
      {"www.x", false, -1},
      {"a.com", true, 0},
      {"a.COM/path", true, 0},
      {"b.net", true, 0},
      {"c.biz", true, 0},
      {"a.info", true, 0},
      {".info", true, -1},
      {"abcd", true, -1},
      {"abcde", true, -1},
      {"a.org", true, -1},
      {"10.1.2.3", true, 0},
      {"10.1.2.3:80", true, 0},
      {"10.1.2.3/x", true, 0},
      {"10.1.2", true, -1},
      {"10.1.2.3.4", true, -1},
      {"10..1.2.3", true, -1},
      {"10.1.2.3x", true, -1},
      {"", true, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, FindUrlStart(c.word, c.allowBare)) << c.word << " bare=" << c.allowBare;
  EXPECT_EQ(-1, FindUrlStart(nullptr, true));
}

TEST(FindUrlStart, HundredHostBytesAreNeverABareHost) {
  std::string word(95, 'a');
  word += ".com";  // 99 bytes
  EXPECT_EQ(0, FindUrlStart(word.c_str(), true));
  word.insert(0, "a");  // 100 bytes
  EXPECT_EQ(-1, FindUrlStart(word.c_str(), true));
  const std::string digits = std::string(97, '1') + ".1.1.1";
  EXPECT_EQ(-1, FindUrlStart(digits.c_str(), true));
}

struct DecodeCase {
  const char* src;
  bool decodeAt;
  bool dropSpaces;
  const char* out;
  bool decoded;
};

std::string Decode(const std::string& src, bool decodeAt, bool dropSpaces, bool* decoded,
                   int dstSize = 256) {
  std::string dst(static_cast<size_t>(dstSize), '\x7f');
  *decoded = DecodeUrlText(src.data(), static_cast<int32_t>(src.size()), dst.data(), dstSize,
                           decodeAt, dropSpaces);
  return dst.c_str();
}

TEST(DecodeUrlText, EscapesReferencesAndMarkers) {
  const DecodeCase cases[] = {
      {"a%41b", false, false, "aAb", true},
      {"x%40y", false, false, "x%40y", true},
      {"x%40y", true, false, "x@y", true},
      {"&#65;", false, false, "A", true},
      {"&#065;", false, false, "A", true},
      {"x&#6;", false, false, "x~", true},  // a control byte is not a URL byte
      {"&#0065;", false, false, "&#0065;", false},
      {"a&#64;b", false, false, "a&#64;b", true},  // the '&' kept, decoding goes on at '#'
      {"a&#64;b", true, false, "a@b", true},
      {"&#65", false, false, "&#65", false},  // no ';' inside the text
      {"pay$now", false, false, "pay!now", false},
      {"pay$xy", false, false, "pay!xy", false},
      {"pay$x", false, false, "pay$x", false},
      {"pay$", false, false, "pay$", false},  // fewer than two bytes after the '$'
      {"a%zzb", false, false, "a!zzb", false},
      {"a%4", false, false, "a~4", false},  // a '%' with fewer than two bytes after it
      {"a<b>", false, false, "a~b~", false},
      {"a b", false, false, "a b", false},
      {"a b%20c", false, true, "abc", true},
      {"a%20b", false, false, "a b", true},
      {"%25", false, false, "~", true},    // a decoded '%' without hex digits after it
      {"%2541", false, false, "%41", true},
      {"", false, false, "", false},
  };
  for (const DecodeCase& c : cases) {
    bool decoded = false;
    EXPECT_EQ(c.out, Decode(c.src, c.decodeAt, c.dropSpaces, &decoded)) << c.src;
    EXPECT_EQ(c.decoded, decoded) << c.src;
  }
}

// Plain bytes are copied several at a time: an escape, a marked byte or a blank at every
// offset of a run, and buffer limits inside a run, come out as one by one. The length
// written is the terminated result's.
TEST(DecodeUrlText, PlainRunsAroundEveryOffset) {
  const std::string plain = "abcdefghijk";
  const struct {
    const char* inserted;
    const char* out;
  } pieces[] = {{"%41", "A"}, {"<", "~"}, {" ", " "}, {"$xy", "!xy"}, {"&#66;", "B"}};
  for (const auto& piece : pieces)
    for (size_t at = 0; at <= plain.size(); ++at) {
      const std::string src = plain.substr(0, at) + piece.inserted + plain.substr(at);
      const std::string expected = plain.substr(0, at) + piece.out + plain.substr(at);
      char dst[64];
      int32_t written = -1;
      DecodeUrlText(src.data(), static_cast<int32_t>(src.size()), dst, sizeof dst, false, false, &written);
      EXPECT_EQ(expected, dst) << src;
      EXPECT_EQ(static_cast<int32_t>(expected.size()), written) << src;
    }
  bool decoded = false;
  for (int size = 1; size <= 12; ++size)
    EXPECT_EQ(plain.substr(0, static_cast<size_t>(size - 1)), Decode(plain, false, false, &decoded, size));
}

TEST(DecodeUrlText, NeverWritesPastItsBuffer) {
  bool decoded = false;
  // A buffer as long as the source: one byte less is read, the terminator fits.
  EXPECT_EQ("abc", Decode("abcd", false, false, &decoded, 4));
  EXPECT_EQ("ab", Decode("abcd", false, false, &decoded, 3));
  EXPECT_EQ("", Decode("abcd", false, false, &decoded, 1));
  // An escape cut by the limit is not decoded.
  EXPECT_EQ("a~4", Decode("a%41", false, false, &decoded, 4));
  EXPECT_FALSE(decoded);
  char untouched = 'z';
  EXPECT_FALSE(DecodeUrlText("abc", 3, &untouched, 0, false, false));
  EXPECT_EQ('z', untouched);
  char out[4];
  EXPECT_FALSE(DecodeUrlText(nullptr, 3, out, sizeof out, false, false));
  EXPECT_STREQ("", out);
}

TEST(HexDigitValue, DigitsAndWarning) {
  EXPECT_EQ(0, HexDigitValue('0'));
  EXPECT_EQ(9, HexDigitValue('9'));
  EXPECT_EQ(10, HexDigitValue('a'));
  EXPECT_EQ(15, HexDigitValue('F'));
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, HexDigitValue('g'));
  EXPECT_EQ("warning in hexvalue\n", testing::internal::GetCapturedStdout());
}

TEST(LooksLikeHttpUrl, Cases) {
  EXPECT_TRUE(LooksLikeHttpUrl(QrvString("http://x")));
  EXPECT_TRUE(LooksLikeHttpUrl(QrvString("https://x")));
  EXPECT_TRUE(LooksLikeHttpUrl(QrvString("xhttp://x")));
  EXPECT_FALSE(LooksLikeHttpUrl(QrvString("\"http://x")));  // first byte not a letter or digit
  EXPECT_FALSE(LooksLikeHttpUrl(QrvString("HTTP://x")));
  EXPECT_FALSE(LooksLikeHttpUrl(QrvString("xxhttp://x")));
  EXPECT_FALSE(LooksLikeHttpUrl(QrvString("")));
}

TEST(BoundedCopy, StrlcpyAndStrlcatSemantics) {
  char buf[8] = "zzzzzzz";
  EXPECT_EQ(3u, BoundedCopy(buf, "abc", sizeof buf));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(10u, BoundedCopy(buf, "0123456789", sizeof buf));
  EXPECT_STREQ("0123456", buf);
  buf[0] = 'q';
  EXPECT_EQ(3u, BoundedCopy(buf, "abc", 0));
  EXPECT_EQ('q', buf[0]);

  char cat[8] = "ab";
  EXPECT_EQ(5u, BoundedAppend(cat, "cde", sizeof cat));
  EXPECT_STREQ("abcde", cat);
  EXPECT_EQ(9u, BoundedAppend(cat, "fghi", sizeof cat));
  EXPECT_STREQ("abcdefg", cat);
  // No terminator within size: nothing is appended and size + strlen(src) comes back.
  char full[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(6u, BoundedAppend(full, "ab", sizeof full));
  EXPECT_EQ('z', full[3]);
  EXPECT_EQ(2u, BoundedAppend(cat, "ab", 0));

  // The byte-range form reads only the bytes it is given: no terminator needed, a zero
  // byte is copied like any other, and the cut still leaves a terminator.
  const char bytes[] = {'h', 'o', 's', 't', 'X'};
  EXPECT_EQ(4u, BoundedCopy(buf, std::string_view(bytes, 4), sizeof buf));
  EXPECT_STREQ("host", buf);
  EXPECT_EQ(3u, BoundedCopy(buf, std::string_view("a\0b", 3), sizeof buf));
  EXPECT_EQ(0, std::memcmp(buf, "a\0b\0", 4));
  EXPECT_EQ(12u, BoundedCopy(buf, std::string_view("0123456789ab"), sizeof buf));
  EXPECT_STREQ("0123456", buf);
  EXPECT_EQ(0u, BoundedCopy(buf, std::string_view(), sizeof buf));
  EXPECT_STREQ("", buf);
}

}  // namespace
