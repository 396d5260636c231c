// Installing the crash handler and the handler itself.
//
// A handler installed before ours is not called: the process is about to die, and another
// handler may not return (a runtime's own reporter exits the process) or may run code that
// is not safe in a crashed process, so the report would be lost or the default action —
// the core file and the parent seeing the signal — would never come. Ours writes its report
// and then hands the signal to the system's default action, as the platform's own filter
// took the place of the one before it.
#include "support/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/posix/CrashReport.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};
constexpr size_t kAltStackSize = 64 * 1024;  // the handler's frames, with room for sanitizers
constexpr size_t kAppNameSize = 128;          // the name on the report's first line is cut here
constexpr int kOtherCrashWaitSeconds = 10;    // a second crashing thread waits this long
const char kDefaultAppName[] = "Quorvane";

// Set once by the first install, read by the handler.
char g_appName[kAppNameSize];
char g_dumpPath[kMaxCrashDumpPath + 1];
std::atomic<bool> g_installed{false};
std::atomic<long> g_writer{0};  // thread id of the thread writing the report, 0 when none

long CurrentThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

// The signal's default action, then the signal again: it is blocked while the handler runs
// and is delivered, fatally, as soon as the handler returns (a fault would also repeat).
void DieOfSignal(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  raise(signalNumber);
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void* context) {
  int savedErrno = errno;
  long self = CurrentThreadId();
  long expected = 0;
  if (!g_writer.compare_exchange_strong(expected, self)) {
    // Another thread is writing its report and will end the process; this one waits for
    // that (bounded) and dies of its own signal if it has not happened.
    if (expected != self) {
      struct timespec pause = {kOtherCrashWaitSeconds, 0};
      while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
      }
    }
    DieOfSignal(signalNumber);
    return;
  }
  if (g_dumpPath[0] != '\0') {
    int fd = open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      WriteCrashReport(fd, g_appName, signalNumber, info, context);
      close(fd);
    }
  }
  errno = savedErrno;
  DieOfSignal(signalNumber);
}

// The calling thread's alternate stack, mapped when it has none; null when it had one or
// the mapping failed.
void* SetUpAltStack(size_t* outSize) {
  stack_t current {};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return nullptr;
  long minimum = sysconf(_SC_MINSIGSTKSZ);
  size_t size = kAltStackSize + (minimum > 0 ? static_cast<size_t>(minimum) : 0);
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  stack_t next {};
  next.ss_sp = stack;
  next.ss_size = size;
  next.ss_flags = 0;
  if (sigaltstack(&next, nullptr) != 0) {
    munmap(stack, size);
    return nullptr;
  }
  *outSize = size;
  return stack;
}

}  // namespace

bool InstallCrashHandler(const char* appName, const char* dumpDir) {
  if (g_installed.exchange(true)) return true;
  if (appName == nullptr) appName = kDefaultAppName;
  if (dumpDir == nullptr) {
    const char* home = getenv("HOME");
    dumpDir = home != nullptr && home[0] != '\0' ? home : "/";
  }
  size_t nameLength = strnlen(appName, kAppNameSize - 1);
  memcpy(g_appName, appName, nameLength);
  g_appName[nameLength] = '\0';
  BuildCrashDumpPath(dumpDir, appName, g_dumpPath, sizeof g_dumpPath);

  PrepareCrashBacktrace();
  size_t size = 0;
  SetUpAltStack(&size);  // the installing thread's, kept for the life of the process

  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kFatalSignals) sigaddset(&action.sa_mask, signalNumber);
  for (int signalNumber : kFatalSignals) sigaction(signalNumber, &action, nullptr);
  return true;
}

const char* CrashDumpPath() { return g_dumpPath; }

CrashAltStack::CrashAltStack() { m_stack = SetUpAltStack(&m_size); }

CrashAltStack::~CrashAltStack() {
  if (m_stack == nullptr) return;
  stack_t off {};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(m_stack, m_size);
}
