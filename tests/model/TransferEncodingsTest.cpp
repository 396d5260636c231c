#include "model/TransferEncodings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Encode64(const std::string& in, bool noBreaks = false) {
  QrvString out;
  EXPECT_TRUE(Utils::base64Encode(in.data(), static_cast<int32_t>(in.size()), &out, noBreaks));
  return std::string(out.CStr(), out.Length());
}

std::string Decode64(const std::string& in) {
  QrvString out;
  EXPECT_TRUE(Utils::base64Decode(in.data(), static_cast<int32_t>(in.size()), &out));
  return std::string(out.CStr(), out.Length());
}

std::string Qp(const std::string& in) {
  QrvString out;
  EXPECT_TRUE(Utils::quotedPrintableEncode(in.data(), static_cast<int32_t>(in.size()), &out));
  return std::string(out.CStr(), out.Length());
}

TEST(Base64Decode, GroupsFillAndJunk) {
  struct Case { const char* in; std::string out; } cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QU", ""},                  // incomplete final group yields nothing
      {"QUJDRA", "ABC"},           // the incomplete tail after a full group is dropped
      {"Q U\r\nJ\tD", "ABC"},      // white space and line breaks ignored
      {"Q!U*J-D", "ABC"},          // so is any byte outside the alphabet
      {"QQ==QUJD", "A"},           // '=' in the third place ends decoding
      {"QUI=QUJD", "AB"},          // '=' in the fourth place ends decoding
      {"QUJDQUI=QUJD", "ABCAB"},   // ... also after whole groups
      {"=QUJ", "\x01\x05\x09"},      // '=' first carries no bits: read as 0
      {"QUJ\xff" "D", "ABC"},       // a high byte inside a group is ignored
      {"", ""},
      {"AAAA", std::string(3, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode64(c.in), c.out) << c.in;
}

// Every alphabet character in every place of a group carries its six bits to the right
// place of the three bytes, in a run of whole groups and in a group after a line break.
TEST(Base64Decode, EveryCharacterInEveryPlace) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int place = 0; place < 4; ++place) {
    for (uint32_t v = 0; v < 64; ++v) {
      std::string group = "AAAA";
      group[place] = kAlphabet[v];
      const uint32_t bits = v << (18 - 6 * place);
      const std::string bytes = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                                 static_cast<char>(bits)};
      EXPECT_EQ(Decode64("AAAA" + group + "AAAA"), std::string(3, '\0') + bytes + std::string(3, '\0'))
          << group;
      EXPECT_EQ(Decode64("AAAA\r\n" + group), std::string(3, '\0') + bytes) << group;
    }
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (size_t offset = 0; offset < 3; ++offset)
    EXPECT_EQ(Decode64(Encode64(all.substr(offset))), all.substr(offset));
}

TEST(Base64Decode, BlockFormHasRoomAndTerminator) {
  char* block = nullptr;
  int32_t n = -1;
  ASSERT_TRUE(Utils::base64Decode("QUJDRA==", 8, &block, &n));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(block, "ABCD");
  std::free(block);
  EXPECT_FALSE(Utils::base64Decode(nullptr, 4, &block, &n));
  EXPECT_EQ(block, nullptr);
  EXPECT_FALSE(Utils::base64Decode("QUJD", -1, &block, &n));
}

TEST(Base64Encode, LineBreaksAfterNineteenGroups) {
  EXPECT_EQ(Encode64("ABC"), "QUJD");
  EXPECT_EQ(Encode64("AB"), "QUI=");
  EXPECT_EQ(Encode64("A"), "QQ==");
  EXPECT_EQ(Encode64(""), "");

  std::string s57(57, 'x'), s58(58, 'x');
  std::string e57 = Encode64(s57);
  ASSERT_EQ(e57.size(), 77u);
  EXPECT_EQ(e57.back(), '\n');  // also after the last complete group
  std::string e58 = Encode64(s58);
  ASSERT_EQ(e58.size(), 81u);
  EXPECT_EQ(e58[76], '\n');
  EXPECT_EQ(e58.substr(77, 4), "eA==");
  EXPECT_EQ(Encode64(s58, true).find('\n'), std::string::npos);
  EXPECT_EQ(Encode64(s58, true).size(), 80u);
}

TEST(Base64, RoundTripOfEveryByteWithAndWithoutBreaks) {
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (size_t n : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 114u, 768u}) {
    std::string in = all.substr(0, n);
    EXPECT_EQ(Decode64(Encode64(in)), in) << n;
    EXPECT_EQ(Decode64(Encode64(in, true)), in) << n;
  }
}

