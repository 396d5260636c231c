// Lock files: exclusive creation, back-off, stale take-over, refresh and unlock.
//
// Taking a stale lock over is done without the race of "delete, then create": several
// waiters usually find a dead holder's lock stale at about the same moment, and a waiter
// that deletes by name could delete the fresh lock another waiter has just created. The
// stale file is first renamed aside (one atomic step that only one waiter wins) and checked
// to be the very file that was judged; a fresh lock moved aside by mistake is linked back.
#include "support/LockFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <ctime>

#include "support/FileUtils.h"
#include "support/UtilsTrace.h"

namespace {

constexpr int64_t kFirstStepMs = 5;  // the first back-off pause; it doubles while small

uint32_t TickCount() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

int CreateExclusive(const char* path) {
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec;
}

// Removes the lock file judged stale (described by judged). False when the file found
// there was another one (a fresh lock, which is put back).
bool RemoveStaleLock(const char* path, const struct stat& judged) {
  char unique[Utils::kUniqueNameSize];
  if (!Utils::MakeUniqueName(unique, sizeof unique)) return unlink(path) == 0 || errno == ENOENT;
  QrvString aside(path);
  aside.Append(".stale.");
  aside.Append(unique);
  if (rename(path, aside.CStr()) != 0) return errno == ENOENT;  // another waiter was faster
  struct stat found;
  bool same = stat(aside.CStr(), &found) == 0 && SameFile(found, judged);
  if (!same) link(aside.CStr(), path);  // fails only when a third lock exists by now
  unlink(aside.CStr());
  return same;
}

// The stale test after the wait has run out: an open descriptor of the new lock, or -1.
int TakeOverStaleLock(const char* path, int32_t timeout) {
  struct stat judged;
  if (stat(path, &judged) != 0) {
    int code = errno;
    if (code == ENOENT) {
      // The holder released the lock between our creation attempt and this look at it. It
      // is taken now instead of failing: the caller would only retry, and with its wait
      // used up it would give up on a lock that is free.
      int fd = CreateExclusive(path);
      if (fd >= 0) return fd;
    }
    UTILS_TRACE(kTraceError, "Utils::QrvLockGlobalInternal", "%s %s: ERROR %d",
                "LOCK FILE MOD TIME", path, code);
    UTILS_TRACE(kTraceNotice, "Utils::QrvLockGlobalInternal",
                "LOCK NOT ACQUIRED %d for %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                timeout, path, int64_t{0}, int64_t{-1}, int64_t{0});
    return -1;
  }
  int64_t mod = static_cast<int64_t>(judged.st_mtim.tv_sec);
  int64_t now = Utils::GetFileSystemTime(path);
  int64_t delta = now - mod;
  if (now <= 0) {
    UTILS_TRACE(kTraceError, "Utils::QrvLockGlobalInternal", "%s %s: ERROR %d",
                "LOCK FILE SYSTEM TIME", path, errno);
    delta = 0;
  } else if (delta > timeout) {
    UTILS_TRACE(kTraceWarning, "Utils::QrvLockGlobalInternal",
                "LOCK TIMEOUT %d for %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                timeout, path, now, mod, delta);
    if (RemoveStaleLock(path, judged)) {
      int fd = CreateExclusive(path);
      if (fd >= 0) {
        UTILS_TRACE(kTraceMethod, "Utils::QrvLockGlobalInternal",
                    "LOCK ACQUIRED AFTER TIMEOUT %d for %s: cur %" PRId64 ", mod %" PRId64
                    ", delta %" PRId64,
                    timeout, path, now, mod, delta);
        return fd;
      }
    }
  }
  UTILS_TRACE(kTraceNotice, "Utils::QrvLockGlobalInternal",
              "LOCK NOT ACQUIRED %d for %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
              timeout, path, now, mod, delta);
  return -1;
}

// Steps 2-6 of a refresh on an open lock file; see QrvRefreshLockGlobalInternal.
bool RefreshOpenLock(int fd, const char* path, int32_t timeout, int64_t* lastTime) {
  const char* fn = "Utils::QrvRefreshLockGlobalInternal";
  int64_t mod = Utils::GetFileModTime(fd);
  if (mod < 0) {
    UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "REFRESH FILE MOD TIME", path, errno);
    return false;
  }
  int64_t last = lastTime != nullptr ? *lastTime : 0;
  if (last > 0 && last != mod) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: mod %" PRId64 ", last %" PRId64 ", delta %" PRId64,
                "REFRESH OWNER", path, mod, last, mod - last);
    return false;
  }
  int64_t now = Utils::GetFileSystemTime(path);
  if (now <= 0) {
    UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "REFRESH FILE SYSTEM TIME", path, errno);
    return false;
  }
  if (now - mod > timeout) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                "REFRESH TIMEOUT", path, now, mod, now - mod);
    return false;
  }
  const char zero = '\0';
  if (pwrite(fd, &zero, 1, 0) != 1) {
    UTILS_TRACE(kTraceError, fn,
                "%s %s: ERROR %d, cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                "REFRESH FWRITE", path, errno, now, mod, now - mod);
    return false;
  }
  if (fsync(fd) != 0) {
    UTILS_TRACE(kTraceError, fn,
                "%s %s: ERROR %d, cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                "REFRESH FLUSHIO", path, errno, now, mod, now - mod);
    if (lastTime != nullptr) *lastTime = -1;
    return false;
  }
  if (lastTime != nullptr) *lastTime = Utils::GetFileModTime(fd);
  return true;
}

}  // namespace

