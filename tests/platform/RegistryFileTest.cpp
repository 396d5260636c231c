/*
 * Tests the file-backed registry. Written values land in the text format of the Windows registry
 * editor, with CR LF lines; they read back without regard to case; and comments, unknown forms and
 * other roots of an existing file are kept. Each test works in a fresh temporary directory whose
 * sub folder does not exist yet. Further tests cover keys and their subtrees, malformed files that
 * read as empty and are set aside before the next write, a path that cannot be read, where the
 * file's location comes from, and two processes writing at once.
 */
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
constexpr RegistryRoot kHKCU = RegistryRoot::kCurrentUser;
constexpr const char* kKey = "SOFTWARE\\Quorvane\\Test";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Spit(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class RegistryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qrv-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // The parent folder "sub" is not created here. Tests that write the file by hand create it
    // first; the others rely on the registry to create it.
    m_path = m_dir / "sub" / "registry.reg";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Any status other than kOk gives "<missing>", so a test can compare absent and present values
  // as plain strings.
  std::string Str(RegistryFile& reg, std::string_view subkey, std::string_view name) {
    RegistryValue value;
    if (reg.ReadValue(kHKCU, subkey, name, &value) != RegistryStatus::kOk) return "<missing>";
    return value.data;
  }

  fs::path m_dir;
  fs::path m_path;
};

TEST_F(RegistryFileTest, WritesTheEditorFormatAndReadsItBack) {
  RegistryFile reg(m_path);
  EXPECT_FALSE(reg.KeyExists(kHKCU, kKey));
  // Writing into a key that was never created fails with kNotFound; the key is not made.
  EXPECT_EQ(reg.WriteValue(kHKCU, kKey, "x", RegistryValue::Dword(1)), RegistryStatus::kNotFound);
  ASSERT_TRUE(reg.CreateKey(kHKCU, kKey));
  ASSERT_EQ(reg.WriteValue(kHKCU, kKey, "Install Path", RegistryValue::String("C:\\a \"b\"")),
            RegistryStatus::kOk);
  ASSERT_EQ(reg.WriteValue(kHKCU, kKey, "LoggingLevel", RegistryValue::Dword(0xA1)),
            RegistryStatus::kOk);
  ASSERT_EQ(reg.WriteValue(kHKCU, kKey, "", RegistryValue::String("default")),
            RegistryStatus::kOk);
  // Each parent key gets its own empty section, and backslashes and quotes in strings are escaped.
  // A dword is written as eight lowercase hex digits (0xA1 becomes 000000a1), and the unnamed
  // value is written as @.
  EXPECT_EQ(Slurp(m_path),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE]\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Test]\r\n"
            "\"Install Path\"=\"C:\\\\a \\\"b\\\"\"\r\n"
            "\"LoggingLevel\"=dword:000000a1\r\n"
            "@=\"default\"\r\n\r\n");
  // String values read back with a NUL byte added after their 8 characters.
  EXPECT_EQ(Str(reg, kKey, "Install Path"), std::string("C:\\a \"b\"", 8) + '\0');
  // Key and value names compare without regard to case.
  RegistryValue level;
  ASSERT_EQ(reg.ReadValue(kHKCU, "software\\QUORVANE\\test", "logginglevel", &level),
            RegistryStatus::kOk);
  EXPECT_EQ(level.type, kRegDword);
  EXPECT_EQ(RegistryValueToDword(level), 0xA1u);
  EXPECT_EQ(Str(reg, kKey, ""), std::string("default") + '\0');
  // The roots are distinct.
  EXPECT_EQ(reg.ReadValue(RegistryRoot::kLocalMachine, kKey, "LoggingLevel", nullptr),
            RegistryStatus::kNotFound);
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  // The file is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryFileTest, StringsTheQuotedFormCannotCarryGoAsHex) {
  RegistryFile reg(m_path);
  ASSERT_TRUE(reg.CreateKey(kHKCU, kKey));
  std::string text = "line one\r\nline \"two\"\x01";
  ASSERT_EQ(reg.WriteValue(kHKCU, kKey, "multi", RegistryValue::String(text)),
            RegistryStatus::kOk);
  // A CR, LF or control byte cannot appear in the quoted form, so the value is stored as hex(1)
  // bytes. It still reads back as kRegSz, with its NUL.
  EXPECT_NE(Slurp(m_path).find("\"multi\"=hex(1):6c,69,6e,65"), std::string::npos);
  RegistryValue back;
  ASSERT_EQ(RegistryFile(m_path).ReadValue(kHKCU, kKey, "multi", &back), RegistryStatus::kOk);
  EXPECT_EQ(back.type, kRegSz);
  EXPECT_EQ(back.data, text + '\0');
  // Names with line breaks cannot be stored at all.
  EXPECT_EQ(reg.WriteValue(kHKCU, kKey, "a\nb", RegistryValue::Dword(1)), RegistryStatus::kFailed);
  // Key paths with an empty component or a trailing backslash are refused as well.
  EXPECT_FALSE(reg.CreateKey(kHKCU, "A\\\\B"));
  EXPECT_FALSE(reg.CreateKey(kHKCU, "A\\"));
}

