// Trace lines of the file, lock and process utilities: every line names the source
// ("utils"), the line of the call and the function, then the message, and goes to the
// engine library's trace sink (model/QrvTrace.h); without a sink nothing is formatted.
#pragma once

#include "model/QrvTrace.h"

#define UTILS_TRACE(level, function, format, ...) \
  QrvVLog((level), "utils(%d) %s: " format, __LINE__, (function) __VA_OPT__(, ) __VA_ARGS__)
