// Cooperative locks between processes built on lock files.
//
// Holding a lock is the existence of its file: acquisition creates it exclusively and
// unlocking deletes it. A lock has a timeout in seconds taken from the leading digits of its
// file name ("600_reports.lck": 600 s; 120 s to 7,200 s, 120 without digits). A holder that
// keeps the lock longer than that must refresh it (rewriting a byte renews the file's
// modification time); otherwise a waiter whose own wait has run out judges the lock stale —
// comparing the modification time with the file system's clock, never the local one — and
// takes it over. A holder proves ownership at refresh and unlock with the modification time
// it last saw, so the file of whoever took a stale lock over is left alone.
//
// Paths of lock files come from QrvDirs::GetLockFilePath. Nothing here throws; failures are
// results plus traces (levels as in model/QrvTrace.h).
#pragma once

#include <cstdint>

#include "model/QrvString.h"

constexpr int32_t kLockDefaultTimeout = 120;   // seconds, and the shortest accepted
constexpr int32_t kLockMaxTimeout = 7200;      // seconds, the longest accepted
constexpr uint32_t kLockRefreshIntervalMs = 30000;  // the handle form refreshes at most this often

// A held lock. The path is copied, so the caller's text need not outlive the handle.
struct QrvLockHandle {
  int64_t acquiredTime = 0;     // modification time of the file when it was created
  int64_t lastTime = 0;         // modification time after the last refresh (-1: unknown)
  uint32_t lastRefreshTick = 0; // monotonic milliseconds (32-bit, wrapping) of the last refresh
  QrvString path;
};

// Waits up to waitSeconds for the lock; a new handle (freed by QrvUnlockGlobal) or null.
QrvLockHandle* QrvLockGlobal(const char* path, int32_t waitSeconds);
// The same without a handle; unlock it with QrvUnlockGlobal(path).
bool QrvLockGlobalNoHandle(const char* path, int32_t waitSeconds);
// Renews the lock when 30 s have passed since the handle's last refresh (true without
// touching the file before that). False when the lock is no longer this holder's.
bool QrvRefreshLockGlobal(QrvLockHandle* handle);
// Renews the lock without an ownership test.
bool QrvRefreshLockGlobal(const char* path);
// Deletes the lock file when it is still the one last seen, and frees the handle.
void QrvUnlockGlobal(QrvLockHandle* handle);
// Deletes the lock file unconditionally.
void QrvUnlockGlobal(const char* path);

namespace Utils {

// The timeout of a lock from its file name (the text after the last separator).
int32_t GetLockTimeoutFromFileName(const char* path);

// One acquisition: tries the exclusive creation, backing off from 5 ms (doubling while the
// step is small against the remaining wait) until waitSeconds have passed, then takes the
// lock over when it is stale. outAcquiredTime (optional) receives the new file's
// modification time. A wait of 0 makes one attempt and the stale test, without sleeping.
bool QrvLockGlobalInternal(const char* path, int32_t waitSeconds, int64_t* outAcquiredTime);
// Renews the file's modification time. With lastTime given (and positive), the file must
// still carry that time (the lock is still ours); it receives the new time (-1 when the
// flush failed). Fails when the lock has gone stale.
bool QrvRefreshLockGlobalInternal(const char* path, int64_t* lastTime);
// Deletes the lock file; with a non-zero referenceTime only when the file still carries it.
void QrvUnlockGlobalInternal(const char* path, int64_t referenceTime);

}  // namespace Utils
