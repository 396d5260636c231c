// The system registry behind the platform's registry interface and the add-in's registry
// functions, in a scratch key below HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <string>

#include "WinTestSupport.h"
#include "model/QrvString.h"
#include "platform/Registry.h"
#include "support/Registry.h"

namespace {

TEST(WindowsRegistry, KeysAndValuesRoundTrip) {
  ScratchKey scratch;
  RegistryStore& store = PlatformRegistry();
  const std::string key = scratch.Subkey() + "\\Product";
  const std::string child = key + "\\Child\\Grandchild";
  EXPECT_FALSE(store.KeyExists(RegistryRoot::kCurrentUser, key));
  EXPECT_EQ(store.WriteValue(RegistryRoot::kCurrentUser, key, "x", RegistryValue::Dword(1)),
            RegistryStatus::kNotFound);  // the key must exist first
  ASSERT_TRUE(store.CreateKey(RegistryRoot::kCurrentUser, child));  // intermediate keys too
  EXPECT_TRUE(store.KeyExists(RegistryRoot::kCurrentUser, key));

  struct Case {
    const char* name;
    RegistryValue value;
  } cases[] = {
      {"Install Path", RegistryValue::String("C:\\Program Files\\Quorvane")},
      {"", RegistryValue::String("the default value")},
      {"LoggingLevel", RegistryValue::Dword(0x01020304)},
      {"Empty", RegistryValue::String("")},
      {"Latin", RegistryValue::String("Gr\xFC\xDF" "e")},  // system code page bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(store.WriteValue(RegistryRoot::kCurrentUser, key, c.name, c.value),
              RegistryStatus::kOk);
    RegistryValue read;
    ASSERT_EQ(store.ReadValue(RegistryRoot::kCurrentUser, key, c.name, &read), RegistryStatus::kOk);
    EXPECT_EQ(read.type, c.value.type);
    EXPECT_EQ(read.data, c.value.data);
  }
  // Names compare without regard to case, as the registry does.
  RegistryValue level;
  ASSERT_EQ(store.ReadValue(RegistryRoot::kCurrentUser, key, "LOGGINGLEVEL", &level),
            RegistryStatus::kOk);
  EXPECT_EQ(RegistryValueToDword(level), 0x01020304u);
  EXPECT_EQ(store.ListValues(RegistryRoot::kCurrentUser, key).size(), std::size(cases));
  auto subkeys = store.ListSubkeys(RegistryRoot::kCurrentUser, key);
  ASSERT_EQ(subkeys.size(), 1u);
  EXPECT_EQ(subkeys[0], "Child");

  EXPECT_EQ(store.DeleteValue(RegistryRoot::kCurrentUser, key, "Empty"), RegistryStatus::kOk);
  EXPECT_EQ(store.DeleteValue(RegistryRoot::kCurrentUser, key, "Empty"),
            RegistryStatus::kNotFound);
  EXPECT_EQ(store.ReadValue(RegistryRoot::kCurrentUser, key, "missing", nullptr),
            RegistryStatus::kNotFound);
  // A key goes with everything below it.
  EXPECT_EQ(store.DeleteKey(RegistryRoot::kCurrentUser, key), RegistryStatus::kOk);
  EXPECT_FALSE(store.KeyExists(RegistryRoot::kCurrentUser, child));
  EXPECT_FALSE(store.KeyExists(RegistryRoot::kCurrentUser, key));
  EXPECT_EQ(store.DeleteKey(RegistryRoot::kCurrentUser, key), RegistryStatus::kNotFound);
}

TEST(WindowsRegistry, AddinFunctions) {
  ScratchKey scratch;
  const std::string product = scratch.Subkey() + "\\Quorvane\\Product";
  // Writing into a key that does not exist creates it.
  ASSERT_TRUE(WriteStrToRegistryHKCU(product.c_str(), "KTRV ES URL", "https://example.test/"));
  QrvString text;
  ASSERT_TRUE(ReadStrFromRegistryHKCU(product.c_str(), "KTRV ES URL", text));
  EXPECT_STREQ(text.CStr(), "https://example.test/");

  // A DWORD stored as a string reads as missing; a DWORD reads back.
  ASSERT_TRUE(WriteStrToRegistryHKCU(product.c_str(), "LoggingLevel", "3"));
  uint32_t level = 7;
  EXPECT_FALSE(ReadDWORDFromRegistryHKCU(product.c_str(), "LoggingLevel", level));
  EXPECT_EQ(level, 0u);
  ASSERT_TRUE(WriteDWORDToRegistryHKCU(product.c_str(), "LoggingLevel", 3));
  EXPECT_TRUE(ReadDWORDFromRegistryHKCU(product.c_str(), "LoggingLevel", level));
  EXPECT_EQ(level, 3u);

  // 999 bytes fit the buffer with their terminator; 1,200 do not and read as missing.
  ASSERT_TRUE(WriteStrToRegistryHKCU(product.c_str(), "Fits", std::string(999, 'a').c_str()));
  EXPECT_TRUE(ReadStrFromRegistryHKCU(product.c_str(), "Fits", text));
  EXPECT_EQ(text.Length(), 999);
  ASSERT_TRUE(WriteStrToRegistryHKCU(product.c_str(), "Long", std::string(1200, 'b').c_str()));
  EXPECT_FALSE(ReadStrFromRegistryHKCU(product.c_str(), "Long", text));
  EXPECT_TRUE(text.IsEmpty());

  // Deleting a missing value succeeds; a missing key does not.
  EXPECT_TRUE(DeleteValueFromRegistry(RegistryRoot::kCurrentUser, product.c_str(), "Long"));
  EXPECT_TRUE(DeleteValueFromRegistry(RegistryRoot::kCurrentUser, product.c_str(), "Long"));
  EXPECT_FALSE(DeleteValueFromRegistry(RegistryRoot::kCurrentUser,
                                       (scratch.Subkey() + "\\Missing").c_str(), "Long"));
}

}  // namespace
