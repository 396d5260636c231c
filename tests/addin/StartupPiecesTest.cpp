// The pieces of the start-up that work on plain data: the escaped Inbox names, the login
// address check and the face background.
#include <gtest/gtest.h>

#include "addin/FaceBitmaps.h"
#include "addin/InboxNames.h"
#include "addin/LoginAddress.h"

namespace {

TEST(DecodeEscapedName, Forms) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"Inbox", "Inbox"},
      {"Bo=EF=BF=AEte de r=EF=BF=A9ception", "Bo\xEEte de r\xE9" "ception"},  // windows-1252 bytes
      {"=EF=BE=8E=EF=BF=B3=EF=BE=90M=EF=BE=83g=EF=BE=83=EF=BE=8C=EF=BE=83C",
       "\x8E\xF3\x90M\x83g\x83\x8C\x83" "C"},                             // Shift-JIS bytes
      {"a=41b", "aAb"},                                                     // a single byte
      {"=C3=A9", "\xE9"},                                                   // two-byte form
      {"x=7Fy", "x7Fy"},              // not a lead: only the '=' goes, "7F" is copied
      {"x=ZZ", "xZZ"},                // not an escape at all
      {"ab=EF=BF", "ab"},             // cut form: decoding stops
      {"ab=EF=BFcd", "ab"},           // a character where an escape was due stops too
      {"=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeEscapedName(c.in), c.out) << c.in;
}

TEST(IsInboxName, CodePagesAndCase) {
  EXPECT_TRUE(IsInboxName("inbox", 1252));
  EXPECT_TRUE(IsInboxName("POSTEINGANG", 1252));
  EXPECT_TRUE(IsInboxName("BO\xC3\x8ETE DE R\xC3\x89" "CEPTION", 1252));  // Latin-1 capitals fold
  EXPECT_TRUE(IsInboxName("\xE5\x8F\x97\xE4\xBF\xA1\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4", 932));
  EXPECT_FALSE(IsInboxName("\xE5\x8F\x97\xE4\xBF\xA1\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4", 1252));
  EXPECT_FALSE(IsInboxName("Inbox2", 1252));
}

TEST(LoginAddress, Acceptance) {
  struct Case {
    const char* address;
    const char* trusted;
    bool ok;
  };
  const Case cases[] = {
      {"https://es.example.com:8443/login", "", true},
      {"HTTP://es.example.com", "", true},
      {"javascript:alert(1)", "", false},
      {"file:///etc/passwd", "", false},
      {"https://", "", false},
      {"https://a.example.com/x y", "", false},      // a blank inside
      {"https://a.example.com/\x01", "", false},     // a control character
      {"https://user@es.example.com/", "example.com", true},
      {"https://es.example.com.evil.net/", "example.com", false},
      {"https://notexample.com/", "example.com", false},
      {"https://EXAMPLE.com/", " example.com ,other.org", true},
      {"https://evil.net@other.org:1/", "other.org", true},  // the host is after the '@'
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableLoginAddress(c.address, c.trusted, nullptr), c.ok) << c.address;
  EXPECT_FALSE(IsAcceptableLoginAddress("https://a.example.com/" + std::string(2100, 'x'), "", nullptr));
  EXPECT_EQ(TrimLoginAddress(" \t\r\nhttp://x \r\n"), "http://x");
}

TEST(FaceBitmaps, BackgroundTakesTheButtonFaceColour) {
  const RgbColor face{1, 2, 3};
  // 24 bits: background pixels become the face colour, the others stay.
  std::vector<uint8_t> junk = LoadFaceBitmap(kJunkFaceResource);
  ASSERT_FALSE(junk.empty());
  std::vector<uint8_t> before = junk;
  ASSERT_TRUE(ReplaceFaceBackground(junk, face));
  size_t offset = junk[10];
  EXPECT_EQ(std::vector<uint8_t>(before.begin() + offset, before.begin() + offset + 3),
            (std::vector<uint8_t>{207, 207, 207}));  // the bottom-left pixel is background
  EXPECT_EQ(std::vector<uint8_t>(junk.begin() + offset, junk.begin() + offset + 3), (std::vector<uint8_t>{3, 2, 1}));
  size_t changed = 0;
  for (size_t i = offset; i < junk.size(); ++i) changed += junk[i] != before[i];
  EXPECT_GT(changed, 0u);
  // 8 bits: palette entries of both background colours are recoloured.
  std::vector<uint8_t> info = LoadFaceBitmap(kInfoFaceResource);
  ASSERT_TRUE(ReplaceFaceBackground(info, face));
  EXPECT_EQ(std::vector<uint8_t>(info.begin() + 54, info.begin() + 57), (std::vector<uint8_t>{3, 2, 1}));  // (219, 216, 209)
  EXPECT_EQ(std::vector<uint8_t>(info.begin() + 66, info.begin() + 69), (std::vector<uint8_t>{3, 2, 1}));  // (207, 207, 207)
  // Damaged bitmaps are refused whole.
  std::vector<uint8_t> cut(junk.begin(), junk.begin() + 100);
  EXPECT_FALSE(ReplaceFaceBackground(cut, face));
  std::vector<uint8_t> empty;
  EXPECT_FALSE(ReplaceFaceBackground(empty, face));
}

}  // namespace
