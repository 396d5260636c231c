// The engine library's trace sink. Library code (HTTP client, DES, parsers, loaders) writes
// traces through QrvVLog; they go to a sink only when one is installed. The add-in installs
// none, so by default every trace is discarded at the cost of one pointer test.
//
// Levels: 0 off, 1 progress, 2 notices, 3 method entry and exit, 4 warnings, 5 errors,
// 6 everything.
#pragma once

#include "model/PrintfFormat.h"

#include <cstdarg>

enum QrvTraceLevel {
  kTraceOff = 0,
  kTraceProgress = 1,
  kTraceNotice = 2,
  kTraceMethod = 3,
  kTraceWarning = 4,
  kTraceError = 5,
  kTraceAll = 6,
};

// A sink receives the level and the formatted line (no trailing newline).
using QrvTraceSink = void (*)(int level, const char* line, void* user);

// Installs (or, with null, removes) the process-wide sink. Not meant to race with tracing.
void QrvSetTraceSink(QrvTraceSink sink, void* user);
bool QrvHasTraceSink();

// printf-style trace; nothing happens (arguments not even formatted) without a sink.
// errno is preserved.
void QrvVLog(int level, const char* format, ...) QRV_PRINTF(2, 3);
void QrvVLogV(int level, const char* format, va_list args);
