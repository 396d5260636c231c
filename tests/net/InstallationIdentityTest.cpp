// The installation identity: forms, the reginfo.xml file, creation and conversion.
#include "net/InstallationIdentity.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "TestSandbox.h"
#include "model/QrvHashTable.h"
#include "model/QrvVector.h"

namespace {

// The old registry form of the identity; the current forms below are derived from it as the first
// test traces.
const char kGuid[] = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
// The current form as written to reginfo.xml: "1", the first three hex digits of kGuid, the eight
// hash digits 6c3d0a13 in lower case, then the rest of kGuid without dashes, 41 characters in all.
const char kCurrentInFile[] = "13F26c3d0a13504E04F8911D39A0C0305E82C3301";
// The same identity as held in memory, where the hash digits are upper case too.
const char kCurrentInMemory[] = "13F26C3D0A13504E04F8911D39A0C0305E82C3301";

// pattern: 'H' an upper-case hex digit, 'D' a decimal digit, anything else itself.
bool Matches(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Lower-case hex letters fail an 'H' position, so the pattern also checks the case of the
    // digits.
    bool ok = pattern[i] == 'H'   ? (isdigit(c) || (c >= 'A' && c <= 'F'))
              : pattern[i] == 'D' ? isdigit(c) != 0
                                  : c == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// The identity file's place inside the sandbox's common data folder; the conversion test checks
// that QrvDirs resolves reginfo.xml to this same path.
std::string RegInfoPath(const TestSandbox& box) { return box.common + "/Velquist/reginfo.xml"; }

// Returns a marker text instead of failing, so a missing file or key shows up in the compared
// value of a failed expectation.
std::string FileValue(const std::string& path, const char* key) {
  QrvStringMap table;
  if (!table.LoadFlatXmlFile(path.c_str())) return "<unreadable>";
  const char* value = table.Get(key);
  return value != nullptr ? value : "<missing>";
}

TEST(InstallationIdentity, KnownGuidGivesItsHashAndCurrentForm) {
  // The hash input is "1" followed by kGuid with its dashes removed; the current form puts the
  // hash's eight lower-case hex digits after the first four characters of that text.
  EXPECT_EQ(IdentityHash("13F2504E04F8911D39A0C0305E82C3301"), 0x6c3d0a13u);
  EXPECT_STREQ(ToCurrentIdentity(kGuid).CStr(), kCurrentInFile);
}

TEST(InstallationIdentity, HashTakesBytesAsSignedCharacters) {
  // 0xE9 counts as -23: (5381 * 33) ^ 0xFFFFFFE9.
  EXPECT_EQ(IdentityHash("\xE9"), (5381u * 33u) ^ 0xFFFFFFE9u);
  // An empty text leaves the starting value 5381 unchanged.
  EXPECT_EQ(IdentityHash(""), 5381u);
}

// Conversion applies only to a text that has a dash and is long enough, so "a-b", dashless texts
// and the already-current form come back unchanged.
TEST(InstallationIdentity, TextsWithoutDashOrTooShortStayAsTheyAre) {
  for (const char* text : {"", "a-b", "ABC", kCurrentInMemory, "no dashes here"}) {
    SCOPED_TRACE(text);
    EXPECT_STREQ(ToCurrentIdentity(text).CStr(), text);
  }
}

TEST(InstallationIdentity, NewGuidsHaveTheRegistryFormAndDiffer) {
  QrvString a, b;
  ASSERT_TRUE(NewGuidText(a));
  ASSERT_TRUE(NewGuidText(b));
  EXPECT_TRUE(Matches(a.CStr(), "HHHHHHHH-HHHH-4HHH-HHHH-HHHHHHHHHHHH")) << a.CStr();
  // Index 19 is the first digit of the fourth group, which holds the variant bits and must be 8,
  // 9, A or B.
  EXPECT_NE(std::string("89AB").find(a.CharAt(19)), std::string::npos);  // RFC 4122 variant
  EXPECT_FALSE(a.Equals(b));
}

TEST(InstallationIdentity, FirstReadCreatesThenReadsTheSameIdentity) {
  TestSandbox box;
  QrvString first, second;
  // With creation allowed and no file yet, the result 1 means a new identity was made and stored.
  ASSERT_EQ(ReadInstallationIdentity(0, first, true, true), 1);
  ASSERT_EQ(first.Length(), 41);
  EXPECT_EQ(first.CharAt(0), '1');
  std::string stored = FileValue(RegInfoPath(box), "guid");
  // The file keeps the hash digits in lower case; memory is all upper case.
  std::string upper = stored;
  for (auto& c : upper) c = static_cast<char>(toupper(c));
  EXPECT_EQ(upper, first.CStr());
  char hash[9];
  // Rebuilds the hash input by dropping the eight hash digits at positions 4 to 11, then checks
  // that those digits are the lower-case hash of the rest.
  std::string unhashed = "1" + stored.substr(1, 3) + stored.substr(12);
  snprintf(hash, sizeof hash, "%08x", IdentityHash(unhashed.c_str()));
  EXPECT_EQ(stored.substr(4, 8), hash);
  EXPECT_TRUE(Matches(FileValue(RegInfoPath(box), "installDate"), "DDDD-DD-DD DD:DD:DD"));
  // The second read finds the file, returns 2, and must give back the identity the first read
  // created.
  ASSERT_EQ(ReadInstallationIdentity(0, second, true, true), 2);
  EXPECT_TRUE(first.Equals(second));
}

TEST(InstallationIdentity, OldFormIsConvertedAndTheFileRewrittenWithItsDate) {
  TestSandbox box;
  QrvString path;
  ASSERT_TRUE(QrvDirs::GetCommonDataFilePath(path, "reginfo.xml"));
  EXPECT_EQ(std::string(path.CStr()), RegInfoPath(box));
  TestSandbox::Write(path.CStr(), BuildRegInfoXml(kGuid, "2001-02-03 04:05:06").CStr());
  QrvString identity;
  // The old form in the file is read (result 2), converted, and the file rewritten with the
  // converted guid while its installDate is kept.
  ASSERT_EQ(ReadInstallationIdentity(0, identity, true, true), 2);
  EXPECT_STREQ(identity.CStr(), kCurrentInMemory);
  EXPECT_EQ(FileValue(path.CStr(), "guid"), kCurrentInFile);
  EXPECT_EQ(FileValue(path.CStr(), "installDate"), "2001-02-03 04:05:06");
}

TEST(InstallationIdentity, WithoutConversionTheOldFormIsKept) {
  TestSandbox box;
  QrvString path;
  ASSERT_TRUE(QrvDirs::GetCommonDataFilePath(path, "reginfo.xml"));
  TestSandbox::Write(path.CStr(), BuildRegInfoXml("3f2504e0-4f89-11d3-9a0c-0305e82c3301", "d").CStr());
  QrvString identity;
  // With both flags false the file keeps its lower-case old form, while the returned text is upper
  // case and otherwise unchanged.
  ASSERT_EQ(ReadInstallationIdentity(0, identity, false, false), 2);
  EXPECT_STREQ(identity.CStr(), kGuid);
  EXPECT_EQ(FileValue(path.CStr(), "guid"), "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
}

TEST(InstallationIdentity, DamagedOrMissingFiles) {
  TestSandbox box;
  QrvString identity("stale");
  // With creation off and no file, the result is 0 and the stale text is cleared.
  EXPECT_EQ(ReadInstallationIdentity(0, identity, false, true), 0);  // nothing, no creation
  EXPECT_TRUE(identity.IsEmpty());
  QrvString path;
  ASSERT_TRUE(QrvDirs::GetCommonDataFilePath(path, "reginfo.xml"));
  TestSandbox::Write(path.CStr(), "<reginfo><installDate>x</installDate></reginfo>\n");
  // A file without a guid entry counts as having no identity, so creation gives a fresh
  // 41-character one.
  EXPECT_EQ(ReadInstallationIdentity(0, identity, true, true), 1);  // no guid: a new one
  EXPECT_EQ(identity.Length(), 41);
}

TEST(InstallationIdentity, NoCommonFolderMeansNoIdentity) {
  TestSandbox box;
  TestSandbox::Write(box.root + "/plainfile", "x");
  // The common data folder is placed below a plain file, so it cannot be made and no identity can
  // be read or created.
  box.Set("QRV_COMMON_APPDATA", box.root + "/plainfile/below");
  QrvString identity;
  EXPECT_EQ(ReadInstallationIdentity(0, identity, true, true), 0);
  EXPECT_TRUE(identity.IsEmpty());
}

TEST(InstallationIdentity, RegInfoXmlLayout) {
  std::string xml = BuildRegInfoXml("1ABC", "2020-01-01 00:00:00").CStr();
  // rfind at position 0 checks that the text starts with the tag; the last expectation checks the
  // 11-character closing line.
  EXPECT_EQ(xml.rfind("<reginfo>", 0), 0u);
  EXPECT_NE(xml.find("  <guid>1ABC</guid>\n"), std::string::npos);
  EXPECT_NE(xml.find("  <installDate>2020-01-01 00:00:00</installDate>\n"), std::string::npos);
  EXPECT_TRUE(xml.size() > 11 && xml.compare(xml.size() - 11, 11, "</reginfo>\n") == 0);
}

TEST(InstallationIdentity, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  TestSandbox box;
  std::string path = box.root + "/file.xml";
  TestSandbox::Write(path, "old");
  // Replacing an existing file must leave only the new content and no leftover file named after it
  // with a suffix.
  ASSERT_TRUE(WriteFileAtomically(path.c_str(), "new text", 8));
  EXPECT_EQ(TestSandbox::Read(path), "new text");
  QrvStringVector names;
  ASSERT_TRUE(ListDirectory(box.root.c_str(), names));
  for (int32_t i = 0; i < names.Count(); ++i)
    EXPECT_EQ(std::string(names.At(i)->CStr()).find("file.xml."), std::string::npos);
  // A target inside a missing directory fails rather than having its directories made.
  EXPECT_FALSE(WriteFileAtomically((box.root + "/missing/dir/f").c_str(), "x", 1));
}

}  // namespace
