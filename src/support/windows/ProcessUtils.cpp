// Running commands with captured output, and background programs, through CreateProcess
// and the shell.
//
// The output is read while the command runs (a command that writes more than the pipe
// holds would otherwise block until its time-out): the pipe is polled, read in pieces of
// 500 bytes into a buffer that grows by 50,000 bytes beyond what is needed. At the time-out
// the process is terminated with exit code -1, and what is still buffered is read briefly.
#include "support/ProcessUtils.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/windows/WideText.h"
#include "support/CommandRunner.h"
#include "support/UtilsTrace.h"

namespace {

constexpr DWORD kDrainAfterKillMs = 2000;  // reading goes on this long after a time-out kill
constexpr DWORD kPollMs = 10;              // pause while the pipe is empty
constexpr int kStillActive = 259;          // GetExitCodeProcess of a running process

// The request with the command line that CreateProcess runs.
struct RunSpec : CommandRequest {
  std::wstring wideLine;
};

// Quotes one argument so that the child's command-line parser gives it back unchanged.
std::wstring Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring CommandLineOf(const char* const* argv) {
  std::wstring line;
  for (const char* const* a = argv; *a != nullptr; ++a) {
    if (!line.empty()) line.push_back(L' ');
    line += Quote(WidenAcp(*a));
  }
  return line;
}

// Reads the pipe until the output ends (every writer has closed it). False on a read error
// or when memory runs out (the output is then freed).
bool ReadOutput(const RunSpec& spec, HANDLE pipe, HANDLE process, CommandOutput& out,
                bool* timedOut) {
  ULONGLONG deadline = spec.timeoutSeconds > 0
                           ? GetTickCount64() + static_cast<ULONGLONG>(spec.timeoutSeconds) * 1000
                           : 0;
  for (;;) {
    if (!out.Grow(spec.label, spec.quiet)) return false;
    DWORD available = 0;
    DWORD error = ERROR_SUCCESS;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) error = GetLastError();
    if (error == ERROR_SUCCESS && available > 0) {
      DWORD n = 0;
      DWORD want = available < static_cast<DWORD>(Utils::kCommandReadSize)
                       ? available
                       : static_cast<DWORD>(Utils::kCommandReadSize);
      if (ReadFile(pipe, out.bytes + out.length, want, &n, nullptr)) {
        out.length += static_cast<int32_t>(n);
        continue;
      }
      error = GetLastError();
    }
    if (error == ERROR_BROKEN_PIPE) {
      UTILS_TRACE(kTraceProgress, kRunCommandFn,
                  "ReadFile succeeded (err=%d broken pipe) for command [%s]",
                  static_cast<int>(error), spec.label);
      return true;
    }
    if (error != ERROR_SUCCESS) {
      ReportCommandFailure(CommandFailure::kRead, static_cast<int>(error), spec.label, spec.quiet);
      free(out.bytes);
      out.bytes = nullptr;
      return false;
    }
    if (deadline != 0 && GetTickCount64() >= deadline) {
      if (*timedOut) return true;  // another process still holds the pipe: stop here
      TerminateProcess(process, static_cast<UINT>(-1));
      *timedOut = true;
      deadline = GetTickCount64() + kDrainAfterKillMs;
    }
    Sleep(kPollMs);
  }
}

char* Run(const RunSpec& spec, int32_t* outLength, int32_t* outExitCode) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  DWORD pipeSize = spec.pipeSize > 0 ? static_cast<DWORD>(spec.pipeSize) : 0;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, pipeSize)) {
    ReportCommandFailure(CommandFailure::kPipe, static_cast<int>(GetLastError()), spec.label,
                         spec.quiet);
    return nullptr;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);  // only the write end is the child's
  CommandOutput out;
  out.bytes = static_cast<char*>(malloc(Utils::kCommandFirstBuffer));
  if (out.bytes == nullptr) {
    ReportCommandFailure(CommandFailure::kMalloc, Utils::kCommandFirstBuffer, spec.label,
                         spec.quiet);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return nullptr;
  }
  out.capacity = Utils::kCommandFirstBuffer;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = spec.mergeStderr ? writeEnd : nullptr;
  PROCESS_INFORMATION process = {};
  std::wstring line = spec.wideLine;  // CreateProcessW may write into its command line
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &startup, &process);
  DWORD startError = GetLastError();
  CloseHandle(writeEnd);
  if (!started) {
    ReportCommandFailure(CommandFailure::kProcess, static_cast<int>(startError), spec.label,
                         spec.quiet);
    CloseHandle(readEnd);
    free(out.bytes);
    return nullptr;
  }
  bool timedOut = false;
  bool ok = ReadOutput(spec, readEnd, process.hProcess, out, &timedOut);
  CloseHandle(readEnd);
  if (spec.wantExitCode || spec.timeoutSeconds > 0) {
    if (!timedOut) {
      DWORD limit = spec.timeoutSeconds > 0 ? static_cast<DWORD>(spec.timeoutSeconds) * 1000
                                            : INFINITE;
      WaitForSingleObject(process.hProcess, limit);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code == kStillActive || timedOut) {
      TerminateProcess(process.hProcess, static_cast<UINT>(-1));
      code = static_cast<DWORD>(-1);
    }
    if (outExitCode != nullptr) *outExitCode = static_cast<int32_t>(code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!ok) return nullptr;
  out.bytes[out.length] = '\0';
  if (outLength != nullptr) *outLength = out.length;
  return out.bytes;
}

}  // namespace

// The command line as given (no interpreter); a program with its arguments quoted into one.
char* RunCaptured(const CommandRequest& request, int32_t* outLength, int32_t* outExitCode) {
  RunSpec spec;
  static_cast<CommandRequest&>(spec) = request;
  spec.wideLine = request.commandLine != nullptr ? WidenAcp(request.commandLine)
                                                 : CommandLineOf(request.argv);
  return Run(spec, outLength, outExitCode);
}

namespace Utils {

bool RunCommandAsync(const char* program, const char* parameters) {
  const char* fn = "Utils::RunCommandAsync";
  UTILS_TRACE(kTraceMethod, fn, "%s", "Enter method");
  if (program == nullptr || program[0] == '\0') {
    UTILS_TRACE(kTraceError, fn, "%s", "NULL executablePath");
    return false;
  }
  std::wstring file = WidenAcp(program);
  std::wstring args = parameters != nullptr ? WidenAcp(parameters) : std::wstring();
  HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(),
                                   args.empty() ? nullptr : args.c_str(), nullptr, SW_SHOWNORMAL);
  int code = static_cast<int>(reinterpret_cast<INT_PTR>(result));
  if (code <= 32) {
    UTILS_TRACE(kTraceError, fn, "ShellExecute() call failed result = %d", code);
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Exit method result = %d", code);
  return true;
}

bool StartDetached(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return false;
  std::wstring line = CommandLineOf(argv);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace Utils
