// Running commands with captured output, and background programs.
//
// The output is read while the command runs (a command that writes more than the pipe
// holds would otherwise block until its time-out), in reads of 500 bytes into a buffer
// that grows by 50,000 bytes beyond what is needed; its size is bounded only by the 32-bit
// length.
#include "support/ProcessUtils.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/CommandRunner.h"
#include "support/FileUtils.h"
#include "support/UtilsTrace.h"

extern char** environ;

namespace {

constexpr int kDrainAfterKillMs = 2000;  // reading goes on this long after a time-out kill
constexpr int kExitPollMs = 10;          // pause between exit checks while a time-out runs

const char* const kFn = kRunCommandFn;

// The request with what runs it: argv (the shell for a command line), searched in PATH or not.
struct RunSpec : CommandRequest {
  bool searchPath = false;
};

int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

using Failure = CommandFailure;

void Report(const RunSpec& spec, Failure kind, int code) {
  ReportCommandFailure(kind, code, spec.label, spec.quiet);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

pid_t Spawn(const RunSpec& spec, int writeEnd, int* outError) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
  if (spec.mergeStderr)
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Own process group (a time-out kills it whole), default signal actions, empty mask.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                      POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  char* const* argv = const_cast<char* const*>(spec.argv);
  int error = spec.searchPath ? posix_spawnp(&pid, spec.argv[0], &actions, &attr, argv, environ)
                              : posix_spawn(&pid, spec.argv[0], &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  *outError = error;
  return error == 0 ? pid : -1;
}

using Output = CommandOutput;

// Reads the pipe until the output ends. At the deadline (when there is one) the command's
// group is killed and *timedOut set; reading then goes on briefly for what is buffered.
// False on a read error or when memory runs out (the output is then freed).
bool ReadOutput(const RunSpec& spec, int fd, pid_t pid, int64_t deadline, Output& out,
                bool* timedOut) {
  for (;;) {
    if (!out.Grow(spec.label, spec.quiet)) return false;
    int waitMs = -1;
    if (deadline > 0) {
      int64_t left = deadline - NowMs();
      if (left <= 0 && !*timedOut) {
        kill(-pid, SIGKILL);
        *timedOut = true;
        deadline = NowMs() + kDrainAfterKillMs;
        left = kDrainAfterKillMs;
      } else if (left <= 0) {
        return true;  // a descendant outside the group still holds the pipe: stop here
      }
      waitMs = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    struct pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline is handled at the top
    ssize_t n = read(fd, out.bytes + out.length, Utils::kCommandReadSize);
    if (n > 0) {
      out.length += static_cast<int32_t>(n);
      continue;
    }
    if (n == 0) {
      UTILS_TRACE(kTraceProgress, kFn, "ReadFile succeeded (err=%d broken pipe) for command [%s]",
                  EPIPE, spec.label);
      return true;
    }
    if (errno == EINTR) continue;
    Report(spec, Failure::kRead, errno);
    free(out.bytes);
    out.bytes = nullptr;
    return false;
  }
}

// Collects the exit status as the mode asks; kills the group when the deadline passes.
void FinishProcess(pid_t pid, int64_t deadline, bool timedOut, bool wantExitCode,
                   int32_t* outExitCode) {
  int status = 0;
  if (timedOut) {
    waitpid(pid, &status, 0);
    if (outExitCode != nullptr) *outExitCode = -1;
    return;
  }
  if (deadline > 0) {
    for (;;) {
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) return;
      if (NowMs() >= deadline) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (outExitCode != nullptr) *outExitCode = -1;
        return;
      }
      poll(nullptr, 0, kExitPollMs);  // a plain pause: the tests' sleep hook is not for this
    }
  } else if (wantExitCode) {
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return;
  } else {
    // Not waiting: reaped only when it has ended with its output.
    if (waitpid(pid, &status, WNOHANG) != pid) return;
  }
  if (outExitCode != nullptr) *outExitCode = ExitCodeOf(status);
}

char* Run(const RunSpec& spec, int32_t* outLength, int32_t* outExitCode) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Report(spec, Failure::kPipe, errno);
    return nullptr;
  }
  if (spec.pipeSize > 0) fcntl(fds[1], F_SETPIPE_SZ, spec.pipeSize);  // a wish, not a need
  Output out;
  out.bytes = static_cast<char*>(malloc(Utils::kCommandFirstBuffer));
  if (out.bytes == nullptr) {
    Report(spec, Failure::kMalloc, Utils::kCommandFirstBuffer);
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  out.capacity = Utils::kCommandFirstBuffer;
  int error = 0;
  pid_t pid = Spawn(spec, fds[1], &error);
  close(fds[1]);
  if (pid < 0) {
    Report(spec, Failure::kProcess, error);
    close(fds[0]);
    free(out.bytes);
    return nullptr;
  }
  int64_t deadline = spec.timeoutSeconds > 0
                         ? NowMs() + static_cast<int64_t>(spec.timeoutSeconds) * 1000
                         : 0;
  bool timedOut = false;
  bool ok = ReadOutput(spec, fds[0], pid, deadline, out, &timedOut);
  close(fds[0]);  // a command still writing now gets SIGPIPE
  FinishProcess(pid, deadline, timedOut, spec.wantExitCode || !ok, outExitCode);
  if (!ok) return nullptr;
  out.bytes[out.length] = '\0';
  if (outLength != nullptr) *outLength = out.length;
  return out.bytes;
}