// Mail bodies: CRLF after every 76 characters, and stray bytes anywhere in a line. Each
// stray byte moves the group boundary, so every offset of it is tried.
TEST(Base64, LineBreaksAndStrayBytesAtEveryOffset) {
  std::string raw;
  for (int i = 0; i < 600; ++i) raw.push_back(static_cast<char>(i * 37));
  std::string lf = Encode64(raw), crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(Decode64(crlf), raw);
  for (size_t at = 0; at < 90; ++at) {
    std::string dirty = crlf;
    dirty.insert(at, "\t*\x80");
    dirty.insert(at + 200, " ");
    EXPECT_EQ(Decode64(dirty), raw) << at;
  }
}

TEST(QuotedPrintableEncode, ByteClasses) {
  EXPECT_EQ(Qp("\x41\x3D\x40\xC3\xA9"), "A=3D=40=C3=A9");
  EXPECT_EQ(Qp("a`b\x7F"), "a=60b=7F");
  EXPECT_EQ(Qp(std::string("\x00\x08\x0B\x0C\x0E\x1F", 6)), "=00=08=0B=0C=0E=1F");
  EXPECT_EQ(Qp("tab\there \r\nline  \n"), "tab\there \r\nline  \n");  // blanks kept as they are
  EXPECT_EQ(Qp("~!?"), "~!?");
}

TEST(QuotedPrintableEncode, SoftBreaks) {
  // 76 plain characters: a soft break right after the 76th.
  EXPECT_EQ(Qp(std::string(76, 'a') + "b"), std::string(76, 'a') + "=\r\nb");
  // 75 plain characters then an encoded byte: the line is past 74, so it breaks first.
  EXPECT_EQ(Qp(std::string(75, 'a') + "="), std::string(75, 'a') + "=\r\n=3D");
  // 74 then an encoded byte: no break before (74 is not more than 74); the line reaches 77,
  // never exactly 76, so it runs on until the next encoded byte.
  std::string in = std::string(74, 'a') + "=" + std::string(5, 'b') + "@";
  EXPECT_EQ(Qp(in), std::string(74, 'a') + "=3D" + std::string(5, 'b') + "=\r\n=40");
  // A line break resets the count.
  EXPECT_EQ(Qp(std::string(70, 'a') + "\n" + std::string(70, 'b')),
            std::string(70, 'a') + "\n" + std::string(70, 'b'));
  // Exactly 76 at the very end still gets the soft break.
  EXPECT_EQ(Qp(std::string(76, 'a')), std::string(76, 'a') + "=\r\n");
}

TEST(UrlEncode, ReservedBytesAndBlanks) {
  QrvString* s = Utils::urlEncode("a b&c", nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->CStr(), "a+b%26c");
  delete s;

  QrvString out("x=");
  Utils::urlEncode("&?<>+\"/\\%$,:;=@#[]^{}~|()`", &out);  // appends
  EXPECT_STREQ(out.CStr(),
               "x=%26%3F%3C%3E%2B%22%2F%5C%25%24%2C%3A%3B%3D%40%23%5B%5D%5E%7B%7D%7E%7C%28%29%60");
  out.Clear();
  Utils::urlEncode("Az09!'*-._\x7F\x01\xE9", &out);
  EXPECT_STREQ(out.CStr(), "Az09!'*-._\x7F%01%E9");
  EXPECT_EQ(Utils::urlEncode(nullptr, nullptr), nullptr);
}

TEST(XmlEscape, FiveReferences) {
  QrvString out;
  ASSERT_TRUE(Utils::xmlEscape("a\"b&c'd<e>f", &out));
  EXPECT_STREQ(out.CStr(), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
  QrvString back;
  ASSERT_TRUE(Utils::xmlUnescape(out.CStr(), &back));
  EXPECT_STREQ(back.CStr(), "a\"b&c'd<e>f");
}

TEST(XmlUnescape, OrderOfReplacement) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"no references", "no references"},
      {"&amp;lt;", "<"},                     // replaced in turn: &amp; first, then &lt;
      {"x &#x5C; y", "x \\ y"},
      {"&#39;", "&#39;"},                    // only the byte-array form knows &#39;
      {"a&lt;b&gt;c&quot;d&apos;", "a<b>c\"d'"},
      {"&&amp;&", "&&&"},
  };
  for (const auto& c : cases) {
    QrvString out;
    ASSERT_TRUE(Utils::xmlUnescape(c.in, &out));
    EXPECT_STREQ(out.CStr(), c.out) << c.in;
  }
  QrvString out;
  const char bytes[] = "&#39;&amp;lt;&#x5C;";
  ASSERT_TRUE(Utils::xmlUnescape(bytes, static_cast<int32_t>(sizeof bytes - 1), &out));
  EXPECT_STREQ(out.CStr(), "'<&#x5C;");
}

}  // namespace