TEST_F(RegistryFileTest, OtherFormsAndCommentsSurviveARewrite) {
  fs::create_directories(m_path.parent_path());
  const std::string kept =
      "; written by the installer\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Test]\r\n"
      "\"Multi\"=hex(7):41,00,42,00,00,00,\\\r\n"
      "  00,00\r\n"
      "; a comment among values\r\n"
      "\"Bin\"=hex:01,ff\r\n"
      "\"Short\"=hex(4):01,00\r\n"
      "\"Odd\"=str(2):\"%TEMP%\"\r\n";
  // The starting file has a byte-order mark, LF line ends, comments, a hex(7) value continued on a
  // second line, a two-byte hex(4), a str(2) form and a section under another root.
  Spit(m_path, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n" + kept +
                   "[HKEY_USERS\\Other]\n\"v\"=\"w\"\n");
  RegistryFile reg(m_path);
  RegistryValue value;
  ASSERT_EQ(reg.ReadValue(kHKCU, kKey, "Multi", &value), RegistryStatus::kOk);
  EXPECT_EQ(value.type, kRegMultiSz);
  // The 6 bytes on the first line and the 2 on the continuation line join into 8.
  EXPECT_EQ(value.data, std::string("A\0B\0\0\0\0\0", 8));
  ASSERT_EQ(reg.ReadValue(kHKCU, kKey, "Short", &value), RegistryStatus::kOk);
  // A hex(4) value of the wrong length keeps its two bytes as given.
  EXPECT_EQ(value.type, kRegDword);
  EXPECT_EQ(value.data.size(), 2u);
  ASSERT_EQ(reg.ReadValue(kHKCU, kKey, "Odd", &value), RegistryStatus::kOk);
  // The unknown str(2) form reads as kRegNone.
  EXPECT_EQ(value.type, kRegNone);

  ASSERT_EQ(reg.WriteValue(kHKCU, kKey, "New", RegistryValue::Dword(2)), RegistryStatus::kOk);
  std::string after = Slurp(m_path);
  // The new value goes after the last existing one, and the kept text is unchanged. The other
  // root's section survives, its lines now ending in CR LF.
  EXPECT_NE(after.find(kept + "\"New\"=dword:00000002\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[HKEY_USERS\\Other]\r\n\"v\"=\"w\"\r\n"), std::string::npos) << after;
  // A long binary value is wrapped the way the editor wraps it and reads back whole.
  RegistryValue big{kRegBinary, std::string(100, '\x5a')};
  ASSERT_EQ(reg.WriteValue(kHKCU, kKey, "Big", big), RegistryStatus::kOk);
  // Continuation lines start with a backslash, CR LF and two spaces; a fresh instance reads all
  // 100 bytes back.
  EXPECT_NE(Slurp(m_path).find(",\\\r\n  5a,"), std::string::npos);
  ASSERT_EQ(RegistryFile(m_path).ReadValue(kHKCU, kKey, "Big", &value), RegistryStatus::kOk);
  EXPECT_EQ(value.data, big.data);
}

TEST_F(RegistryFileTest, KeysAreCreatedListedAndDeletedWithTheirSubkeys) {
  RegistryFile reg(m_path);
  ASSERT_TRUE(reg.CreateKey(RegistryRoot::kClassesRoot, "CLSID\\{1}\\InprocServer32"));
  ASSERT_TRUE(reg.CreateKey(RegistryRoot::kClassesRoot, "clsid\\{2}"));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kClassesRoot, "CLSID"));
  // The empty path names the root itself, which counts as existing.
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kClassesRoot, ""));
  // A prefix of a key's name is not itself a key.
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kClassesRoot, "CLSID\\{1}\\Inproc"));
  EXPECT_EQ(reg.ListSubkeys(RegistryRoot::kClassesRoot, "CLSID"),
            (std::vector<std::string>{"{1}", "{2}"}));
  EXPECT_EQ(reg.DeleteKey(RegistryRoot::kClassesRoot, "CLSID\\{1}"), RegistryStatus::kOk);
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kClassesRoot, "CLSID\\{1}\\InprocServer32"));
  EXPECT_EQ(reg.DeleteKey(RegistryRoot::kClassesRoot, "CLSID\\{1}"), RegistryStatus::kNotFound);
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kClassesRoot, "CLSID\\{2}"));
  // A key known only through a section below it takes values like any other.
  Spit(m_path, "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\\B\\C]\n");
  EXPECT_EQ(reg.WriteValue(kHKCU, "A", "v", RegistryValue::Dword(3)), RegistryStatus::kOk);
  EXPECT_EQ(reg.DeleteValue(kHKCU, "A", "v"), RegistryStatus::kOk);
  EXPECT_EQ(reg.DeleteValue(kHKCU, "A", "v"), RegistryStatus::kNotFound);
}

// name becomes the test's name, text is written as the whole file, and reason must appear in what
// is printed to stderr.
struct MalformedCase {
  const char* name;
  const char* text;
  const char* reason;
};

