/*
 * Tests the IPv4 address helpers: a built-in check for reserved prefixes, a list of extra reserved
 * addresses read from an XML file, parsing of numeric host forms written in decimal, octal and
 * hex, and, off Windows, finding that list through a data directory named in the registry. The
 * ReservedAddress fixture points the list at a file in a temporary directory before each test and
 * clears the path afterwards. Tests that read the list therefore run inside the fixture. WriteList
 * rewrites the file and moves its modification time, so the next lookup sees a changed file and
 * reads it again.
 */
#include "analyzers/IpAddressClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../TestTempDir.h"
#include "../support/TempEnv.h"
#include "platform/Registry.h"
#include "support/SystemUtils.h"

namespace {

TEST(IsReservedPrefix, Blocks) {
  for (const char* a : {"172.16.0.1", "172.31.255.255", "0.1.2.3", "239.1.1.1", "10.1.2.3",
                        "127.0.0.1", "169.254.1.1", "192.0.2.5", "192.88.99.1", "198.18.0.1",
                        "198.51.100.7", "203.0.113.9", "255.255.255.255", "192.168.0.1"})
    EXPECT_TRUE(IsReservedPrefix(a)) << a;
  // These sit just outside the blocks: 172.15 and 172.32 on either side of 172.16–172.31, and
  // 192.0.3 next to 192.0.2. A bare "10" with no dots, and empty text, also give false.
  for (const char* a : {"172.32.0.1", "100.64.0.1", "172.15.0.1", "192.0.3.1", "11.0.0.1", "1.2.3.4",
                        "223.255.255.255", "10", ""})
    EXPECT_FALSE(IsReservedPrefix(a)) << a;
  EXPECT_FALSE(IsReservedPrefix(static_cast<const char*>(nullptr)));
}

class ReservedAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test when the temporary directory could not be made, so the
    // list path is never set to a bad location.
    ASSERT_FALSE(m_temp.Path().empty());
    m_dir = m_temp.Path();
    m_path = m_dir + "/privateiplist.xml";
    // Points the lookup at a file that does not exist yet; the first fixture test relies on there
    // being no list.
    SetPrivateIpListPath(m_path.c_str());
  }
  // Clearing the path after each test keeps this temporary file from being used by later tests.
  void TearDown() override { SetPrivateIpListPath(nullptr); }
  // Writes the list and gives it a distinct modification time.
  void WriteList(const std::string& body, long stamp) {
    FILE* f = std::fopen(m_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(("<list>" + body + "</list>").c_str(), f);
    std::fclose(f);
    std::error_code error;
    // The new time is now minus 1000 hours plus the stamp modulo 1,000,000 seconds, which always
    // lands in the past.
    std::filesystem::last_write_time(
        m_path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1000) +
                    std::chrono::seconds(stamp % 1000000),
        error);
    // A failed time change fails the test, because rereading the list depends on the file's time
    // changing.
    ASSERT_FALSE(error) << error.message();
  }
  TestTempDir m_temp{"qrv_privateip"};
  std::string m_dir, m_path;
};

// With no list file only the built-in prefixes apply. A short start such as "10", "192.1" or
// "172.2" still counts, since it could be the beginning of a reserved prefix. A length of 0 reads
// up to the terminating zero.
TEST_F(ReservedAddress, PrefixesIncludingBeginningsOfPrefixes) {
  for (const char* a : {"10.0.0.1", "192.168.1.5", "10", "192.1", "172.2", "224.0.0.1"})
    EXPECT_TRUE(IsReservedAddress(a, 0)) << a;
  for (const char* a : {"11.22.33.44", "100.64.0.1", "8.8.8.8", "172.32.1.1"})
    EXPECT_FALSE(IsReservedAddress(a, 0)) << a;
  // The length bounds the text: "10.x" cut to "1" is the start of several prefixes.
  EXPECT_TRUE(IsReservedAddress("11.22.33.44", 1));
  // A null address gives false instead of being read.
  EXPECT_FALSE(IsReservedAddress(nullptr, 0));
  // The path reported back is exactly the one SetUp installed.
  EXPECT_STREQ(PrivateIpListPath().CStr(), m_path.c_str());
}

