/*
 * Tests the HKCU helper functions over a registry kept in a file: each test points QRV_REGISTRY at
 * a file in its own temporary directory. The helpers are checked against PlatformRegistry, which
 * the fixture's Put also uses to store values of any type, including types the helpers never
 * write. The cases cover key creation on write, read-back, what a failed read leaves in its
 * output, DWORD type and size checks, the string length limit, deletion, and a store that cannot
 * be written.
 */
#include "support/Registry.h"

#include <gtest/gtest.h>

#include "model/QrvString.h"
#include "platform/RegistryFile.h"
#include "TempEnv.h"

namespace {

constexpr RegistryRoot kHKCU = RegistryRoot::kCurrentUser;

class SupportRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { m_env.Set("QRV_REGISTRY", (m_env.Dir() / "registry.reg").string()); }
  // Writes a value of any type straight into the store.
  void Put(const char* name, const RegistryValue& value) {
    ASSERT_TRUE(PlatformRegistry().CreateKey(kHKCU, kProductKey));
    ASSERT_EQ(PlatformRegistry().WriteValue(kHKCU, kProductKey, name, value), RegistryStatus::kOk);
  }

  TempEnv m_env;
};

TEST_F(SupportRegistryTest, WritingCreatesTheKeyAndReadsBack) {
  // The empty store has no parent key yet. The first write creates it.
  EXPECT_FALSE(PlatformRegistry().KeyExists(kHKCU, "SOFTWARE\\Quorvane"));
  ASSERT_TRUE(WriteStrToRegistryHKCU(kProductKey, "KTRV ES URL", "https://es.example/login"));
  ASSERT_TRUE(WriteDWORDToRegistryHKCU(kProductKey, "LoggingLevel", 3));
  EXPECT_TRUE(PlatformRegistry().KeyExists(kHKCU, "SOFTWARE\\Quorvane"));
  // The starting values "stale" and 99 show that a successful read replaces the output.
  QrvString text("stale");
  EXPECT_TRUE(ReadStrFromRegistryHKCU(kProductKey, "KTRV ES URL", text));
  EXPECT_STREQ(text.CStr(), "https://es.example/login");
  uint32_t level = 99;
  EXPECT_TRUE(ReadDWORDFromRegistryHKCU(kProductKey, "LoggingLevel", level));
  EXPECT_EQ(level, 3u);
  // Missing values: false, out emptied or zeroed.
  EXPECT_FALSE(ReadStrFromRegistryHKCU(kProductKey, "configVersion", text));
  EXPECT_TRUE(text.IsEmpty());
  // A missing key fails the same way as a missing value.
  EXPECT_FALSE(ReadDWORDFromRegistryHKCU("SOFTWARE\\Missing", "LoggingLevel", level));
  EXPECT_EQ(level, 0u);
  // A null string is refused rather than written.
  EXPECT_FALSE(WriteStrToRegistryHKCU(kProductKey, "x", nullptr));
}

TEST_F(SupportRegistryTest, DwordReadsNeedType4AndFourBytes) {
  struct Case {
    const char* name;
    RegistryValue value;
    bool found;
    uint32_t expected;
  } cases[] = {
      {"dword", RegistryValue::Dword(0x01020304), true, 0x01020304},
      {"string three", RegistryValue::String("3"), false, 0},
      {"short dword", RegistryValue{kRegDword, std::string("\x01\x00", 2)}, false, 0},
      {"long dword", RegistryValue{kRegDword, std::string(8, '\x01')}, false, 0},
      {"binary", RegistryValue{kRegBinary, std::string("\x01\x00\x00\x00", 4)}, false, 0},
  };
  // Only kRegDword data of exactly four bytes reads. A string "3", two or eight bytes of DWORD
  // data, and four bytes of binary all fail and replace the 77 with 0.
  for (const Case& c : cases) {
    Put(c.name, c.value);
    uint32_t out = 77;
    EXPECT_EQ(ReadDWORDFromRegistryHKCU(kProductKey, c.name, out), c.found) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST_F(SupportRegistryTest, StringsUpTo999BytesAreRead) {
  struct Case {
    size_t length;
    bool found;
  } cases[] = {{0, false}, {1, true}, {999, true}, {1000, false}, {1200, false}};
  // Lengths 1 and 999 read back whole. 1000 and 1200 are written but cannot be read. An empty
  // string counts as not found, and every failure leaves out empty.
  for (const Case& c : cases) {
    std::string text(c.length, 'u');
    ASSERT_TRUE(WriteStrToRegistryHKCU(kProductKey, "KTRV ES URL", text.c_str()));
    QrvString out;
    EXPECT_EQ(ReadStrFromRegistryHKCU(kProductKey, "KTRV ES URL", out), c.found) << c.length;
    EXPECT_EQ(out.Length(), c.found ? static_cast<int32_t>(c.length) : 0);
  }
  // The type is not tested: a DWORD reads as its bytes up to the first zero.
  Put("dword", RegistryValue::Dword(0x00434241));
  QrvString out;
  EXPECT_TRUE(ReadStrFromRegistryHKCU(kProductKey, "dword", out));
  EXPECT_STREQ(out.CStr(), "ABC");
  // Data without a terminator gets one after its last byte, within the same limit.
  Put("raw", RegistryValue{kRegSz, std::string(1000, 'r')});
  // 1000 unterminated bytes leave no room for the added terminator within the limit; 999 bytes do.
  EXPECT_FALSE(ReadStrFromRegistryHKCU(kProductKey, "raw", out));
  Put("raw", RegistryValue{kRegSz, std::string(999, 'r')});
  EXPECT_TRUE(ReadStrFromRegistryHKCU(kProductKey, "raw", out));
}

TEST_F(SupportRegistryTest, DeletingAndMakingKeys) {
  // No key: the deletion fails; a missing value in an existing key counts as deleted.
  EXPECT_FALSE(DeleteValueFromRegistry(kHKCU, kProductKey, "nextConfigVersion"));
  ASSERT_TRUE(MakeSureRegistryPathExists(kHKCU, kProductKey));
  EXPECT_TRUE(PlatformRegistry().KeyExists(kHKCU, kProductKey));
  EXPECT_TRUE(DeleteValueFromRegistry(kHKCU, kProductKey, "nextConfigVersion"));
  ASSERT_TRUE(WriteStrToRegistryHKCU(kProductKey, "nextConfigVersion", "7"));
  EXPECT_TRUE(DeleteValueFromRegistry(kHKCU, kProductKey, "nextConfigVersion"));
  QrvString out;
  EXPECT_FALSE(ReadStrFromRegistryHKCU(kProductKey, "nextConfigVersion", out));
  // An empty or null path succeeds. A doubled backslash, which is an empty path component, fails.
  EXPECT_TRUE(MakeSureRegistryPathExists(kHKCU, ""));
  EXPECT_TRUE(MakeSureRegistryPathExists(kHKCU, nullptr));
  EXPECT_FALSE(MakeSureRegistryPathExists(kHKCU, "bad\\\\path"));
  // A store that cannot be written: the write reports it.
  std::filesystem::create_directories(m_env.Dir() / "store.reg");
  m_env.Set("QRV_REGISTRY", (m_env.Dir() / "store.reg").string());  // a directory, not a file
  EXPECT_FALSE(WriteDWORDToRegistryHKCU(kProductKey, "LoggingLevel", 1));
}

}  // namespace