class RegistryMalformedTest : public RegistryFileTest,
                              public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(RegistryMalformedTest, ReadsAsEmptyAndIsKeptBeforeTheNextWrite) {
  const MalformedCase& c = GetParam();
  fs::create_directories(m_path.parent_path());
  Spit(m_path, c.text);
  RegistryFile reg(m_path);
  ::testing::internal::CaptureStderr();
  // Reading a malformed file fails softly, as not found, and the printed message names both the
  // file and the reason.
  EXPECT_EQ(reg.ReadValue(kHKCU, kKey, "a", nullptr), RegistryStatus::kNotFound);
  EXPECT_FALSE(reg.KeyExists(kHKCU, kKey));
  std::string diagnostic = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(diagnostic.find(m_path.string()), std::string::npos) << diagnostic;
  EXPECT_NE(diagnostic.find(c.reason), std::string::npos) << diagnostic;

  // The first write moves the bad file aside as exactly one registry.reg.bad- copy holding its
  // original bytes, then writes a fresh file that a new instance can read.
  ASSERT_TRUE(reg.CreateKey(kHKCU, kKey));
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(m_path.parent_path()))
    if (entry.path().filename().string().starts_with("registry.reg.bad-"))
      backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(Slurp(backups[0]), c.text);
  EXPECT_TRUE(RegistryFile(m_path).KeyExists(kHKCU, kKey));
}

// Each case breaks one rule of the format; for example, 123456789 has nine hex digits, one more
// than a dword can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMalformedTest,
    ::testing::Values(
        MalformedCase{"NoHeader", "[HKEY_CURRENT_USER\\X]\n\"a\"=\"b\"\n", "first line"},
        MalformedCase{"Utf16", "\xFF\xFEW\0i\0n\0", "UTF-16"},
        MalformedCase{"ValueBeforeKey", "REGEDIT4\n\"a\"=\"b\"\n", "line 2: value before"},
        MalformedCase{"OpenString",
                      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n"
                      "\"a\"=\"b\n",
                      "line 3: string value"},
        MalformedCase{"BadDword",
                      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n"
                      "\"a\"=dword:123456789\n",
                      "dword"},
        MalformedCase{"BadHex",
                      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n"
                      "\"a\"=hex:0g\n",
                      "hex data"},
        MalformedCase{"Garbage", "Windows Registry Editor Version 5.00\nhello\n", "neither"},
        MalformedCase{"OpenKey", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\n",
                      "not closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryFileTest, AnUnreadableFileIsNeverReplaced) {
  // A directory at the file's path can be neither read nor replaced: writes fail, reads give
  // kFailed, and the directory stays.
  fs::create_directories(m_path);  // a directory where the file should be
  RegistryFile reg(m_path);
  EXPECT_FALSE(reg.CreateKey(kHKCU, kKey));
  EXPECT_EQ(reg.ReadValue(kHKCU, kKey, "a", nullptr), RegistryStatus::kFailed);
  EXPECT_TRUE(fs::is_directory(m_path));
}

TEST_F(RegistryFileTest, LocationComesFromTheEnvironment) {
  const char* saved[] = {"QRV_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::pair<std::string, std::optional<std::string>>> restore;
  for (const char* name : saved) {
    const char* v = std::getenv(name);
    restore.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  setenv("QRV_REGISTRY", "/x/r.reg", 1);
  // QRV_REGISTRY wins when set. Otherwise an absolute XDG_CONFIG_HOME is used, and a relative one
  // is ignored in favour of HOME/.config.
  EXPECT_EQ(RegistryFile::DefaultPath(), "/x/r.reg");
  unsetenv("QRV_REGISTRY");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(RegistryFile::DefaultPath(), "/cfg/quorvane/registry.reg");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(RegistryFile::DefaultPath(), "/home/u/.config/quorvane/registry.reg");
  // Restores the saved values and unsets those that were absent, so later tests see the original
  // environment.
  for (auto& [name, value] : restore) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

// Two processes write different values at the same time; neither loses any.
TEST_F(RegistryFileTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  constexpr int kWrites = 60;
  // The key exists before the children fork, so their writes do not fail with kNotFound.
  RegistryFile(m_path).CreateKey(kHKCU, kKey);
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    // Each child writes 60 values under its own prefix, p0- or p1-, so all 120 distinct names must
    // be present afterwards.
    if (children[p] == 0) {
      RegistryFile reg(m_path);
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
        if (reg.WriteValue(kHKCU, kKey, name, RegistryValue::Dword(static_cast<uint32_t>(i))) !=
            RegistryStatus::kOk)
          ++failures;
      }
      // _exit leaves without running the exit handlers or static destructors that belong to the
      // parent's test run; exit code 1 reports a failed write.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryFile reg(m_path);
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      RegistryValue value;
      std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
      ASSERT_EQ(reg.ReadValue(kHKCU, kKey, name, &value), RegistryStatus::kOk) << name;
      EXPECT_EQ(RegistryValueToDword(value), static_cast<uint32_t>(i));
    }
  }
  // No temporary file with ".tmp-" in its name may be left in the directory once both writers have
  // finished.
  for (const auto& entry : fs::directory_iterator(m_path.parent_path()))
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
