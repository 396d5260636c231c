/*
 * Tests file-based global locks. A lock is held while its file exists, and the file's modification
 * time both marks the holder and ages the lock toward a timeout taken from the leading digits of
 * the file name. The tests check taking, refusing, waiting with growing pauses, taking over stale
 * locks, unlocking and refreshing, each against the file's state and the traces. NoSleep records
 * the pauses instead of waiting. The last test forks two processes to show the lock keeps them
 * apart.
 */
#include "support/LockFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TempEnv.h"
#include "TraceCapture.h"
#include "support/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// The pauses the lock code requested, in order.
std::vector<int32_t> g_sleeps;
void RecordSleep(int32_t ms) { g_sleeps.push_back(ms); }

// Installs the recording hook for one test and removes it when the object goes out of scope.
struct NoSleep {
  NoSleep() {
    g_sleeps.clear();
    Utils::SetSleepHook(&RecordSleep);
  }
  ~NoSleep() { Utils::SetSleepHook(nullptr); }
};

void SetModTime(const fs::path& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Modification time in whole seconds, or -1 when the file is missing.
int64_t ModTime(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

}  // namespace

// Timeouts are clamped to 120..7200 seconds, with a notice when clamped. No digits, or digits only
// in a directory name, give 120 silently. A number too big to parse counts as too long. Both path
// separators are recognised.
TEST(LockTimeout, FromTheLeadingDigitsOfTheFileName) {
  struct Case {
    const char* path;
    int32_t expected;
    const char* trace;  // expected notice, or null for none
  } cases[] = {
      {"/var/locks/600_reports.lck", 600, nullptr},
      {"/var/locks/30_reports.lck", 120, "Timeout 30 too short in [/var/locks/30_reports.lck], using 120"},
      {"/var/locks/9000_reports.lck", 7200, "Timeout 9000 too long in [/var/locks/9000_reports.lck], using 7200"},
      {"/var/locks/reports.lck", 120, nullptr},
      {"/var/600/reports.lck", 120, nullptr},  // digits of a directory do not count
      {"C:\\locks\\7200_a.lck", 7200, nullptr},
      {"/l/99999999999999999999_a.lck", 7200, "too long"},
      {"120", 120, nullptr},
  };
  for (const Case& c : cases) {
    TraceCapture traces;
    EXPECT_EQ(Utils::GetLockTimeoutFromFileName(c.path), c.expected) << c.path;
    if (c.trace != nullptr) {
      EXPECT_TRUE(traces.Has(c.trace, kTraceNotice)) << c.path << "\n" << traces.All();
    } else {
      EXPECT_TRUE(traces.lines.empty()) << c.path;
    }
  }
}

TEST(Lock, AcquireRefuseWithoutSleepingAndUnlock) {
  TempEnv env;
  NoSleep noSleep;
  fs::path path = env.Dir() / "600_a.lck";
  int64_t acquired = 0;
  ASSERT_TRUE(Utils::QrvLockGlobalInternal(path.c_str(), 0, &acquired));
  EXPECT_TRUE(fs::exists(path));
  // The acquired time equals the file's modification time, which unlock and refresh later compare
  // against.
  EXPECT_EQ(acquired, ModTime(path));
  EXPECT_LE(std::abs(acquired - time(nullptr)), 2);

  // A fresh lock and no wait: one attempt, the stale test, false, no pause.
  TraceCapture traces;
  EXPECT_FALSE(Utils::QrvLockGlobalInternal(path.c_str(), 0, nullptr));
  EXPECT_TRUE(g_sleeps.empty());
  // The notice carries the timeout read from the name, 600.
  EXPECT_TRUE(traces.Has("LOCK NOT ACQUIRED 600 for " + path.string(), kTraceNotice))
      << traces.All();

  // Unlocking with the matching time removes the file, so a new lock succeeds at once.
  Utils::QrvUnlockGlobalInternal(path.c_str(), acquired);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Utils::QrvLockGlobalInternal(path.c_str(), 0, nullptr));
}

// A name without digits gives 120 s, so the lock cannot go stale during the 2 s wait. The pauses
// must never shrink, and together they must exceed one second without passing the two-second wait.
TEST(Lock, WaitBacksOffWithinTheWait) {
  TempEnv env;
  NoSleep noSleep;
  fs::path path = env.Dir() / "held.lck";
  ASSERT_TRUE(QrvLockGlobalNoHandle(path.c_str(), 0));
  EXPECT_FALSE(QrvLockGlobalNoHandle(path.c_str(), 2));
  ASSERT_FALSE(g_sleeps.empty());
  int64_t total = 0;
  for (size_t i = 0; i < g_sleeps.size(); ++i) {
    total += g_sleeps[i];
    if (i > 0) {
      EXPECT_GE(g_sleeps[i], g_sleeps[i - 1]);  // the step never shrinks
    }
  }
  EXPECT_LE(total, 2000);
  EXPECT_GT(total, 1000);
  EXPECT_EQ(g_sleeps.front(), 10);  // 5 ms doubled at once against a long wait
}

