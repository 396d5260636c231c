/*
 * Holds the failure reports and buffer growth shared by every platform, and the two public entry
 * points that fill in a CommandRequest for the platform's RunCaptured. RunCommand takes a command
 * line, refuses one that does not fit kCommandLineSize, and traces entry and exit when asked.
 * RunProgramCaptured takes an argument vector, merges standard error, always asks for the exit
 * code and is quiet. Both zero *outLength first, so a call that runs nothing leaves a length of 0.
 */
#include "support/CommandRunner.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "support/FileUtils.h"
#include "support/ProcessUtils.h"
#include "support/UtilsTrace.h"

// A null command is shown as an empty name; quiet drops only the standard-error line, never the
// trace.
void ReportCommandFailure(CommandFailure kind, int code, const char* command, bool quiet) {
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
  // Needs room for one more read plus the terminator, summed in 64 bits so it cannot overflow.
  int64_t needed = static_cast<int64_t>(length) + Utils::kCommandReadSize + 1;
  if (needed <= capacity) return true;
  int64_t size = needed + Utils::kCommandGrowth;
  // Past the 32-bit limit no realloc is tried and INT32_MAX is reported as the size.
  if (size > INT32_MAX) size = needed;  // the last step below the 32-bit limit
  void* grown = size > INT32_MAX ? nullptr
                                 : Utils::QrvRealloc(bytes, static_cast<size_t>(size), true);
  if (grown == nullptr) {
    bytes = nullptr;  // freed by QrvRealloc
    ReportCommandFailure(CommandFailure::kRealloc,
                         static_cast<int>(size > INT32_MAX ? INT32_MAX : size), command, quiet);
    return false;
  }
  bytes = static_cast<char*>(grown);
  capacity = static_cast<int32_t>(size);
  return true;
}

namespace {

// The error number of a command line too long to run.
#ifdef _WIN32
constexpr int kCommandTooLong = 24;  // ERROR_BAD_LENGTH
#else
constexpr int kCommandTooLong = E2BIG;
#endif

}  // namespace

namespace Utils {

char* RunCommand(const char* commandLine, int32_t* outLength, bool mergeStderr,
                 int32_t timeoutSeconds, int32_t* outExitCode, int32_t pipeSize, bool trace) {
  // shown keeps traces printable when commandLine is null; the null line itself is still refused
  // below.
  const char* shown = commandLine != nullptr ? commandLine : "";
  if (trace)
    UTILS_TRACE(kTraceMethod, kRunCommandFn, "Enter method cmdLine = [%s]  timeout = %d seconds",
                shown, timeoutSeconds);
  // Cleared first, so every early return leaves a zero length.
  if (outLength != nullptr) *outLength = 0;
  // A longer line would have to be cut, which would run another command: refuse it.
  if (commandLine == nullptr || strlen(commandLine) >= static_cast<size_t>(kCommandLineSize)) {
    // Reported as a process failure with kCommandTooLong and never quietly, so a refused line
    // looks like a failed start. A line of kCommandLineSize - 1 characters still runs; one more is
    // refused, keeping room for the terminator.
    ReportCommandFailure(CommandFailure::kProcess, kCommandTooLong, shown, false);
    return nullptr;
  }
  CommandRequest request;
  request.commandLine = commandLine;
  request.mergeStderr = mergeStderr;
  request.timeoutSeconds = timeoutSeconds;
  // Whether the exit code is collected follows from whether the caller gave somewhere to put it.
  request.wantExitCode = outExitCode != nullptr;
  request.pipeSize = pipeSize;
  request.label = shown;
  char* output = RunCaptured(request, outLength, outExitCode);
  // Exit is traced only when output came back.
  if (output != nullptr && trace) UTILS_TRACE(kTraceMethod, kRunCommandFn, "%s", "Exit method");
  return output;
}

char* RunProgramCaptured(const char* const* argv, int32_t timeoutSeconds, int32_t* outLength,
                         int32_t* outExitCode) {
  if (outLength != nullptr) *outLength = 0;
  // With no program there is nothing to run: null is returned without any report.
  if (argv == nullptr || argv[0] == nullptr) return nullptr;
  CommandRequest request;
  request.argv = argv;
  request.mergeStderr = true;
  request.timeoutSeconds = timeoutSeconds;
  request.wantExitCode = true;
  // quiet drops the standard-error lines, but failures are still traced.
  request.quiet = true;
  // Messages name the program by argv[0] only, not by its arguments.
  request.label = argv[0];
  return RunCaptured(request, outLength, outExitCode);
}

}  // namespace Utils
