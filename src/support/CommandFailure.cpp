/*
 * Reports command-run failures and grows the captured-output buffer. Each failure kind writes one
 * line to standard error unless quiet, and always an error trace under the runner's function name.
 * Grow makes sure the buffer has room for one more read plus a terminator, adding spare growth
 * while that stays within the 32-bit limit.
 */
#include "support/CommandFailure.h"

#include <cstdint>
#include <cstdio>

#include "support/FileUtils.h"
#include "support/ProcessUtils.h"
#include "support/UtilsTrace.h"

void ReportCommandFailure(CommandFailure kind, int code, const char* command, bool quiet) {
  // A null command shows as an empty name in both the line and the trace.
  const char* cmd = command != nullptr ? command : "";
  const char* kFn = kRunCommandFn;
  switch (kind) {
    case CommandFailure::kPipe:
      if (!quiet)
        fprintf(stderr, "ERROR: CreatePipe failed with err %d for Utils::RunCommand [%s]\n", code, cmd);
      UTILS_TRACE(kTraceError, kFn, "CreatePipe failed, err=%d for command [%s]", code, cmd);
      break;
    case CommandFailure::kProcess:
      if (!quiet)
        fprintf(stderr, "ERROR: CreateProcess failed with err %d for Utils::RunCommand [%s]\n", code, cmd);
      UTILS_TRACE(kTraceError, kFn, "CreateProcess failed, err=%d for command [%s]", code, cmd);
      break;
    case CommandFailure::kMalloc:
      if (!quiet)
        fprintf(stderr, "ERROR: malloc %d bytes failed for Utils::RunCommand [%s]\n", code, cmd);
      UTILS_TRACE(kTraceError, kFn, "malloc %d bytes failed for cmd [%s]", code, cmd);
      break;
    case CommandFailure::kRealloc:
      if (!quiet)
        fprintf(stderr, "ERROR: QrvRealloc %d bytes failed for Utils::RunCommand [%s]\n", code, cmd);
      UTILS_TRACE(kTraceError, kFn, "QrvRealloc %d bytes failed for cmd [%s]", code, cmd);
      break;
    case CommandFailure::kRead:
      if (!quiet)
        fprintf(stderr, "ERROR: ReadFile failed with err %d for Utils::RunCommand [%s]\n", code, cmd);
      UTILS_TRACE(kTraceError, kFn, "ReadFile failed, err=%d for command [%s]", code, cmd);
      break;
  }
}

bool CommandOutput::Grow(const char* command, bool quiet) {
  // The +1 is room for the terminator after a full read. Summing in 64 bits means a length near
  // INT32_MAX cannot overflow here.
  int64_t needed = static_cast<int64_t>(length) + Utils::kCommandReadSize + 1;
  if (needed <= capacity) return true;
  int64_t size = needed + Utils::kCommandGrowth;
  // Near the limit the spare growth is dropped. If even needed exceeds INT32_MAX, no realloc is
  // tried and the failure reports INT32_MAX as the size.
  if (size > INT32_MAX) size = needed;  // the last step below the 32-bit limit
  // true asks QrvRealloc to free the old block when the growth fails.
  void* grown = size > INT32_MAX ? nullptr
                                 : Utils::QrvRealloc(bytes, static_cast<size_t>(size), true);
  if (grown == nullptr) {
    bytes = nullptr;  // freed by QrvRealloc
    ReportCommandFailure(CommandFailure::kRealloc,
                         static_cast<int>(size > INT32_MAX ? INT32_MAX : size), command, quiet);
    return false;
  }
  bytes = static_cast<char*>(grown);
  // The cast is exact because size was limited to INT32_MAX above.
  capacity = static_cast<int32_t>(size);
  return true;
}
