// The process's crash handler.
//
// Windows (windows/CrashHandler.cpp): the process's unhandled-exception filter writes a
// minidump of the process to dump directory + "\" + application name + ".dmp" and ends the
// process (no system error report); when the dump cannot be written, the system's default
// handling follows.
//
// POSIX (posix/CrashHandler.cpp): when the process is about to die of a fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS) in any thread, a crash report is
// written to dump directory + "/" + application name + ".dmp", and the signal's default
// action follows (core file, the parent sees the signal). The report is text: a first line
// naming the program and the report format, then the signal's name and number, si_code, the
// fault address, the thread id, the time, the crashing thread's registers, a backtrace of
// return addresses as module + offset, and a copy of /proc/self/maps. The handler runs on an
// alternate signal stack (so a stack overflow is reported too): the installing thread gets
// one, and every thread the project starts holds a CrashAltStack.
//
// Each crash overwrites the previous dump. The handler allocates nothing: the path is built
// at install time, and it writes with system calls into static buffers only.
#pragma once

#include <cstddef>
#include <cstdint>

// The dump path's limit (the platform's path buffer of 260 with its terminator); a longer
// path means no report is written.
constexpr int32_t kMaxCrashDumpPath = 259;
constexpr int32_t kCrashReportFormat = 1;  // the version named on the report's first line

// Stores the application name (default "Quorvane") and builds the dump path in dumpDir
// (default: $HOME, else "/" on POSIX; "c:\\" on Windows), with exactly one separator before
// the file name, then takes over the fatal signals (the unhandled-exception filter). Only
// the first call in a process does this; later calls change nothing. True when the handler
// is installed afterwards.
bool InstallCrashHandler(const char* appName, const char* dumpDir);

// The path the installed handler writes to; empty before the install or when the path was
// longer than kMaxCrashDumpPath.
const char* CrashDumpPath();

// Builds the dump path of dumpDir and appName into out (capacity bytes); false, out empty,
// when it does not fit kMaxCrashDumpPath characters.
bool BuildCrashDumpPath(const char* dumpDir, const char* appName, char* out, size_t capacity);

// Gives the calling thread an alternate signal stack for the crash handler when it has none
// yet, and takes it away again when destroyed. A thread keeps the object for its whole run.
class CrashAltStack {
 public:
  CrashAltStack();
  ~CrashAltStack();
  CrashAltStack(const CrashAltStack&) = delete;
  CrashAltStack& operator=(const CrashAltStack&) = delete;

 private:
  void* m_stack = nullptr;  // mapped here; null when the thread had a stack already
  size_t m_size = 0;
};