TEST_F(ReservedAddress, ListIsReReadWhenTheFileChanges) {
  // The list holds one private_ip element and one element of another name, so only the first
  // address is added.
  WriteList("<private_ip address=\"11.22.33.44\"/><other address=\"8.8.8.8\"/>", 1000000);
  EXPECT_TRUE(IsReservedAddress("11.22.33.44", 0));
  EXPECT_FALSE(IsReservedAddress("11.22.33.45", 0));
  EXPECT_FALSE(IsReservedAddress("8.8.8.8", 0));          // other elements are ignored
  EXPECT_FALSE(IsReservedAddress("11.22.33.44 ", 0));     // exact text only
  EXPECT_TRUE(IsReservedAddress("11.22.33.44xyz", 11));   // the length counts, not the zero

  // After the rewrite the old address is gone, so the file replaces the list instead of adding to
  // it.
  WriteList("<private_ip address=\"11.22.33.45\"/>", 2000000);
  EXPECT_FALSE(IsReservedAddress("11.22.33.44", 0));
  EXPECT_TRUE(IsReservedAddress("11.22.33.45", 0));

  // Deleting the file while the path stays set must empty the list, not keep the entries read
  // last.
  std::remove(m_path.c_str());
  EXPECT_FALSE(IsReservedAddress("11.22.33.45", 0));      // a missing file: an empty list
  // Writing the file again restores its entry, so a missing file does not stop later reads.
  WriteList("<private_ip address=\"11.22.33.45\"/>", 3000000);
  EXPECT_TRUE(IsReservedAddress("11.22.33.45", 0));
}

