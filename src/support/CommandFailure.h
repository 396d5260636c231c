// The failures of running a command with its output captured, reported the same way on
// every platform: one line on standard error (unless quiet) and a level-5 trace.
#pragma once

#include <cstdint>

enum class CommandFailure { kPipe, kProcess, kMalloc, kRealloc, kRead };

// The function name the command runner's traces carry.
inline constexpr const char kRunCommandFn[] = "Utils::RunCommand";

// code is the platform's error number, or the byte count for the allocation failures.
void ReportCommandFailure(CommandFailure kind, int code, const char* command, bool quiet);

// The output collected so far; Grow keeps room for one more read and the terminator,
// growing to what is needed plus kCommandGrowth. A failed growth frees the bytes (reported
// as kRealloc) and is false.
struct CommandOutput {
  char* bytes = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  bool Grow(const char* command, bool quiet);
};
