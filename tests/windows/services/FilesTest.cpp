// Files, moves, locks, folders, the shell-open record and processes on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "WinTestSupport.h"
#include "model/QrvString.h"
#include "model/QrvVector.h"
#include "support/FileUtils.h"
#include "support/Log.h"
#include "support/LockFiles.h"
#include "support/ProcessUtils.h"
#include "support/QrvDirs.h"
#include "support/ShellOpen.h"
#include "support/SystemUtils.h"

namespace {

// Counts calls to the sleep hook installed around the retried move; it is reset to zero just
// before that call so only its pauses are counted.
int g_sleeps = 0;
void CountSleep(int32_t) { ++g_sleeps; }

// Sets a file's last-write time to seconds since 1970.
void SetModTime(const std::string& path, int64_t seconds) {
  // SetFileTime needs only FILE_WRITE_ATTRIBUTES access, and sharing read and write lets this open
  // a file that another handle already holds.
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An ASSERT in a void helper only returns from the helper, so the calling test carries on after
  // a failure here.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // FILETIME counts 100-nanosecond ticks from 1601, and 116444736000000000 is the tick count at
  // 1970. For example, 1199181600 seconds gives 11991816000000000 ticks plus that offset.
  int64_t ticks = seconds * 10000000 + 116444736000000000LL;
  // FILETIME holds the 64-bit tick count as a low 32-bit half followed by a high 32-bit half.
  FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

TEST(WindowsFiles, ReadWriteMoveAndTimes) {
  ScratchDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string from = dir.File("from.txt"), to = dir.File("to.txt");
  ASSERT_TRUE(Utils::WriteFileToDisk(from.c_str(), "new", 3));
  ASSERT_TRUE(Utils::WriteFileToDisk(to.c_str(), "old", 3));
  int32_t length = -1;
  char* bytes = Utils::ReadFileFromDisk(from.c_str(), &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, length), "new");
  free(bytes);

  // Fail-if-exists leaves both files; replacing moves the source over the target.
  EXPECT_FALSE(Utils::MoveFileReplace(from.c_str(), to.c_str(), true));
  // The refused move left the target's old content untouched.
  EXPECT_EQ(ReadWholeFile(to), "old");
  EXPECT_TRUE(Utils::MoveFileReplace(from.c_str(), to.c_str(), false));
  EXPECT_EQ(ReadWholeFile(to), "new");
  // The source is gone now, so every attempt of the retried move below must fail.
  EXPECT_FALSE(std::filesystem::exists(from));

  // Three retries of a move that cannot succeed: four attempts, a pause after each.
  g_sleeps = 0;
  // The hook is set only for this one call and cleared afterwards, so later moves add nothing to
  // g_sleeps.
  Utils::SetSleepHook(&CountSleep);
  EXPECT_FALSE(Utils::MoveFileWithRetries(from.c_str(), to.c_str(), 3));
  Utils::SetSleepHook(nullptr);
  EXPECT_EQ(g_sleeps, 4);

  // The expected 14-digit stamp is year, month, day, hour, minute and second of this instant in
  // UTC. The 36000 seconds into its day give hour 10.
  SetModTime(to, 1199181600);
  EXPECT_EQ(Utils::GetFileModTime(to.c_str()), 1199181600);
  QrvString stamp;
  Utils::FormatFileModTime(to.c_str(), stamp);
  EXPECT_STREQ(stamp.CStr(), "20080101100000");
  // A path that does not exist yields -1, not zero.
  EXPECT_EQ(Utils::GetFileModTime(dir.File("missing").c_str()), -1);
  // Whatever time the file system reports now must lie after the stamp set above.
  EXPECT_GT(Utils::GetFileSystemTime(dir.File("clock").c_str()), 1199181600);
  EXPECT_TRUE(Utils::DeleteFileA(to.c_str(), true));
  // The file was deleted by the line before, so a second delete reports failure.
  EXPECT_FALSE(Utils::DeleteFileA(to.c_str(), true));

  char unique[Utils::kUniqueNameSize];
  ASSERT_TRUE(Utils::MakeUniqueName(unique, sizeof unique));
  // The generated name must contain no uppercase letters.
  EXPECT_EQ(std::string(unique).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
}

TEST(WindowsFiles, DirectoriesAndPaths) {
  ScratchDir dir;
  const std::string deep = dir.Path() + "\\x\\y\\z";
  // All three missing levels x, y and z are created by one call.
  EXPECT_TRUE(MakeDirs(deep.c_str()));
  // A trailing backslash still names the existing directory.
  EXPECT_TRUE(PathExists((deep + "\\").c_str()));
  EXPECT_TRUE(IsDirectory(deep.c_str()));
  EXPECT_TRUE(IsEmptyDirectory(deep.c_str()));
  WriteWholeFile(deep + "\\file.txt", "x");
  QrvStringVector names;
  ASSERT_TRUE(ListDirectory(deep.c_str(), names));
  ASSERT_EQ(names.Count(), 1);
  EXPECT_STREQ(names.At(0)->CStr(), "file.txt");
  // A file another holder keeps open without sharing is still seen.
  HANDLE held = CreateFileA((deep + "\\file.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(PathExists((deep + "\\file.txt").c_str()));
  CloseHandle(held);
  // Removing x takes the nested y and z and the file with it, not only an empty directory.
  EXPECT_TRUE(RemoveDirectoryTree((dir.Path() + "\\x").c_str()));
  EXPECT_FALSE(PathExists((dir.Path() + "\\x").c_str()));

  // The cases show a drive root keeping its backslash, a root with or without a drive having no
  // parent, a trailing separator dropped before the last component, and forward slashes accepted.
  struct Case {
    const char* path;
    const char* parent;  // null: ParentDir fails
  } cases[] = {{"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:\\"}, {"C:\\", nullptr},
               {"\\a", nullptr},      {"a\\b\\", "a"},   {"C:/a/b", "C:/a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QrvString path(c.path);
    // ParentDir returns whether a parent was found and rewrites the string in place, so the path
    // is compared only on success.
    EXPECT_EQ(ParentDir(path), c.parent != nullptr);
    if (c.parent != nullptr) {
      EXPECT_STREQ(path.CStr(), c.parent);
    }
  }
}

TEST(WindowsFiles, ShellFolders) {
  QrvString user, common;
  ASSERT_TRUE(QrvDirs::GetUserAppDataFolder(user));
  ASSERT_TRUE(QrvDirs::GetCommonAppDataFolder(common));
  EXPECT_TRUE(IsDirectory(user.CStr()));
  EXPECT_TRUE(IsDirectory(common.CStr()));
  // The per-user and machine-wide folders must be distinct directories.
  EXPECT_NE(std::string(user.CStr()), std::string(common.CStr()));
  EXPECT_EQ(user.CharAt(1), ':');  // a drive path from the shell
}

TEST(WindowsFiles, LocksTakeOverOnlyStaleFiles) {
  ScratchDir dir;
  const std::string path = dir.File("600_reports.lck");
  // The timeout in seconds is read from the number at the front of the file name, so
  // "600_reports.lck" gives 600.
  EXPECT_EQ(Utils::GetLockTimeoutFromFileName(path.c_str()), 600);
  QrvLockHandle* held = QrvLockGlobal(path.c_str(), 0);
  ASSERT_NE(held, nullptr);
  // A fresh lock is not taken, without waiting.
  EXPECT_FALSE(QrvLockGlobalNoHandle(path.c_str(), 0));
  // A lock not refreshed for longer than its timeout is stale: a waiter takes it over, and
  // the old holder's unlock leaves the new holder's file alone.
  const int64_t stale = std::time(nullptr) - 3600;
  // An hour back exceeds the 600-second timeout parsed above, so the file counts as stale.
  SetModTime(path, stale);
  held->lastTime = stale;  // what the old holder saw last
  QrvLockHandle* taker = QrvLockGlobal(path.c_str(), 0);
  ASSERT_NE(taker, nullptr);
  QrvUnlockGlobal(held);
  EXPECT_TRUE(std::filesystem::exists(path));
  // The new holder can refresh with its own last time because the file is still its own.
  EXPECT_TRUE(Utils::QrvRefreshLockGlobalInternal(path.c_str(), &taker->lastTime));
  QrvUnlockGlobal(taker);
  // Only the current holder's unlock removes the lock file.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WindowsShell, OpenIsRecordedWhenAsked) {
  ScratchDir dir;
  const std::string log = dir.File("shell.log");
  // With QRV_SHELL_LOG set, each open is recorded as the word open, a tab, the target and a
  // newline. The variable is cleared afterwards so later opens go unrecorded.
  _putenv_s("QRV_SHELL_LOG", log.c_str());
  EXPECT_TRUE(Utils::ShellOpen("http://example.invalid/download?v=6.4.3.8226"));
  EXPECT_TRUE(Utils::ShellOpen("C:\\docs\\help.html"));
  _putenv_s("QRV_SHELL_LOG", "");
  EXPECT_EQ(ReadWholeFile(log),
            "open\thttp://example.invalid/download?v=6.4.3.8226\nopen\tC:\\docs\\help.html\n");
  // An empty target is refused.
  EXPECT_FALSE(Utils::ShellOpen(""));
}

// The child of the process tests: writes what QRV_CHILD_MODE asks for.
TEST(ProcessChild, Run) {
  const char* mode = std::getenv("QRV_CHILD_MODE");
  if (mode == nullptr || mode[0] == '\0') GTEST_SKIP() << "runs only as a child";
  // The sleep mode outlasts the parent's 2-second limit many times over. Any other mode exits at
  // once with code 7, before gtest reports.
  if (std::string(mode) == "sleep") Sleep(30000);
  ExitProcess(7);
}

TEST(WindowsProcesses, OutputExitCodeAndTimeout) {
  int32_t length = 0, exitCode = 0;
  char* out = Utils::RunCommand("cmd /c echo hello", &length, false, 20, &exitCode, 0, true);
  ASSERT_NE(out, nullptr);
  // Only the first five characters are compared, because echo appends a line end.
  EXPECT_EQ(std::string(out, length).substr(0, 5), "hello");
  EXPECT_EQ(exitCode, 0);
  free(out);
  // More output than a pipe holds arrives whole: 2,000 lines of 60 characters and CR LF.
  out = Utils::RunCommand(
      "cmd /c for /L %i in (1,1,2000) do @echo 123456789012345678901234567890123456789012345678901234567890",
      &length, false, 60, &exitCode, 0, false);
  ASSERT_NE(out, nullptr);
  // Each line is 60 digits plus CR LF, 62 bytes, so 2000 lines give 124000 bytes.
  EXPECT_EQ(length, 2000 * 62);
  // The returned buffer carries a terminating zero one past the reported length.
  EXPECT_EQ(out[length], '\0');
  free(out);
  // A command that outlives its time-out is ended, with exit code -1, in about that time.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  _putenv_s("QRV_CHILD_MODE", "sleep");
  // The child is this same test binary limited to ProcessChild.Run. It inherits QRV_CHILD_MODE
  // from the environment set just above.
  std::string line = "\"" + std::filesystem::path(self).string() + "\" --gtest_filter=ProcessChild.Run";
  ULONGLONG start = GetTickCount64();
  out = Utils::RunCommand(line.c_str(), &length, false, 2, &exitCode, 0, false);
  ULONGLONG took = GetTickCount64() - start;
  _putenv_s("QRV_CHILD_MODE", "");
  free(out);
  EXPECT_EQ(exitCode, -1);
  // 15 seconds is half the child's 30-second sleep, so the child was ended rather than waited for.
  EXPECT_LT(took, 15000u);
  // A program that does not exist is reported, not run.
  EXPECT_EQ(Utils::RunCommand("no-such-program-qrv.exe", &length, false, 5, &exitCode, 0, false),
            nullptr);
  // A null command is refused.
  EXPECT_FALSE(Utils::RunCommandAsync(nullptr, nullptr));
}

TEST(WindowsLog, OneLineAndTheLastErrorKept) {
  ScratchDir dir;
  const std::string path = dir.File("PlivetForOutlook.log");
  QrvLog& log = QrvTheLog();
  ASSERT_TRUE(log.Open(path.c_str(), true));
  log.SetLevel(kLogInfo);
  // The thread's last error is set before logging and checked after, so logging must leave it
  // unchanged.
  SetLastError(5);
  LOG_INFO("first\r\nsecond %d", 2);
  EXPECT_EQ(GetLastError(), 5u);
  LOG_DEVINFO("%s", "not at level 2");
  EXPECT_EQ(GetLastError(), 5u);
  log.Close();
  // The level is turned off after closing so later tests write nothing to this log.
  log.SetLevel(kLogOff);
  std::string text = ReadWholeFile(path);
  ASSERT_GE(text.size(), 2u);
  // Only the text from the first tab on is checked: the level name, then the message with its CR
  // LF replaced by "||", then CR LF.
  EXPECT_EQ(text.substr(text.find('\t')), "\tInfo\tfirst||second 2\r\n");
}

TEST(WindowsSystem, ServiceAndDiskQueries) {
  EXPECT_FALSE(Utils::ServiceIsCurrentlyRunning("QrvNoSuchService"));
  EXPECT_FALSE(Utils::ServiceIsCurrentlyRunning(nullptr));
  EXPECT_GE(Utils::GetNumMegaBytesFreeDiskSpace("C:\\"), 0);
  // An empty path gives -1.
  EXPECT_EQ(Utils::GetNumMegaBytesFreeDiskSpace(""), -1);
  EXPECT_GT(Utils::GetBlockSizeForFileSystem("C:\\"), 0);
}

}  // namespace
