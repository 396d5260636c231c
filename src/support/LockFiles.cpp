// Lock files: exclusive creation, back-off, stale take-over, refresh and unlock.
//
// Taking a stale lock over is done without the race of "delete, then create": several
// waiters usually find a dead holder's lock stale at about the same moment, and a waiter
// that deletes by name could delete the fresh lock another waiter has just created. The
// stale file is first renamed aside (one atomic step that only one waiter wins) and checked
// to be the very file that was judged; a fresh lock moved aside by mistake is linked back.
#include "support/LockFiles.h"

#include <cinttypes>

#include "support/FileUtils.h"
#include "support/NativeFiles.h"
#include "support/UtilsTrace.h"

namespace {

constexpr int64_t kFirstStepMs = 5;  // the first back-off pause; it doubles while small

using NativeFiles::FileInfo;
using NativeFiles::Handle;
using NativeFiles::kNoFile;
using NativeFiles::LastError;

// Removes the lock file judged stale (described by judged). False when the file found
// there was another one (a fresh lock, which is put back).
bool RemoveStaleLock(const char* path, const FileInfo& judged) {
  char unique[Utils::kUniqueNameSize];
  if (!Utils::MakeUniqueName(unique, sizeof unique))
    return NativeFiles::RemoveFile(path) || NativeFiles::IsNotFound(LastError());
  QrvString aside(path);
  aside.Append(".stale.");
  aside.Append(unique);
  if (!NativeFiles::Rename(path, aside.CStr(), false))
    return NativeFiles::IsNotFound(LastError());  // another waiter was faster
  FileInfo found;
  bool same = NativeFiles::StatPath(aside.CStr(), &found) &&
              NativeFiles::SameFileAndTime(found, judged);
  if (!same) NativeFiles::HardLink(aside.CStr(), path);  // fails only when a third lock exists
  NativeFiles::RemoveFile(aside.CStr());
  return same;
}

// The stale test after the wait has run out: the open new lock, or kNoFile.
Handle TakeOverStaleLock(const char* path, int32_t timeout) {
  FileInfo judged;
  if (!NativeFiles::StatPath(path, &judged)) {
    int code = LastError();
    if (NativeFiles::IsNotFound(code)) {
      // The holder released the lock between our creation attempt and this look at it. It
      // is taken now instead of failing: the caller would only retry, and with its wait
      // used up it would give up on a lock that is free.
      Handle file = NativeFiles::CreateExclusive(path);
      if (file != kNoFile) return file;
    }
    UTILS_TRACE(kTraceError, "Utils::QrvLockGlobalInternal", "%s %s: ERROR %d",
                "LOCK FILE MOD TIME", path, code);
    UTILS_TRACE(kTraceNotice, "Utils::QrvLockGlobalInternal",
                "LOCK NOT ACQUIRED %d for %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                timeout, path, int64_t{0}, int64_t{-1}, int64_t{0});
    return kNoFile;
  }
  int64_t mod = judged.modSeconds;
  int64_t now = Utils::GetFileSystemTime(path);
  int64_t delta = now - mod;
  if (now <= 0) {
    UTILS_TRACE(kTraceError, "Utils::QrvLockGlobalInternal", "%s %s: ERROR %d",
                "LOCK FILE SYSTEM TIME", path, LastError());
    delta = 0;
  } else if (delta > timeout) {
    UTILS_TRACE(kTraceWarning, "Utils::QrvLockGlobalInternal",
                "LOCK TIMEOUT %d for %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                timeout, path, now, mod, delta);
    if (RemoveStaleLock(path, judged)) {
      Handle file = NativeFiles::CreateExclusive(path);
      if (file != kNoFile) {
        UTILS_TRACE(kTraceMethod, "Utils::QrvLockGlobalInternal",
                    "LOCK ACQUIRED AFTER TIMEOUT %d for %s: cur %" PRId64 ", mod %" PRId64
                    ", delta %" PRId64,
                    timeout, path, now, mod, delta);
        return file;
      }
    }
  }
  UTILS_TRACE(kTraceNotice, "Utils::QrvLockGlobalInternal",
              "LOCK NOT ACQUIRED %d for %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
              timeout, path, now, mod, delta);
  return kNoFile;
}

int64_t ModTimeOf(Handle file) {
  FileInfo info;
  return NativeFiles::StatHandle(file, &info) ? info.modSeconds : -1;
}

// Steps 2-6 of a refresh on an open lock file; see QrvRefreshLockGlobalInternal.
bool RefreshOpenLock(Handle file, const char* path, int32_t timeout, int64_t* lastTime) {
  const char* fn = "Utils::QrvRefreshLockGlobalInternal";
  int64_t mod = ModTimeOf(file);
  if (mod < 0) {
    UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "REFRESH FILE MOD TIME", path, LastError());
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
    UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "REFRESH FILE SYSTEM TIME", path,
                LastError());
    return false;
  }
  if (now - mod > timeout) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                "REFRESH TIMEOUT", path, now, mod, now - mod);
    return false;
  }
  const char zero = '\0';
  if (!NativeFiles::WriteAt(file, 0, &zero, 1)) {
    UTILS_TRACE(kTraceError, fn,
                "%s %s: ERROR %d, cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                "REFRESH FWRITE", path, LastError(), now, mod, now - mod);
    return false;
  }
  if (!NativeFiles::Sync(file)) {
    UTILS_TRACE(kTraceError, fn,
                "%s %s: ERROR %d, cur %" PRId64 ", mod %" PRId64 ", delta %" PRId64,
                "REFRESH FLUSHIO", path, LastError(), now, mod, now - mod);
    if (lastTime != nullptr) *lastTime = -1;
    return false;
  }
  if (lastTime != nullptr) *lastTime = ModTimeOf(file);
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
  Handle file = kNoFile;
  for (;;) {
    file = NativeFiles::CreateExclusive(path);
    if (file != kNoFile) break;
    if (2 * step < (wait - waited) / 4) step *= 2;
    waited += step;
    if (wait > 0 && waited <= wait) {
      SleepMillis(static_cast<int32_t>(step));
      continue;
    }
    file = TakeOverStaleLock(path, timeout);
    if (file == kNoFile) return false;
    break;
  }
  if (outAcquiredTime != nullptr) {
    *outAcquiredTime = ModTimeOf(file);
    if (*outAcquiredTime < 0)
      UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "LOCK FILE MOD TIME", path, LastError());
    else
      UTILS_TRACE(kTraceProgress, fn, "LOCK ACQUIRED %d for %s: acq %" PRId64, timeout, path,
                  *outAcquiredTime);
  }
  NativeFiles::Close(file);
  return true;
}