namespace Utils {

int32_t GetLockTimeoutFromFileName(const char* path) {
  if (path == nullptr) return kLockDefaultTimeout;
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  if (*name < '0' || *name > '9') return kLockDefaultTimeout;
  int64_t value = 0;
  for (const char* p = name; *p >= '0' && *p <= '9'; ++p)
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');  // saturates past 32 bits
  int32_t timeout = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
  if (timeout < kLockDefaultTimeout) {
    UTILS_TRACE(kTraceNotice, "Utils::GetLockTimeoutFromFileName",
                "Timeout %d too short in [%s], using %d", timeout, path, kLockDefaultTimeout);
    return kLockDefaultTimeout;
  }
  if (timeout > kLockMaxTimeout) {
    UTILS_TRACE(kTraceNotice, "Utils::GetLockTimeoutFromFileName",
                "Timeout %d too long in [%s], using %d", timeout, path, kLockMaxTimeout);
    return kLockMaxTimeout;
  }
  return timeout;
}

bool QrvLockGlobalInternal(const char* path, int32_t waitSeconds, int64_t* outAcquiredTime) {
  if (path == nullptr || path[0] == '\0') return false;
  const char* fn = "Utils::QrvLockGlobalInternal";
  int32_t timeout = GetLockTimeoutFromFileName(path);
  UTILS_TRACE(kTraceProgress, fn, "%s %s", "LOCK ENTER", path);
  const int64_t wait = waitSeconds > 0 ? static_cast<int64_t>(waitSeconds) * 1000 : 0;
  int64_t step = kFirstStepMs;
  int64_t waited = 0;
  int fd = -1;
  for (;;) {
    fd = CreateExclusive(path);
    if (fd >= 0) break;
    if (2 * step < (wait - waited) / 4) step *= 2;
    waited += step;
    if (wait > 0 && waited <= wait) {
      SleepMillis(static_cast<int32_t>(step));
      continue;
    }
    fd = TakeOverStaleLock(path, timeout);
    if (fd < 0) return false;
    break;
  }
  if (outAcquiredTime != nullptr) {
    *outAcquiredTime = GetFileModTime(fd);
    if (*outAcquiredTime < 0)
      UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "LOCK FILE MOD TIME", path, errno);
    else
      UTILS_TRACE(kTraceProgress, fn, "LOCK ACQUIRED %d for %s: acq %" PRId64, timeout, path,
                  *outAcquiredTime);
  }
  close(fd);
  return true;
}

