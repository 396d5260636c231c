// Moving files and the pauses between attempts. The move itself is the platform's
// (NativeFiles::MoveOver): the target is replaced in one step, never overwritten when the
// caller forbids it, and the move survives a power loss once it is reported.
#include <atomic>

#include "support/FileUtils.h"
#include "support/NativeFiles.h"
#include "support/UtilsTrace.h"

namespace {

std::atomic<Utils::SleepFn> g_sleepHook{nullptr};

}  // namespace

namespace Utils {

void SetSleepHook(SleepFn hook) { g_sleepHook.store(hook); }

void SleepMillis(int32_t milliseconds) {
  SleepFn hook = g_sleepHook.load();
  if (hook != nullptr)
    hook(milliseconds);
  else
    NativeFiles::SleepFor(milliseconds);
}

bool MoveFileReplace(const char* from, const char* to, bool failIfExists) {
  if (from == nullptr || to == nullptr) return false;
  if (!NativeFiles::MoveOver(from, to, failIfExists)) {
    UTILS_TRACE(kTraceWarning, "Utils::MoveFileReplace", "Failed to move [%s] to [%s], error: %d",
                from, to, NativeFiles::LastError());
    return false;
  }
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