TEST(NumericHost, RecognitionAndRewriting) {
  struct Case { const char* in; bool numeric; const char* out; } cases[] = {
      {"1.2.3.4", true, "1.2.3.4"},
      {"0x7f.1", true, "127.0.0.1"},
      {"3232235777", true, "192.168.1.1"},
      {"10.1", true, "10.0.0.1"},
      {"0300.0250.1.1", true, "192.168.1.1"},
      {"dead.beef", true, "0.0.0.0"},  // parts without a 0x prefix read as decimal: no digit, 0
      {"1.0x10000", true, "1.1.0.0"},
      {"1.2.3.4.5", false, "1.2.3.4.5"},
      {"0X7F.1", false, "0X7F.1"},
      {"0x7F.1", false, "0x7F.1"},
      {"10x1", false, "10x1"},
      {"example.com", false, "example.com"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    QrvString host(c.in);
    EXPECT_EQ(IsNumericHost(host), c.numeric) << c.in;
    // Normalizing runs on every case, so hosts that are not numeric must come back unchanged.
    NormalizeNumericHost(host);
    EXPECT_STREQ(host.CStr(), c.out) << c.in;
  }
}

// The lenient reader keeps the leading digits valid in the part's base and stops at the first
// other byte. "08" reads as octal and stops at the 8, giving 0. "12a" gives 12. Values that
// overflow wrap modulo 2^32.
TEST(ParseAddressPart, Bases) {
  EXPECT_EQ(ParseAddressPart("0x1F"), 31u);
  EXPECT_EQ(ParseAddressPart("0X1f"), 31u);
  EXPECT_EQ(ParseAddressPart("017"), 15u);
  EXPECT_EQ(ParseAddressPart("08"), 0u);
  EXPECT_EQ(ParseAddressPart("12a"), 12u);
  EXPECT_EQ(ParseAddressPart("0x"), 0u);
  EXPECT_EQ(ParseAddressPart(""), 0u);
  EXPECT_EQ(ParseAddressPart("99999999999"), static_cast<uint32_t>(99999999999ULL));  // wraps
}

// The strict reader needs the whole text to be valid. Kind 0 is decimal, 1 is hex and 2 is octal.
// A lone "0" is an error, but "00" is octal zero.
TEST(ParseNumber, StrictForms) {
  struct Case { const char* in; uint32_t value; int kind; } cases[] = {
      {"0", kParseNumberError, 0},  {"00", 0, 2},    {"0x1F", 31, 1}, {"0XfF", 255, 1},
      {"017", 15, 2},               {"08", kParseNumberError, 0},     {"12a", kParseNumberError, 0},
      {"0x", kParseNumberError, 0}, {"255", 255, 0}, {"", kParseNumberError, 0},
      {"0x1g", kParseNumberError, 0},
  };
  for (const auto& c : cases) {
    // Starting at -5 shows that ParseNumber writes kind on every outcome, errors included, where
    // it is set to 0.
    int kind = -5;
    EXPECT_EQ(ParseNumber(c.in, &kind), c.value) << c.in;
    EXPECT_EQ(kind, c.kind) << c.in;
  }
}

// Form 1 means four plain decimal parts, form 2 means any other accepted layout, and 0 means
// rejected with all four bytes zeroed. For example, "1.65535" puts 1 in the second byte and 65535
// in the last two, giving 0.1.255.255.
TEST(ParseDottedAddress, Forms) {
  struct Case {
    std::vector<const char*> labels;
    int form;
    uint8_t b[4];
  } cases[] = {
      {{"192", "168", "1", "1"}, 1, {192, 168, 1, 1}},
      {{"3232235777"}, 2, {192, 168, 1, 1}},
      {{"1", "65535"}, 2, {0, 1, 255, 255}},
      {{"1", "2", "3"}, 2, {0, 1, 2, 3}},
      {{"0300", "0250", "1", "1"}, 2, {192, 168, 1, 1}},
      {{"0x7f", "1", "2", "3"}, 2, {127, 1, 2, 3}},
      {{"256", "1", "1", "1"}, 0, {0, 0, 0, 0}},
      {{"10", "0", "0", "1"}, 0, {0, 0, 0, 0}},
      {{"1", "256", "1", "1"}, 0, {0, 0, 0, 0}},  // 256 needs a second place: none left
      {{"1", "2", "3", "4", "5"}, 0, {0, 0, 0, 0}},
      {{"a", "b"}, 0, {0, 0, 0, 0}},
      {{}, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Filling with 9s shows the bytes are written on every outcome, including rejection.
    uint8_t b[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseDottedAddress(c.labels.data(), static_cast<int>(c.labels.size()), b), c.form)
        << c.labels.size();
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(c.b, c.b + 4));
  }
}

#ifndef _WIN32
// The gateway's data directory (found through its registry key) holds the list the add-in's
// host services point the reserved-address test at. (The registry here is the test's own
// file; the Windows build's is the system's, which tests leave alone.)
TEST(ServerPrivateIpList, FollowsTheDataDirectory) {
  namespace fs = std::filesystem;
  TempEnv env;
  // The registry is read from a file inside the test's temporary directory, named by this
  // environment variable.
  env.Set("QRV_REGISTRY", (env.Dir() / "registry.reg").string());
  // Cached server paths are dropped so the lookup runs again against the new, empty registry.
  Utils::ResetServerPathCaches();
  QrvString before = PrivateIpListPath();
  // With no key yet, the lookup fails and leaves the list path as it was.
  EXPECT_FALSE(Utils::UseServerPrivateIpList());
  EXPECT_STREQ(PrivateIpListPath().CStr(), before.CStr());

  const char* const key = "Software\\VelquistGembrel";
  fs::path install = env.Dir() / "gw", data = env.Dir() / "data";
  fs::create_directories(install);
  fs::create_directories(data);
  // Lookup chain: installPath in this key names the install directory, its datadir.xml names the
  // data directory, and privateiplist.xml there is the list.
  ASSERT_TRUE(PlatformRegistry().CreateKey(RegistryRoot::kLocalMachine, key));
  ASSERT_EQ(PlatformRegistry().WriteValue(RegistryRoot::kLocalMachine, key, "installPath",
                                          RegistryValue::String(install.string())),
            RegistryStatus::kOk);
  TempEnv::Spit(install / "datadir.xml", "<datadir>" + data.string() + "</datadir>");
  TempEnv::Spit(data / "privateiplist.xml", "<list><private_ip address=\"11.22.33.44\"/></list>");
  // Once the whole chain exists, the call succeeds and moves the list path into the data
  // directory.
  ASSERT_TRUE(Utils::UseServerPrivateIpList());
  EXPECT_EQ(std::string(PrivateIpListPath().CStr()), (data / "privateiplist.xml").string());
  EXPECT_TRUE(IsReservedAddress("11.22.33.44", 0));
  EXPECT_FALSE(IsReservedAddress("11.22.33.45", 0));
  // Caches and the list path are reset so later tests see neither this registry nor this list.
  Utils::ResetServerPathCaches();
  SetPrivateIpListPath(nullptr);
}
#endif

}  // namespace
