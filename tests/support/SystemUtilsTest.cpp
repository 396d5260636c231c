/*
 * Tests the disk-space queries, the service state check, and the server install and data directory
 * lookups of SystemUtils. ServerPaths gives each test a private registry file and clears the
 * cached server paths before and after it, because a data directory, once found, is kept. Services
 * puts a script named systemctl first in PATH. The script writes its arguments to FAKE_ARGS,
 * prints FAKE_OUT and exits with FAKE_EXIT, so each case controls what ServiceIsCurrentlyRunning
 * sees.
 */
#include "support/SystemUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TempEnv.h"

namespace fs = std::filesystem;

namespace {

const char* const kServerKey = "Software\\VelquistGembrel";

// A private registry file and empty caches for each test.
class ServerPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("QRV_REGISTRY", (env.Dir() / "registry.reg").string());
    // Clearing the caches here and in TearDown stops a test from seeing paths read from another
    // test's registry file.
    Utils::ResetServerPathCaches();
  }
  void TearDown() override {
    Utils::ResetServerPathCaches();
  }
  void SetMachineString(const char* key, const char* name, const std::string& value) {
    ASSERT_TRUE(PlatformRegistry().CreateKey(RegistryRoot::kLocalMachine, key));
    ASSERT_EQ(PlatformRegistry().WriteValue(RegistryRoot::kLocalMachine, key, name,
                                            RegistryValue::String(value)),
              RegistryStatus::kOk);
  }
  TempEnv env;
};

// A stand-in for systemctl first in PATH: prints $FAKE_OUT, records its arguments, exits
// with $FAKE_EXIT.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path tool = env.Dir() / "systemctl";
    // $FAKE_OUT is printf's format, so the cases' backslash-n text prints as real newlines.
    TempEnv::Spit(tool, "#!/bin/sh\necho \"$@\" > \"$FAKE_ARGS\"\nprintf \"$FAKE_OUT\"\n"
                        "exit ${FAKE_EXIT:-0}\n");
    chmod(tool.c_str(), 0755);
    // The script's directory comes first, so this systemctl is found ahead of any in the system
    // directories.
    env.Set("PATH", env.Dir().string() + ":/usr/bin:/bin");
    env.Set("FAKE_ARGS", (env.Dir() / "args").string());
  }
  TempEnv env;
};

}  // namespace

TEST(DiskSpace, FreeMegabytesAndBlockSize) {
  EXPECT_GE(Utils::GetNumMegaBytesFreeDiskSpace("/tmp"), 0);
  EXPECT_EQ(Utils::GetNumMegaBytesFreeDiskSpace(nullptr), -1);
  EXPECT_EQ(Utils::GetNumMegaBytesFreeDiskSpace(""), -1);
  EXPECT_EQ(Utils::GetNumMegaBytesFreeDiskSpace("/nonexistent/dir"), -1);
  // The block size must be positive with a single bit set. block & (block - 1) clears the lowest
  // set bit, so 4096 gives 0.
  int block = Utils::GetBlockSizeForFileSystem("/");
  EXPECT_GT(block, 0);
  EXPECT_EQ(block & (block - 1), 0) << block;  // a power of two
  EXPECT_EQ(Utils::GetBlockSizeForFileSystem(nullptr), -1);
  EXPECT_EQ(Utils::GetBlockSizeForFileSystem("/nonexistent/dir"), -1);
}

TEST_F(Services, StateOfTheUnit) {
  struct Case {
    const char* output;
    int exitCode;
    bool running;
  } cases[] = {
      {"ActiveState=active\\nLoadState=loaded\\n", 0, true},
      {"LoadState=loaded\\nActiveState=reloading\\n", 0, true},
      {"ActiveState=activating\\nLoadState=loaded\\n", 0, true},
      {"ActiveState=deactivating\\nLoadState=loaded\\n", 0, false},
      {"ActiveState=inactive\\nLoadState=loaded\\n", 0, false},
      {"ActiveState=failed\\nLoadState=loaded\\n", 0, false},
      {"ActiveState=inactive\\nLoadState=not-found\\n", 0, false},  // not installed
      {"System has not been booted with systemd as init system (PID 1).\\n", 1, false},
      {"", 0, false},
  };
  // A unit counts as running when ActiveState is active, reloading or activating, in either line
  // order. Deactivating, inactive, failed and not-found units, a failing systemctl and empty
  // output all count as not running.
  for (const Case& c : cases) {
    env.Set("FAKE_OUT", c.output);
    env.Set("FAKE_EXIT", std::to_string(c.exitCode));
    EXPECT_EQ(Utils::ServiceIsCurrentlyRunning("mail-relay"), c.running) << c.output;
  }
  // Only the last case's arguments remain, because the script overwrites the file. They request
  // the two properties, with -- before the unit name.
  EXPECT_EQ(TempEnv::Slurp(env.Dir() / "args"), "show -p ActiveState,LoadState -- mail-relay\n");
  EXPECT_FALSE(Utils::ServiceIsCurrentlyRunning(nullptr));
}