bool QrvRefreshLockGlobalInternal(const char* path, int64_t* lastTime) {
  if (path == nullptr) return false;
  const char* fn = "Utils::QrvRefreshLockGlobalInternal";
  int32_t timeout = GetLockTimeoutFromFileName(path);
  int64_t last = lastTime != nullptr ? *lastTime : 0;
  UTILS_TRACE(kTraceProgress, fn, "%s %s: last %" PRId64, "REFRESH ENTER", path, last);
  bool ok = false;
  Handle file = NativeFiles::OpenReadWrite(path);
  if (file == kNoFile) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: ERROR %d", "REFRESH OPEN", path, LastError());
  } else {
    ok = RefreshOpenLock(file, path, timeout, lastTime);
    NativeFiles::Close(file);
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
    NativeFiles::RemoveFile(path);
    return;
  }
  int64_t mod = GetFileModTime(path);
  if (mod < 0) {
    UTILS_TRACE(kTraceError, fn, "%s %s: ERROR %d", "UNLOCK FILE MOD TIME", path, LastError());
    return;
  }
  if (mod != referenceTime) {
    UTILS_TRACE(kTraceWarning, fn, "%s %s: mod %" PRId64 ", ref %" PRId64 ", delta %" PRId64,
                "UNLOCK TIMEOUT", path, mod, referenceTime, mod - referenceTime);
    return;
  }
  UTILS_TRACE(kTraceProgress, fn, "%s %s: mod %" PRId64 ", ref %" PRId64 ", delta %" PRId64,
              "UNLOCK DONE", path, mod, referenceTime, int64_t{0});
  NativeFiles::RemoveFile(path);
}

}  // namespace Utils

QrvLockHandle* QrvLockGlobal(const char* path, int32_t waitSeconds) {
  int64_t acquired = 0;
  if (!Utils::QrvLockGlobalInternal(path, waitSeconds, &acquired)) return nullptr;
  QrvLockHandle* handle = new QrvLockHandle;
  handle->acquiredTime = acquired;
  handle->lastTime = acquired;
  handle->lastRefreshTick = NativeFiles::TickCount();
  handle->path = path;
  return handle;
}

bool QrvLockGlobalNoHandle(const char* path, int32_t waitSeconds) {
  return Utils::QrvLockGlobalInternal(path, waitSeconds, nullptr);
}

bool QrvRefreshLockGlobal(QrvLockHandle* handle) {
  if (handle == nullptr) return false;
  uint32_t now = NativeFiles::TickCount();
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
