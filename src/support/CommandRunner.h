// Running a command with its output captured: what every platform shares (the requests of
// Utils::RunCommand and Utils::RunProgramCaptured, the output buffer, the failure reports:
// one line on standard error unless quiet, and a level-5 trace) around the platform's own
// runner.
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

// One command to run with its output captured (see Utils::RunCommand): either a command line
// (run as the platform runs command lines) or a program with its arguments (searched in the
// PATH).
struct CommandRequest {
  const char* commandLine = nullptr;
  const char* const* argv = nullptr;
  bool mergeStderr = false;
  int32_t timeoutSeconds = 0;
  bool wantExitCode = false;
  int32_t pipeSize = 0;
  bool quiet = false;      // no standard-error lines
  const char* label = "";  // the command as shown in messages
};

// The platform's runner (posix/ and windows/ProcessUtils.cpp).
char* RunCaptured(const CommandRequest& request, int32_t* outLength, int32_t* outExitCode);
