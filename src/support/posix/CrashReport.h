// The crash report's writer, used by the crash handler (support/CrashHandler.h) while the
// process is in an unknown state: async-signal-safe, static buffers only, one writer at a
// time (the handler lets only one thread in).
#pragma once

#include <signal.h>

// Writes the whole report to fd. context is the handler's ucontext_t (may be null).
void WriteCrashReport(int fd, const char* appName, int signalNumber, const siginfo_t* info,
                      const void* context);

// Loads what the backtrace needs (the unwinder library) ahead of any crash, so that the
// first backtrace inside the handler does not have to load it.
void PrepareCrashBacktrace();

// The signal's name ("SIGSEGV"), or "signal" for one the handler does not take.
const char* CrashSignalName(int signalNumber);
