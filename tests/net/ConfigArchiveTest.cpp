// The configuration archive: attributes, where character data goes, the MD5 check of the
// files, and damaged documents.
#include "net/ConfigArchive.h"

#include <gtest/gtest.h>

#include <string>

#include "model/TransferEncodings.h"
#include "net/QrvMd5.h"

namespace {

// "hello config\n" in Base64, its MD5, and the same Base64 broken by stray characters.
const char kB64[] = "aGVsbG8gY29uZmlnCg==";
const char kMd5[] = "b832dd7a38163590ab029b9fccbf0c8d";

std::string Md5Of(const std::string& base64) {
  QrvString decoded;
  Utils::base64Decode(base64.data(), static_cast<int32_t>(base64.size()), &decoded);
  return QrvMd5::HexDigest(decoded.CStr(), decoded.Length()).CStr();
}

bool Parse(const std::string& text, ConfigArchive& archive) {
  return ParseArchive(text.data(), static_cast<int32_t>(text.size()), archive);
}

TEST(ConfigArchive, FixtureDigestIsTheDigestOfTheDecodedBytes) {
  EXPECT_EQ(Md5Of(kB64), QrvMd5::HexDigest("hello config\n", 13).CStr());
  EXPECT_EQ(Md5Of(kB64), kMd5);
}

// Character data goes into the most recent file from its start tag on and after every end
// tag, until the next start tag of another element.
TEST(ConfigArchive, CharacterDataJoinsTheMostRecentFile) {
  struct Case {
    const char* name;
    const char* document;
    std::vector<std::string> contents;
  } cases[] = {
      {"before any file: dropped", "<archive>lead<file>A</file></archive>", {"A"}},
      {"after the file's end tag: joined",
       "<archive><file>A</file>tail</archive>", {"Atail"}},
      {"between two files: the first",
       "<archive><file>A</file>mid<file>B</file>end</archive>", {"Amid", "Bend"}},
      {"inside another element: dropped, resumed after its end",
       "<archive><file>A<note>x</note>B</file><other>y</other>z</archive>", {"ABz"}},
      {"inside a file nested in another element",
       "<archive><group><file>A</file></group>C</archive>", {"AC"}},
      {"white space between elements",
       "<archive>\n <file>A</file>\n <other/>\n</archive>\n", {"A\n \n"}},
  };
  for (const Case& c : cases) {
    ConfigArchive archive;
    EXPECT_TRUE(Parse(c.document, archive)) << c.name;
    ASSERT_EQ(archive.files.size(), c.contents.size()) << c.name;
    for (size_t i = 0; i < c.contents.size(); ++i)
      EXPECT_EQ(archive.files[i].content, c.contents[i]) << c.name << " file " << i;
  }
}

TEST(ConfigArchive, AttributesOfEveryArchiveElementShareOneTable) {
  ConfigArchive archive;
  ASSERT_TRUE(Parse("<archive version=\"3\" swVersion=\"6.4.3.1\">"
                    "<archive version=\"4\" swVersionUrl=\"http://h/\"/></archive>",
                    archive));
  EXPECT_STREQ(archive.Attribute("version"), "4");  // the later one overwrites
  EXPECT_STREQ(archive.Attribute("swVersion"), "6.4.3.1");
  EXPECT_STREQ(archive.Attribute("swVersionUrl"), "http://h/");
  EXPECT_EQ(archive.Attribute("missing"), nullptr);
}

TEST(ConfigArchive, Md5CheckOfEachFile) {
  std::string good = std::string("<file md5=\"") + kMd5 + "\">" + kB64 + "</file>";
  struct Case {
    const char* name;
    std::string files;
    bool sound;
    int failed;
  } cases[] = {
      {"good file", good, true, -1},
      {"no md5: not checked", "<file>!!not base64!!</file>", true, -1},
      {"line breaks and stray characters are skipped",
       std::string("<file md5=\"") + kMd5 + "\">\n  aGVsbG8g\r\n  Y29u*Zm#lnCg==\n</file>", true, -1},
      {"upper-case digest does not match",
       "<file md5=\"B832DD7A38163590AB029B9FCCBF0C8D\">" + std::string(kB64) + "</file>", false, 0},
      {"one byte different", "<file md5=\"" + std::string(kMd5) + "\">aGVsbG8gY29uZmlnCQ==</file>",
       false, 0},
      {"second of two fails", good + "<file md5=\"00\">" + kB64 + "</file>", false, 1},
      // "abc": Base64 without padding, so whatever joins it after its end tag is decoded too
      {"white space after the file's end joins it harmlessly",
       "<file md5=\"900150983cd24fb0d6963f7d28e17f72\">YWJj</file>\n  <x/>\n", true, -1},
      {"text after the file's end joins it and spoils it",
       "<file md5=\"900150983cd24fb0d6963f7d28e17f72\">YWJj</file>QUJD", false, 0},
      {"after padding, joined text is not decoded", good + "QUJD", true, -1},
  };
  for (const Case& c : cases) {
    ConfigArchive archive;
    EXPECT_EQ(Parse("<archive version=\"9\">" + c.files + "</archive>", archive), c.sound)
        << c.name;
    EXPECT_EQ(archive.failedFile, c.failed) << c.name;
    EXPECT_TRUE(archive.wellFormed) << c.name;
  }
}

// A document that is not well formed is damaged, even with sound files; what was read
// before the error stays in the table.
TEST(ConfigArchive, MalformedDocumentsAreDamaged) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  const char* cases[] = {
      "",
      "not xml at all",
      "<archive version=\"9\">",                            // cut off
      "<archive version=\"9\"><file>QUJD</archive>",         // crossed tags
      "<archive version=\"9\"/><second/>",                   // two document elements
      "<!DOCTYPE a [<!ENTITY e \"x\">]><archive version=\"&e;&e;\"><x>&undefined;</x></archive>",
  };
  for (const char* text : cases) {
    ConfigArchive archive;
    EXPECT_FALSE(Parse(text, archive)) << text;
    EXPECT_FALSE(archive.wellFormed) << text;
  }
  ConfigArchive archive;
  EXPECT_FALSE(Parse("<archive version=\"9\">" + deep, archive));
  EXPECT_STREQ(archive.Attribute("version"), "9");
}

}  // namespace