TEST_F(Services, NoServiceManagerMeansNotRunning) {
  // With the script removed and PATH holding only the temporary directory, no systemctl can be
  // found.
  fs::remove(env.Dir() / "systemctl");
  env.Set("PATH", env.Dir().string());
  EXPECT_FALSE(Utils::ServiceIsCurrentlyRunning("mail-relay"));
}

TEST_F(ServerPaths, RegistryStringsFitTheBuffer) {
  QrvString out("old");
  // A missing key fails. Once the key exists, a missing value succeeds and empties out.
  EXPECT_FALSE(myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, "installPath", &out));
  SetMachineString(kServerKey, "other", "x");
  EXPECT_TRUE(myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, "installPath", &out));
  EXPECT_TRUE(out.IsEmpty());  // the key is there, the value is not
  // 499 bytes fit; 500 bytes fail.
  SetMachineString(kServerKey, "installPath", std::string(499, 'p'));
  EXPECT_TRUE(myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, "installPath", &out));
  EXPECT_EQ(out.Length(), 499);
  SetMachineString(kServerKey, "installPath", std::string(500, 'p'));
  EXPECT_FALSE(myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, "installPath", &out));
  EXPECT_FALSE(myReadStrFromRegistry(RegistryRoot::kLocalMachine, nullptr, "x", &out));
  EXPECT_FALSE(myReadStrFromRegistry(RegistryRoot::kLocalMachine, kServerKey, "x", nullptr));
}

TEST_F(ServerPaths, InstallPathAndDataDirectory) {
  QrvString out;
  EXPECT_FALSE(Utils::GetServerInstallPath(out));
  EXPECT_FALSE(Utils::GetServerDataDir(out));
  SetMachineString(kServerKey, "installPath", "");
  EXPECT_FALSE(Utils::GetServerInstallPath(out));  // an empty path is no path

  fs::path install = env.Dir() / "gw";
  fs::create_directories(install);
  // Backslashes become '/' and the trailing separators are dropped, so "<dir>\gw\\" gives the gw
  // path that was created above.
  SetMachineString(kServerKey, "installPath", env.Dir().string() + "\\gw\\\\");
  ASSERT_TRUE(Utils::GetServerInstallPath(out));
  EXPECT_EQ(std::string(out.CStr()), install.string());

  struct Case {
    const char* xml;  // null: no datadir.xml
    const char* expected;  // null: false
  } cases[] = {
      {nullptr, nullptr},
      {"<config></config>", nullptr},
      {"<config><datadir>/</datadir></config>", nullptr},  // one byte is too short
      {"<config><datadir>/srv/data</config>", nullptr},
      {"<config><datadir>\\srv\\data\\</datadir></config>", "/srv/data"},
      {"<c><datadir>/a</datadir><datadir>/b</datadir></c>", "/a"},
  };
  // The data directory comes from datadir.xml in the install directory. A missing file, no datadir
  // element, a one-byte value or an unclosed element all fail. Backslashes become '/' with the
  // trailing one dropped, and of two datadir elements the first wins.
  for (const Case& c : cases) {
    // Each case clears the cache and the previous case's file first.
    Utils::ResetServerPathCaches();
    fs::remove(install / "datadir.xml");
    if (c.xml != nullptr) TempEnv::Spit(install / "datadir.xml", c.xml);
    bool found = Utils::GetServerDataDir(out);
    EXPECT_EQ(found, c.expected != nullptr) << (c.xml ? c.xml : "(none)");
    if (found && c.expected != nullptr) {
      EXPECT_STREQ(out.CStr(), c.expected);
    }
  }
  // Cached once found: a changed file is not read again.
  TempEnv::Spit(install / "datadir.xml", "<datadir>/elsewhere</datadir>");
  ASSERT_TRUE(Utils::GetServerDataDir(out));
  EXPECT_STREQ(out.CStr(), "/a");
}

