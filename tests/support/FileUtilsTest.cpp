/*
 * Exercises the file helpers in Utils on real files inside a fresh temporary directory per test,
 * and checks each result together with the trace lines that TraceCapture collects. Reading,
 * writing, deleting, moving, directory creation, modification times and unique names are each
 * driven through a working case and through null, missing or blocked inputs. Retry pauses go
 * through a sleep hook. SleepHookGuard installs RecordSleep, which records each requested pause
 * without waiting. It can also create the awaited source file after a chosen number of pauses, so
 * the retry loop is tested without real delay and always takes the same path.
 */
#include "support/FileUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TempEnv.h"
#include "TraceCapture.h"

namespace fs = std::filesystem;

namespace {

// Sets both access and modification time to whole seconds, so a later read of the modification
// time can be compared exactly. A failing ASSERT here returns only from this helper, not from the
// calling test.
void SetModTime(const fs::path& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Sleep hook of the tests: records each pause instead of sleeping.
std::vector<int32_t> g_sleeps;
// The file that RecordSleep creates once g_appearAfter pauses have been recorded; empty means
// nothing is created.
fs::path g_appearFrom;
// Compared by equality with the number of recorded pauses, so the file is written at most once per
// case.
size_t g_appearAfter = 0;
// With g_appearAfter 2, the file is written during the second pause and exists before the third
// attempt.
void RecordSleep(int32_t ms) {
  g_sleeps.push_back(ms);
  if (!g_appearFrom.empty() && g_sleeps.size() == g_appearAfter) TempEnv::Spit(g_appearFrom, "late");
}

// Clears the pauses and target left by an earlier case. The destructor passes null to the hook
// setter, so a failing case cannot leave RecordSleep installed for later tests.
struct SleepHookGuard {
  SleepHookGuard() {
    g_sleeps.clear();
    g_appearFrom.clear();
    Utils::SetSleepHook(&RecordSleep);
  }
  ~SleepHookGuard() { Utils::SetSleepHook(nullptr); }
};

}  // namespace

// An empty file still gives a non-null buffer: length 0 followed by one terminating zero byte,
// which the caller frees.
TEST(ReadFileFromDisk, EmptyFileGivesOneZeroByte) {
  TempEnv env;
  fs::path path = env.Dir() / "empty";
  TempEnv::Spit(path, "");
  int32_t length = -1;
  char* bytes = Utils::ReadFileFromDisk(path.c_str(), &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(bytes[0], '\0');
  free(bytes);
}

// The length comes from the byte count, not from a terminator: the zero at index 2 stays inside
// the five bytes, and one more zero follows them.
TEST(ReadFileFromDisk, WholeFileWithEmbeddedZerosAndTerminator) {
  TempEnv env;
  fs::path path = env.Dir() / "data";
  std::string content("ab\0cd", 5);
  TempEnv::Spit(path, content);
  int32_t length = 0;
  char* bytes = Utils::ReadFileFromDisk(path.c_str(), &length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, length), content);
  EXPECT_EQ(bytes[length], '\0');
  free(bytes);

  // The overload without a length gives a QrvString the caller deletes; it is five long despite
  // the embedded zero.
  QrvString* text = Utils::ReadFileFromDisk(path.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Length(), 5);
  delete text;
}

// Each failure gives null and a trace, and the length is set to 0 even though it held 7 before the
// call.
TEST(ReadFileFromDisk, FailuresAreTracedAndGiveNull) {
  TempEnv env;
  TraceCapture traces;
  int32_t length = 7;
  std::string missing = (env.Dir() / "missing").string();
  EXPECT_EQ(Utils::ReadFileFromDisk(missing.c_str(), &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(traces.Has("file = [" + missing + "] result of stat = -1 stat failed with error 2 "
                         "strerror=[No such file or directory]", kTraceError))
      << traces.All();
  // A null name or a null length pointer is refused, and each has its own trace text.
  EXPECT_EQ(Utils::ReadFileFromDisk(nullptr, &length), nullptr);
  EXPECT_TRUE(traces.Has("NULL filename"));
  EXPECT_EQ(Utils::ReadFileFromDisk(missing.c_str(), nullptr), nullptr);
  EXPECT_TRUE(traces.Has("NULL len for file = [" + missing + "]"));
  // A directory has no bytes to give: refused like an unreadable file.
  EXPECT_EQ(Utils::ReadFileFromDisk(env.Dir().c_str(), &length), nullptr);
  // The expected trace includes the size that stat reports for the directory, read here so the
  // text matches whatever the file system gives.
  struct stat dirStat {};
  ASSERT_EQ(stat(env.Dir().c_str(), &dirStat), 0);
  EXPECT_TRUE(traces.Has("file = [" + env.Dir().string() + "]  size = " +
                         std::to_string(dirStat.st_size) +
                         " fopen failed with error 21 strerror=[Is a directory]"))
      << traces.All();
  // The QrvString overload also gives null for a missing file.
  EXPECT_EQ(Utils::ReadFileFromDisk(missing.c_str()), nullptr);
}

// The stream is opened only for writing, so fread fails with the error flag set; logfread returns
// 0 items and traces errno 9.
TEST(Logfread, ReadErrorIsTraced) {
  TempEnv env;
  TraceCapture traces;
  fs::path path = env.Dir() / "w";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  char buffer[8];
  EXPECT_EQ(Utils::logfread(buffer, 1, sizeof buffer, file, path.c_str()), 0u);
  fclose(file);
  EXPECT_TRUE(traces.Has("fread resulted in ferror, errno=9")) << traces.All();
}

// The shorter second write must leave only its own five bytes, so an existing file is truncated,
// not overwritten in place.
TEST(WriteFileToDisk, WritesTruncatesAndReportsFailures) {
  TempEnv env;
  TraceCapture traces;
  fs::path path = env.Dir() / "out";
  ASSERT_TRUE(Utils::WriteFileToDisk(path.c_str(), "long content", 12));
  ASSERT_TRUE(Utils::WriteFileToDisk(path.c_str(), "short", 5));
  EXPECT_EQ(TempEnv::Slurp(path), "short");

  // A null name or null data is refused before any file is opened.
  EXPECT_FALSE(Utils::WriteFileToDisk(nullptr, "x", 1));
  EXPECT_FALSE(Utils::WriteFileToDisk(path.c_str(), nullptr, 1));
  fs::path noDir = env.Dir() / "no" / "file";
  EXPECT_FALSE(Utils::WriteFileToDisk(noDir.c_str(), "x", 1));
  EXPECT_TRUE(traces.Has("file = [" + noDir.string() + "] fopen failed with error 2"));
  // A full disk: the bytes are buffered, the failure shows when they are flushed.
  if (access("/dev/full", W_OK) == 0) {
    // The write is accepted into the stream's buffer and fails only when flushed, and that late
    // failure must still make the result false.
    EXPECT_FALSE(Utils::WriteFileToDisk("/dev/full", "x", 1));
    EXPECT_TRUE(traces.Has("Check available disk space.")) << traces.All();
  }
}

// With true as the second argument, deleting a path that is already gone fails with a warning
// carrying errno 2.
TEST(DeleteFileA, DeletesAndReports) {
  TempEnv env;
  TraceCapture traces;
  fs::path path = env.Dir() / "f";
  TempEnv::Spit(path, "x");
  EXPECT_TRUE(Utils::DeleteFileA(path.c_str(), true));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(Utils::DeleteFileA(path.c_str(), true));
  EXPECT_TRUE(traces.Has("Failed to Delete file [" + path.string() + "], error: 2", kTraceWarning));
  traces.Clear();
  // A null name with false gives false and no trace line at all.
  EXPECT_FALSE(Utils::DeleteFileA(nullptr, false));
  EXPECT_TRUE(traces.lines.empty());
}

// The cases run in order against one directory. The second "a/b/c" finds the levels the first one
// made, and "file/sub" and "file" meet the regular file written beforehand.
TEST(Makedir, CreatesMissingLevelsAndRefusesBlockedPaths) {
  TempEnv env;
  TempEnv::Spit(env.Dir() / "file", "x");
  struct Case {
    std::string relative;
    bool expected;
  } cases[] = {
      {"a/b/c", true},          // three new levels
      {"a/b/c", true},          // exists already
      {"d/e/", true},           // trailing separator
      {"file/sub", false},      // a file in the way
      {"file", false},          // a file, not a directory
  };
  for (const Case& c : cases) {
    std::string path = (env.Dir() / c.relative).string();
    EXPECT_EQ(makedir(path.c_str()), c.expected) << c.relative;
    if (c.expected) {
      EXPECT_TRUE(fs::is_directory(path)) << c.relative;
    }
  }
  // A null or empty path is refused.
  EXPECT_FALSE(makedir(nullptr));
  EXPECT_FALSE(makedir(""));
}

// True as the third argument refuses an existing target and leaves both files as they were; false
// replaces the target and removes the source.
TEST(MoveFileReplace, ReplacesOrRefusesAnExistingTarget) {
  TempEnv env;
  fs::path from = env.Dir() / "from", to = env.Dir() / "to";
  TempEnv::Spit(from, "new");
  TempEnv::Spit(to, "old");
  EXPECT_FALSE(Utils::MoveFileReplace(from.c_str(), to.c_str(), true));
  EXPECT_EQ(TempEnv::Slurp(to), "old");
  EXPECT_TRUE(fs::exists(from));
  EXPECT_TRUE(Utils::MoveFileReplace(from.c_str(), to.c_str(), false));
  EXPECT_EQ(TempEnv::Slurp(to), "new");
  EXPECT_FALSE(fs::exists(from));

  // A target that does not exist is accepted even when refusal is on.
  fs::path fresh = env.Dir() / "fresh";
  EXPECT_TRUE(Utils::MoveFileReplace(to.c_str(), fresh.c_str(), true));
  EXPECT_EQ(TempEnv::Slurp(fresh), "new");
  EXPECT_FALSE(Utils::MoveFileReplace(to.c_str(), fresh.c_str(), false));  // source gone
  EXPECT_FALSE(Utils::MoveFileReplace(nullptr, fresh.c_str(), false));
}

// The recorded pauses count the attempts. With retries 3 there are up to four attempts and a pause
// after each failure, so a source that never appears gives four pauses. A source written during
// the second pause is moved on the third attempt, after two pauses. With retries 0 there is one
// attempt and one pause.
TEST(MoveFileWithRetries, AttemptsAndPauses) {
  struct Case {
    int32_t retries;
    int sourceAppearsAfterSleeps;  // -1: never, 0: present from the start
    bool expected;
    size_t expectedSleeps;
  } cases[] = {
      {3, -1, false, 4},  // four attempts, a second after each, the last one included
      {3, 0, true, 0},
      {3, 2, true, 2},
      {0, -1, false, 1},
  };
  for (const Case& c : cases) {
    TempEnv env;
    SleepHookGuard hook;
    fs::path from = env.Dir() / "from", to = env.Dir() / "to";
    // Present from the start: moved on the first attempt, with no pause.
    if (c.sourceAppearsAfterSleeps == 0) TempEnv::Spit(from, "x");
    // A source that appears later is left to RecordSleep, which writes it during the chosen pause.
    if (c.sourceAppearsAfterSleeps > 0) {
      g_appearFrom = from;
      g_appearAfter = static_cast<size_t>(c.sourceAppearsAfterSleeps);
    }
    EXPECT_EQ(Utils::MoveFileWithRetries(from.c_str(), to.c_str(), c.retries), c.expected)
        << c.retries << "/" << c.sourceAppearsAfterSleeps;
    EXPECT_EQ(g_sleeps.size(), c.expectedSleeps);
    // Every pause uses the same fixed delay, with no growth between attempts.
    for (int32_t ms : g_sleeps) EXPECT_EQ(ms, Utils::kMoveRetryDelayMs);
  }
}

// The path overload and the descriptor overload read the same time. The formatting overwrites the
// old "stale" text with fourteen digits.
TEST(FileModTime, ReadFormatAndMissing) {
  TempEnv env;
  fs::path path = env.Dir() / "f";
  TempEnv::Spit(path, "x");
  SetModTime(path, 1199181600);  // 2008-01-01 10:00:00 UTC
  EXPECT_EQ(Utils::GetFileModTime(path.c_str()), 1199181600);
  int fd = open(path.c_str(), O_RDONLY);
  EXPECT_EQ(Utils::GetFileModTime(fd), 1199181600);
  close(fd);
  QrvString text("stale");
  Utils::FormatFileModTime(path.c_str(), text);
  EXPECT_STREQ(text.CStr(), "20080101100000");

  // A missing file and descriptor -1 both give -1. Formatting a missing file empties the string
  // instead of keeping its old text.
  fs::path missing = env.Dir() / "missing";
  EXPECT_EQ(Utils::GetFileModTime(missing.c_str()), -1);
  EXPECT_EQ(Utils::GetFileModTime(-1), -1);
  Utils::FormatFileModTime(missing.c_str(), text);
  EXPECT_TRUE(text.IsEmpty());
}

// The result must lie within two seconds of the process clock, and the directory must be empty
// afterwards. A prefix inside a missing directory gives 0.
TEST(GetFileSystemTime, IsNowAndLeavesNothingBehind) {
  TempEnv env;
  std::string prefix = (env.Dir() / "lock").string();
  int64_t before = time(nullptr);
  int64_t now = Utils::GetFileSystemTime(prefix.c_str());
  EXPECT_GE(now, before - 2);
  EXPECT_LE(now, time(nullptr) + 2);
  EXPECT_TRUE(fs::is_empty(env.Dir()));
  std::string bad = (env.Dir() / "missing" / "lock").string();
  EXPECT_EQ(Utils::GetFileSystemTime(bad.c_str()), 0);
}

// Two calls in a row must give different names, even within the same second.
TEST(MakeUniqueName, DistinctShapedAndCut) {
  char first[Utils::kUniqueNameSize], second[Utils::kUniqueNameSize];
  ASSERT_TRUE(Utils::MakeUniqueName(first, sizeof first));
  ASSERT_TRUE(Utils::MakeUniqueName(second, sizeof second));
  EXPECT_STRNE(first, second);
  // host.YYYYMMDDhhmmss.pid.tid.counter, the host lower case without its domain
  std::string name(first);
  // Splits on every dot. The last part is taken when find returns npos, because substr with npos
  // takes the rest of the string.
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  ASSERT_EQ(parts.size(), 5u) << name;
  // The second part is the fourteen-digit timestamp and the third part is this process's id.
  EXPECT_EQ(parts[1].size(), 14u);
  EXPECT_EQ(parts[2], std::to_string(getpid()));
  for (char c : parts[0]) EXPECT_FALSE(c >= 'A' && c <= 'Z');

  // A 10-byte buffer cuts the name to nine characters plus the terminator and still reports
  // success; a null buffer or size 0 fails.
  char small[10];
  ASSERT_TRUE(Utils::MakeUniqueName(small, sizeof small));
  EXPECT_EQ(strlen(small), 9u);
  EXPECT_FALSE(Utils::MakeUniqueName(nullptr, 10));
  EXPECT_FALSE(Utils::MakeUniqueName(small, 0));
}

// The second argument 0 makes the constructor read the file's current time as its baseline.
// HasChanged compares against the baseline and then adopts the new value, so each change is
// reported once, and deletion counts as a change to -1.
TEST(WatchedFile, ReportsEachChangeOnce) {
  TempEnv env;
  fs::path path = env.Dir() / "watched";
  TempEnv::Spit(path, "x");
  SetModTime(path, 1000000000);
  WatchedFile watched(path.c_str(), 0);  // takes the current time
  EXPECT_EQ(watched.ModTime(), 1000000000);
  EXPECT_FALSE(watched.HasChanged());
  SetModTime(path, 1000000005);
  EXPECT_TRUE(watched.HasChanged());
  EXPECT_FALSE(watched.HasChanged());
  fs::remove(path);
  EXPECT_TRUE(watched.HasChanged());
  EXPECT_EQ(watched.ModTime(), -1);
  EXPECT_FALSE(watched.HasChanged());

  // A nonzero second argument becomes the baseline, so a missing file differs from 42 at the first
  // check.
  WatchedFile given(path.c_str(), 42);
  EXPECT_TRUE(given.HasChanged());  // missing now, 42 before
}

// Growing keeps the bytes and traces success. Size 0 returns null and leaves the old block
// allocated, so the caller must still free it.
TEST(QrvRealloc, GrowsKeepsBytesAndLeavesTheBlockOnSizeZero) {
  TraceCapture traces;
  char* block = static_cast<char*>(malloc(4));
  memcpy(block, "abc", 4);
  char* grown = static_cast<char*>(Utils::QrvRealloc(block, 100000, true));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "abc");
  EXPECT_TRUE(traces.Has("Success: realloc called with 100000 bytes"));
  EXPECT_EQ(Utils::QrvRealloc(grown, 0, true), nullptr);
  EXPECT_TRUE(traces.Has("realloc called with 0 bytes", kTraceMethod));
  EXPECT_STREQ(grown, "abc");  // still the caller's
  free(grown);
}