bool QrvRefreshLockGlobalInternal(const char* path, int64_t* lastTime) {
  if (path == nullptr) return false;
  const char* fn = "Utils::QrvRefreshLockGlobalInternal";
  int32_t timeout = GetLockTimeoutFromFileName(path);
  int64_t last = lastTime != nullptr ? *lastTime : 0;
  UTILS_TRACE(kTraceProgress, fn, "%s %s: last %" PRId64, "REFRESH ENTER", path, last);
  bool ok = false;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: ERROR %d", "REFRESH OPEN", path, errno);
  } else {
    ok = RefreshOpenLock(fd, path, timeout, lastTime);
    close(fd);
  }
  last = lastTime != nullptr ? *lastTime : 0;
  if (ok)
    UTILS_TRACE(kTraceProgress, fn, "%s %s: last %" PRId64, "REFRESH OK", path, last);
  else
    UTILS_TRACE(kTraceError, fn, "%s %s: last %" PRId64, "REFRESH FAILED", path, last);
  return ok;
}

void QrvUnlockGlobalInternal(const char* path, int64_t referenceTime) {
  if (path == nullptr) return;
  const char* fn = "Utils::QrvUnlockGlobalInternal";
  if (referenceTime == 0) {
    UTILS_TRACE(kTraceProgress, fn, "%s %s", "UNLOCK DONE", path);
    unlink(path);
    return;
  }
  int64_t mod = GetFileModTime(path);
  if (mod < 0) {
    UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "UNLOCK FILE MOD TIME", path, errno);
    return;
  }
  if (mod != referenceTime) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: mod %" PRId64 ", ref %" PRId64 ", delta %" PRId64,
                "UNLOCK TIMEOUT", path, mod, referenceTime, mod - referenceTime);
    return;
  }
  UTILS_TRACE(kTraceProgress, fn, "%s %s: mod %" PRId64 ", ref %" PRId64 ", delta %" PRId64,
              "UNLOCK DONE", path, mod, referenceTime, int64_t{0});
  unlink(path);
}

}  // namespace Utils

QrvLockHandle* QrvLockGlobal(const char* path, int32_t waitSeconds) {
  int64_t acquired = 0;
  if (!Utils::QrvLockGlobalInternal(path, waitSeconds, &acquired)) return nullptr;
  QrvLockHandle* handle = new QrvLockHandle;
  handle->acquiredTime = acquired;
  handle->lastTime = acquired;
  handle->lastRefreshTick = TickCount();
  handle->path = path;
  return handle;
}

bool QrvLockGlobalNoHandle(const char* path, int32_t waitSeconds) {
  return Utils::QrvLockGlobalInternal(path, waitSeconds, nullptr);
}

bool QrvRefreshLockGlobal(QrvLockHandle* handle) {
  if (handle == nullptr) return false;
  uint32_t now = TickCount();
  if (now >= handle->lastRefreshTick && now - handle->lastRefreshTick < kLockRefreshIntervalMs)
    return true;
  handle->lastRefreshTick = now;
  return Utils::QrvRefreshLockGlobalInternal(handle->path.CStr(), &handle->lastTime);
}

bool QrvRefreshLockGlobal(const char* path) {
  return Utils::QrvRefreshLockGlobalInternal(path, nullptr);
}

void QrvUnlockGlobal(QrvLockHandle* handle) {
  if (handle == nullptr) return;
  Utils::QrvUnlockGlobalInternal(handle->path.CStr(), handle->lastTime);
  delete handle;
}

void QrvUnlockGlobal(const char* path) { Utils::QrvUnlockGlobalInternal(path, 0); }
