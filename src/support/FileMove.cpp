// Moving files: rename(2) replaces the target in one step; the fail-if-exists form uses
// renameat2 with RENAME_NOREPLACE (or link + unlink where the file system lacks it), so a
// target that appears meanwhile is never overwritten. Across file systems the bytes are
// copied into a temporary file beside the target first, then moved into place the same way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "support/FileUtils.h"
#include "support/UtilsTrace.h"

namespace {

constexpr size_t kCopyChunk = 64 * 1024;  // bytes per read when a move has to copy

std::atomic<Utils::SleepFn> g_sleepHook{nullptr};

// Synchronises the directory that holds path, so a finished rename survives a power loss.
void SyncParentDirectory(const char* path) {
  QrvString dir(path);
  int32_t slash = dir.FindLast(QrvString::kPathSeparator);
  if (slash < 0)
    dir = ".";
  else
    dir.SetLength(slash == 0 ? 1 : slash);
  int fd = open(dir.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Puts from in place of to in one step; with noReplace an existing target makes it fail.
bool RenameInPlace(const char* from, const char* to, bool noReplace) {
  if (!noReplace) return rename(from, to) == 0;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: link fails when the target exists.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

bool CopyBytes(int in, int out) {
  char buffer[kCopyChunk];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// The move across file systems: copy beside the target, sync, move into place, then remove
// the source. The source stays when anything fails.
bool MoveAcross(const char* from, const char* to, bool noReplace) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  char unique[Utils::kUniqueNameSize];
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !Utils::MakeUniqueName(unique, sizeof unique)) {
    close(in);
    errno = EXDEV;
    return false;
  }
  QrvString temp(to);
  temp.Append(".");
  temp.Append(unique);
  int out = open(temp.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = CopyBytes(in, out) && fsync(out) == 0;
  ok = (close(out) == 0) && ok;
  close(in);
  if (ok && RenameInPlace(temp.CStr(), to, noReplace)) {
    unlink(from);
    return true;
  }
  int code = errno;
  unlink(temp.CStr());
  errno = code;
  return false;
}

void RealSleep(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec delay = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

}  // namespace

namespace Utils {

void SetSleepHook(SleepFn hook) { g_sleepHook.store(hook); }

void SleepMillis(int32_t milliseconds) {
  SleepFn hook = g_sleepHook.load();
  if (hook != nullptr)
    hook(milliseconds);
  else
    RealSleep(milliseconds);
}

bool MoveFileReplace(const char* from, const char* to, bool failIfExists) {
  if (from == nullptr || to == nullptr) return false;
  bool moved = RenameInPlace(from, to, failIfExists);
  if (!moved && errno == EXDEV) moved = MoveAcross(from, to, failIfExists);
  if (!moved) {
    UTILS_TRACE(kTraceWarning, "Utils::MoveFileReplace", "Failed to move [%s] to [%s], error: %d",
                from, to, errno);
    return false;
  }
  SyncParentDirectory(to);
  return true;
}

bool MoveFileWithRetries(const char* from, const char* to, int32_t retries) {
  if (retries < 0) retries = 0;  // one attempt at least
  for (int32_t attempt = 0; attempt <= retries; ++attempt) {
    if (MoveFileReplace(from, to, false)) return true;
    SleepMillis(kMoveRetryDelayMs);
  }
  return false;
}

}  // namespace Utils