// Splits a command line into words: blanks separate, double quotes group, \" is a quote.
std::vector<std::string> SplitParameters(const char* text) {
  std::vector<std::string> words;
  if (text == nullptr) return words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\\' && p[1] == '"') {
      word += '"';
      inWord = true;
      ++p;
    } else if (*p == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (*p == ' ' || *p == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

// The command line through the shell; a program with its arguments searched in PATH.
char* RunCaptured(const CommandRequest& request, int32_t* outLength, int32_t* outExitCode) {
  const char* shell[] = {"/bin/sh", "-c", request.commandLine, nullptr};
  RunSpec spec;
  static_cast<CommandRequest&>(spec) = request;
  spec.argv = request.commandLine != nullptr ? shell : request.argv;
  spec.searchPath = request.commandLine == nullptr;
  return Run(spec, outLength, outExitCode);
}

namespace Utils {

// Starts argv[0] (searched in PATH) detached; 0 when it was started, else the errno of the
// failed step. *outChild receives the first child's id.
static int StartDetachedCode(char* const* argv, pid_t* outChild) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // Double fork: the program is adopted by init, so nobody has to wait for it.
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild < 0) {  // nothing was started: say why instead of a silent success
      int code = errno;
      (void)!write(report[1], &code, sizeof code);
      _exit(127);
    }
    if (grandchild == 0) {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, STDIN_FILENO);
      execvp(argv[0], argv);
      int code = errno;
      (void)!write(report[1], &code, sizeof code);
      _exit(127);
    }
    _exit(0);
  }
  close(report[1]);
  int code = child < 0 ? errno : 0;
  if (child > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // End of file without a code: the exec succeeded (the descriptor closed on exec).
    while (read(report[0], &code, sizeof code) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  if (outChild != nullptr) *outChild = child;
  return code;
}

bool RunCommandAsync(const char* program, const char* parameters) {
  const char* fn = "Utils::RunCommandAsync";
  UTILS_TRACE(kTraceMethod, fn, "%s", "Enter method");
  if (program == nullptr || program[0] == '\0') {
    UTILS_TRACE(kTraceError, fn, "%s", "NULL executablePath");
    return false;
  }
  // Everything the child needs is made before fork: after it only exec-safe calls follow.
  std::vector<std::string> words = SplitParameters(parameters);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  int code = StartDetachedCode(argv.data(), &child);
  if (code != 0) {
    UTILS_TRACE(kTraceError, fn, "ShellExecute() call failed result = %d", code);
    return false;
  }
  UTILS_TRACE(kTraceMethod, fn, "Exit method result = %d", static_cast<int>(child));
  return true;
}

bool StartDetached(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return false;
  return StartDetachedCode(const_cast<char* const*>(argv), nullptr) == 0;
}

}  // namespace Utils
