/*
 * Tests QrvInitLogging, which reads the install path and LoggingLevel from a registry file and
 * opens the shared log under XDG_DATA_HOME. Each test points both into its own TempEnv directory.
 * TearDown closes the log and turns it off, so the shared logger carries no state into the next
 * test.
 */
#include "support/LogInit.h"

#include <gtest/gtest.h>

#include "model/QrvString.h"
#include "support/Log.h"
#include "support/Registry.h"
#include "TempEnv.h"

namespace {

namespace fs = std::filesystem;

class LogInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables point into the temporary directory, so a test's registry and log never touch
    // the user's.
    m_env.Set("QRV_REGISTRY", (m_env.Dir() / "registry.reg").string());
    m_env.Set("XDG_DATA_HOME", (m_env.Dir() / "data").string());
    m_productDir = m_env.Dir() / "data" / "Quorvane" / "Zelvo Quorvane Plivet for Outlook";
    m_logFile = m_productDir / "PlivetForOutlook.log";
  }
  void TearDown() override {
    QrvTheLog().Close();
    QrvTheLog().SetLevel(kLogOff);
  }
  // An installed product: the install path and the maker's directory exist.
  void Install() {
    ASSERT_TRUE(WriteStrToRegistryHKCU(kProductKey, "Install Path", m_env.Dir().c_str()));
    fs::create_directories(m_productDir.parent_path());
  }
  // 99 marks a value that could not be read as a DWORD; no case stores 99.
  uint32_t StoredLevel() {
    uint32_t level = 99;
    return ReadDWORDFromRegistryHKCU(kProductKey, "LoggingLevel", level) ? level : 99;
  }

  TempEnv m_env;
  fs::path m_productDir;
  fs::path m_logFile;
};

// Without an install path, the stored level 3 is ignored and the level set beforehand is reset to
// off, even though the log's directory exists.
TEST_F(LogInitTest, WithoutInstallPathNothingIsOpened) {
  QrvTheLog().SetLevel(kLogDevInfo);
  fs::create_directories(m_productDir);
  ASSERT_TRUE(WriteDWORDToRegistryHKCU(kProductKey, "LoggingLevel", 3));
  QrvInitLogging();
  EXPECT_EQ(QrvTheLog().Level(), kLogOff);
  EXPECT_FALSE(QrvTheLog().IsOpen());
  EXPECT_FALSE(fs::exists(m_logFile));
}

// Only DWORDs 0 to 3 map to levels. An absent value gives the error level and is written back as
// 1, and 7 or a string value also fall back to error.
TEST_F(LogInitTest, LevelFromTheRegistry) {
  struct Case {
    const char* name;
    RegistryValue stored;  // type kRegNone: absent
    int level;
    uint32_t storedAfter;  // 99: unchanged string
  } cases[] = {
      {"absent", {}, kLogError, 1},
      {"zero", RegistryValue::Dword(0), kLogOff, 0},
      {"one", RegistryValue::Dword(1), kLogError, 1},
      {"two", RegistryValue::Dword(2), kLogInfo, 2},
      {"three", RegistryValue::Dword(3), kLogDevInfo, 3},
      {"seven", RegistryValue::Dword(7), kLogError, 7},
      {"string three", RegistryValue::String("3"), kLogError, 1},
  };
  Install();
  for (const Case& c : cases) {
    // Cleared each round, so a case starts from only what it stores.
    DeleteValueFromRegistry(RegistryRoot::kCurrentUser, kProductKey, "LoggingLevel");
    if (c.stored.type != kRegNone) {
      ASSERT_EQ(PlatformRegistry().WriteValue(RegistryRoot::kCurrentUser, kProductKey,
                                              "LoggingLevel", c.stored),
                RegistryStatus::kOk);
    }
    QrvInitLogging();
    EXPECT_EQ(QrvTheLog().Level(), c.level) << c.name;
    EXPECT_EQ(StoredLevel(), c.storedAfter) << c.name;
  }
}

TEST_F(LogInitTest, AbsentLevelWritesOnlyErrorLines) {
  Install();
  QrvInitLogging();
  ASSERT_TRUE(QrvTheLog().IsOpen());
  EXPECT_EQ(QrvTheLog().Path(), m_logFile.string());
  LOG_ERROR("kept");
  LOG_INFO("dropped");
  LOG_DEVINFO("dropped");
  std::string text = TempEnv::Slurp(m_logFile);
  // At the error level, lines are tab-separated and end in CRLF, and info and dev-info lines are
  // dropped.
  EXPECT_NE(text.find("\tError\tkept\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
}

// The log's own directory is created only when its parent exists; the level is set even when no
// file opens.
TEST_F(LogInitTest, OnlyTheLastDirectoryLevelIsCreated) {
  ASSERT_TRUE(WriteStrToRegistryHKCU(kProductKey, "Install Path", "/opt/quorvane"));
  ASSERT_TRUE(WriteDWORDToRegistryHKCU(kProductKey, "LoggingLevel", 2));
  QrvInitLogging();  // "Quorvane" is missing: no file, but the level is set
  EXPECT_FALSE(QrvTheLog().IsOpen());
  EXPECT_FALSE(fs::exists(m_productDir.parent_path()));
  EXPECT_EQ(QrvTheLog().Level(), kLogInfo);

  fs::create_directories(m_productDir.parent_path());
  QrvInitLogging();
  EXPECT_TRUE(QrvTheLog().IsOpen());
  EXPECT_TRUE(fs::is_directory(m_productDir));
}

TEST_F(LogInitTest, ALogAbove5MiBStartsAgainEmpty) {
  Install();
  fs::create_directories(m_productDir);
  // A file of exactly kLogTruncateSize is appended to; one byte more empties it before the new
  // line.
  for (int64_t size : {kLogTruncateSize, kLogTruncateSize + 1}) {
    TempEnv::Spit(m_logFile, std::string(static_cast<size_t>(size), 'o'));
    QrvInitLogging();
    LOG_ERROR("after start-up");
    std::string text = TempEnv::Slurp(m_logFile);
    if (size == kLogTruncateSize) {
      EXPECT_EQ(text.substr(0, 4), "oooo") << "appended";
      EXPECT_GT(text.size(), static_cast<size_t>(size));
    } else {
      EXPECT_LT(text.size(), 100u) << "emptied";
      EXPECT_NE(text.find("after start-up"), std::string::npos);
    }
  }
}

TEST_F(LogInitTest, ReconnectingAtLevel3NamesTheFile) {
  Install();
  ASSERT_TRUE(WriteDWORDToRegistryHKCU(kProductKey, "LoggingLevel", 3));
  QrvInitLogging();  // the level is set after the line: dropped
  QrvInitLogging();
  std::string text = TempEnv::Slurp(m_logFile);
  std::string line = "COutlookAddin::InitLogging strLogFile = " + m_logFile.string() + "\r\n";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // Equal first and last positions prove the line occurs exactly once.
  EXPECT_EQ(text.find(line), text.rfind(line)) << "written once";
}

}  // namespace