TEST(Lock, StaleLockIsTakenOverByTheFileSystemClock) {
  TempEnv env;
  NoSleep noSleep;
  fs::path path = env.Dir() / "stale.lck";  // 120 s
  TempEnv::Spit(path, "");
  // 500 s exceeds the 120 s timeout, so the lock is taken over with a warning and a method trace,
  // and the new acquired time is now.
  SetModTime(path, time(nullptr) - 500);
  TraceCapture traces;
  int64_t acquired = 0;
  ASSERT_TRUE(Utils::QrvLockGlobalInternal(path.c_str(), 0, &acquired));
  EXPECT_TRUE(traces.Has("LOCK TIMEOUT 120 for " + path.string(), kTraceWarning)) << traces.All();
  EXPECT_TRUE(traces.Has("LOCK ACQUIRED AFTER TIMEOUT 120", kTraceMethod));
  EXPECT_LE(std::abs(acquired - time(nullptr)), 2);
  // Nothing but the new lock is left in the directory.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(env.Dir())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{path});

  // Just within the timeout: still held.
  SetModTime(path, time(nullptr) - 100);
  // 100 s is within 120 s, so the lock still counts as held.
  EXPECT_FALSE(Utils::QrvLockGlobalInternal(path.c_str(), 0, nullptr));
}

TEST(Unlock, StaleReferenceLeavesTheFile) {
  TempEnv env;
  fs::path path = env.Dir() / "u.lck";
  QrvLockHandle* handle = QrvLockGlobal(path.c_str(), 0);
  ASSERT_NE(handle, nullptr);
  // A new handle starts with equal acquired and last times.
  EXPECT_EQ(handle->acquiredTime, handle->lastTime);
  TraceCapture traces;
  // A time that does not match the file's leaves the file in place and traces a warning.
  Utils::QrvUnlockGlobalInternal(path.c_str(), handle->lastTime - 5);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(traces.Has("UNLOCK TIMEOUT " + path.string(), kTraceWarning));

  // Someone took the lock over: the holder's unlock leaves the new owner's file.
  SetModTime(path, handle->lastTime + 60);
  // The handle's last time no longer matches the file, which is 60 s newer, so the file is kept.
  QrvUnlockGlobal(handle);
  EXPECT_TRUE(fs::exists(path));

  QrvUnlockGlobal(path.c_str());  // without a reference: deleted
  EXPECT_FALSE(fs::exists(path));
}

// Refresh succeeds only for an existing, unexpired lock whose file time equals the caller's time,
// and then moves both to now. A missing file traces an open warning and an error.
TEST(Refresh, OwnershipStalenessAndTheHandleInterval) {
  TempEnv env;
  fs::path path = env.Dir() / "r.lck";
  TraceCapture traces;
  int64_t last = 0;
  EXPECT_FALSE(Utils::QrvRefreshLockGlobalInternal(path.c_str(), &last));
  EXPECT_TRUE(traces.Has("REFRESH OPEN", kTraceWarning));
  EXPECT_TRUE(traces.Has("REFRESH FAILED", kTraceError));

  ASSERT_TRUE(Utils::QrvLockGlobalInternal(path.c_str(), 0, &last));
  SetModTime(path, last - 10);
  int64_t owned = last - 10;
  EXPECT_TRUE(Utils::QrvRefreshLockGlobalInternal(path.c_str(), &owned));
  EXPECT_EQ(owned, ModTime(path));
  EXPECT_LE(std::abs(owned - time(nullptr)), 2);

  int64_t other = owned - 1;
  traces.Clear();
  // A caller's time one second off the file's means another owner, so the refresh is refused.
  EXPECT_FALSE(Utils::QrvRefreshLockGlobalInternal(path.c_str(), &other));
  EXPECT_TRUE(traces.Has("REFRESH OWNER", kTraceWarning));

  SetModTime(path, time(nullptr) - 300);
  traces.Clear();
  // The path form fails on a lock 300 s old, past its 120 s timeout.
  EXPECT_FALSE(QrvRefreshLockGlobal(path.c_str()));
  EXPECT_TRUE(traces.Has("REFRESH TIMEOUT", kTraceWarning));
  QrvUnlockGlobal(path.c_str());

  // The handle form touches the file only every 30 seconds.
  QrvLockHandle* handle = QrvLockGlobal(path.c_str(), 0);
  ASSERT_NE(handle, nullptr);
  SetModTime(path, handle->lastTime - 20);  // would fail the ownership test if checked
  EXPECT_TRUE(QrvRefreshLockGlobal(handle));
  // Moving the tick back past the interval forces the real check, which now sees the mismatched
  // time and fails.
  handle->lastRefreshTick -= kLockRefreshIntervalMs + 1000;
  EXPECT_FALSE(QrvRefreshLockGlobal(handle));
  QrvUnlockGlobal(handle);
}

// Two processes take turns on one lock; a marker created exclusively while holding it shows
// whether two ever held it at once.
TEST(Lock, TwoProcessesNeverHoldItTogether) {
  TempEnv env;
  std::string lock = (env.Dir() / "shared.lck").string();
  std::string marker = (env.Dir() / "holder").string();
  constexpr int kRounds = 40;
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int violations = 0;
      for (int i = 0; i < kRounds; ++i) {
        // Each child waits up to 30 s per round; a null handle exits with 100 so the parent sees a
        // failure.
        QrvLockHandle* handle = QrvLockGlobal(lock.c_str(), 30);
        if (handle == nullptr) _exit(100);
        // O_EXCL fails if the other child's marker still exists, which happens only when both hold
        // the lock at once.
        int fd = open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) ++violations; else close(fd);
        usleep(1000);
        unlink(marker.c_str());
        QrvUnlockGlobal(handle);
      }
      // The violation count becomes the exit status, and the parent expects 0.
      _exit(violations);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // Every round unlocks, so no lock file may remain.
  EXPECT_FALSE(fs::exists(lock));
}
