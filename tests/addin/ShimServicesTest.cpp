// Host services: slot order, default answers, directories and the settings cache.
#include "addin/COutlookShimServices.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "../net/TestSandbox.h"
#include "support/QrvDirs.h"

namespace {

// The vtable index of a virtual member function (Itanium C++ ABI: the pointer holds one
// plus the byte offset of the slot).
template <class F>
long VtableIndex(F member) {
  // Under the Itanium ABI a pointer to a virtual member is {1 + slot byte offset, this
  // adjustment}; on 64-bit, byte offset 16 is stored as 17 and gives (17 - 1) / 8 = index 2.
  struct {
    uintptr_t ptr;
    ptrdiff_t adjust;
  } raw;
  // The copy relies on the two-word layout; a different member pointer size fails to compile.
  static_assert(sizeof(member) == sizeof(raw));
  memcpy(&raw, &member, sizeof raw);
  return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}

// The destructor takes two vtable entries (complete and deleting), so slot k >= 1 of the
// interface is vtable index k + 1.
long Slot(long vtableIndex) { return vtableIndex - 1; }

// Both the reserved entries and the real ones must stay at these slots for the host.
// ReportThumbprints is added by the derived class at 88, just past Reserved87.
TEST(ShimServices, SlotOrderIsFixed) {
  using S = QrvShimServices;
  using O = COutlookShimServices;
  // Example: ReportError at vtable index 2 is slot 1, after the two destructor entries.
  EXPECT_EQ(Slot(VtableIndex(&S::ReportError)), 1);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved2)), 2);
  EXPECT_EQ(Slot(VtableIndex(&S::TraceProgressV)), 3);
  EXPECT_EQ(Slot(VtableIndex(&S::TraceNotice)), 10);
  EXPECT_EQ(Slot(VtableIndex(&S::TraceWarningV)), 15);
  EXPECT_EQ(Slot(VtableIndex(&S::TraceError)), 22);
  EXPECT_EQ(Slot(VtableIndex(&S::TraceDetail)), 26);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved27)), 27);
  EXPECT_EQ(Slot(VtableIndex(&S::IsPerimeterHost)), 29);
  EXPECT_EQ(Slot(VtableIndex(&S::GetSettingsXml)), 36);
  EXPECT_EQ(Slot(VtableIndex(&S::GetPolicyXml)), 37);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved43)), 43);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved45)), 45);
  EXPECT_EQ(Slot(VtableIndex(&S::GetInstallDir)), 54);
  EXPECT_EQ(Slot(VtableIndex(&S::GetPluginsDir)), 55);
  EXPECT_EQ(Slot(VtableIndex(&S::GetDataFilePath)), 56);
  EXPECT_EQ(Slot(VtableIndex(&S::FindDataFile)), 57);
  EXPECT_EQ(Slot(VtableIndex(&S::GetFullHostName)), 61);
  EXPECT_EQ(Slot(VtableIndex(&S::GetShortHostName)), 62);
  EXPECT_EQ(Slot(VtableIndex(&S::GetDirs)), 63);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved64)), 64);
  EXPECT_EQ(Slot(VtableIndex(&S::LookupSetting)), 67);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved81)), 81);
  EXPECT_EQ(Slot(VtableIndex(&S::Reserved87)), 87);
  EXPECT_EQ(Slot(VtableIndex(&O::ReportThumbprints)), 88);
  EXPECT_EQ(Slot(VtableIndex(&O::GetPluginsDir)), 55);  // overrides keep their slot
}

TEST(ShimServices, DefaultAnswers) {
  TestSandbox box;
  COutlookShimServices services;
  QrvShimServices& s = services;
  // Outputs start as "stale" to show that each call overwrites them.
  QrvString out("stale");
  EXPECT_FALSE(s.LookupSetting("VR_collab", out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_FALSE(s.Reserved45("name", out));
  EXPECT_STREQ(out.CStr(), "name");
  EXPECT_STREQ(s.Reserved64(), "..");
  EXPECT_EQ(s.Reserved43("x"), 0);
  EXPECT_EQ(s.Reserved58("x"), -1);
  EXPECT_EQ(s.Reserved76(), 1);
  EXPECT_TRUE(s.Reserved77());
  EXPECT_EQ(s.Reserved82(), 15);
  EXPECT_TRUE(s.Reserved83() && s.Reserved87());
  EXPECT_FALSE(s.Reserved30() || s.Reserved35());
  EXPECT_TRUE(s.Reserved81("a", "b").IsEmpty());
  EXPECT_FALSE(s.IsPerimeterHost());
  EXPECT_STREQ(services.HostName(), "OutlookHelperShim");
  EXPECT_NE(s.GetDirs(), nullptr);
  EXPECT_EQ(s.GetDirs()->Role(), 0);
  s.TraceNotice(__FILE__, __LINE__, "module", "%s %d", "ignored", 1);  // does nothing
}

TEST(ShimServices, HostNames) {
  TestSandbox box;
  COutlookShimServices services;
  QrvString shortName, fullName;
  EXPECT_TRUE(services.GetShortHostName(shortName));
  EXPECT_TRUE(services.GetFullHostName(fullName));
  EXPECT_FALSE(shortName.IsEmpty());
  // The short name has no dot and is already lowercase.
  EXPECT_EQ(shortName.Find('.'), -1);
  EXPECT_STREQ(shortName.ToLowerCopy().CStr(), shortName.CStr());
}

TEST(ShimServices, PluginsDirFollowsInstallPath) {
  TestSandbox box;
  COutlookShimServices services;
  QrvString out("stale");
  // Without an install path both directory queries fail, and the plugins output is cleared.
  EXPECT_FALSE(services.GetPluginsDir(out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_FALSE(services.GetInstallDir(out));
  ASSERT_TRUE(box.SetProductString("Install Path", "/X"));
  EXPECT_TRUE(services.GetPluginsDir(out));
  EXPECT_STREQ(out.CStr(), "/X/plugins");
  EXPECT_TRUE(services.GetInstallDir(out));
  EXPECT_STREQ(out.CStr(), "/X");
  // The directories are built as text only; nothing is created on disk.
  EXPECT_FALSE(IsDirectory("/X"));  // nothing is created there
}

TEST(ShimServices, DataFileRequestsGoToTheLayout) {
  TestSandbox box;
  std::string install = box.root + "/install";
  ASSERT_TRUE(MakeDirs((install + "/PluginDefault/common").c_str()));
  TestSandbox::Write(install + "/PluginDefault/common/numeric_match.xml", "<x/>");
  ASSERT_TRUE(box.SetProductString("Install Path", install));
  COutlookShimServices services;
  QrvString out;
  // A common data file resolves into the install's PluginDefault layout, while an "addrbk" file
  // resolves under the user data folder.
  EXPECT_TRUE(services.GetDataFilePath(out, "common", "numeric_match.xml"));
  EXPECT_EQ(std::string(out.CStr()), install + "/PluginDefault/common/numeric_match.xml");
  EXPECT_TRUE(services.FindDataFile(out, "addrbk", "emailaddr.xml", nullptr, true));
  EXPECT_EQ(std::string(out.CStr()),
            box.userData + "/Quorvane/Zelvo Quorvane Plivet for Outlook/addrbk/all/emailaddr.xml");
}

// Exposes the freshness rule with a clock of the test's choosing.
class ClockedServices : public COutlookShimServices {
 public:
  // Passes the clock explicitly, so freshness can be tested without waiting.
  std::string SettingsAt(int64_t now) {
    return CachedText(SettingsCache(), SettingsPath(), now, nullptr).CStr();
  }
};

void SetModificationTime(const std::string& path, time_t when) {
  // Sets both the access and the modification time; a failure goes unchecked.
  struct timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(ShimServices, SettingsFileIsReReadOnlyTenSecondsAfterTheLastCheck) {
  TestSandbox box;
  ClockedServices services;
  std::string path = services.SettingsPath().CStr();
  EXPECT_EQ(path, box.userData + "/Quorvane/Zelvo Quorvane Plivet for Outlook/buddyUI.xml");
  EXPECT_EQ(services.SettingsAt(1000), kEmptySettingsXml);  // no file: built-in document
  TestSandbox::Write(path, "<settings>first</settings>");
  SetModificationTime(path, 1000000);
  // The check at 1000 found no file, so at 1009 (9 s later) the built-in text is still served; at
  // 1010 the file is read.
  EXPECT_EQ(services.SettingsAt(1009), kEmptySettingsXml);  // checked at 1000: not yet
  EXPECT_EQ(services.SettingsAt(1010), "<settings>first</settings>");
  TestSandbox::Write(path, "<settings>second</settings>");
  SetModificationTime(path, 1000100);
  // The last check was at 1010, so 1019 reuses the cached text and 1020 re-reads. After the file
  // is deleted, the last text read is kept.
  EXPECT_EQ(services.SettingsAt(1019), "<settings>first</settings>");  // 9 s: not re-read
  EXPECT_EQ(services.SettingsAt(1020), "<settings>second</settings>");
  unlink(path.c_str());
  EXPECT_EQ(services.SettingsAt(1040), "<settings>second</settings>");  // gone: text kept
  int64_t modTime = -1;
  EXPECT_STREQ(services.GetPolicyXml(&modTime).CStr(), kEmptyPolicyXml);
  // With no policy file the built-in policy is returned with a modification time of 0.
  EXPECT_EQ(modTime, 0);
}

TEST(ShimServices, PerimeterHostsUseTheCorporateFiles) {
  TestSandbox box;
  ASSERT_TRUE(box.SetProductString("Install Path", box.root + "/install"));
  // A services object built with the host name "perimeter-gw" counts as a perimeter host and takes
  // its settings and policy from the install's config folder.
  class Perimeter : public QrvShimServices {
   public:
    Perimeter() : QrvShimServices("perimeter-gw") {}
    int32_t Reserved43(const char*) override { return 0; }
  } services;
  EXPECT_TRUE(services.IsPerimeterHost());
  EXPECT_EQ(std::string(services.SettingsPath().CStr()),
            box.root + "/install/config/@corporate@_settings.xml");
  EXPECT_EQ(std::string(services.PolicyPath().CStr()),
            box.root + "/install/config/multi_@corporate@_policy.xml");
}

}  // namespace
