/*
 * Holds one process-wide sink and its user pointer in atomics. QrvVLog tests for a sink before
 * touching its arguments. QrvVLogV then formats into a 2,048-byte stack line, cutting longer
 * output, passes the line to the sink and restores errno.
 */
#include "model/QrvTrace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int kTraceLineSize = 2048;  // a trace line is cut to 2,047 bytes

std::atomic<QrvTraceSink> g_sink{nullptr};
std::atomic<void*> g_user{nullptr};

}  // namespace

void QrvSetTraceSink(QrvTraceSink sink, void* user) {
  g_user.store(user);
  g_sink.store(sink);
}

bool QrvHasTraceSink() { return g_sink.load() != nullptr; }

void QrvVLogV(int level, const char* format, va_list args) {
  QrvTraceSink sink = g_sink.load();
  if (sink == nullptr || format == nullptr) return;
  int saved = errno;
  char line[kTraceLineSize] = {};
  std::vsnprintf(line, sizeof line, format, args);
  sink(level, line, g_user.load());
  errno = saved;
}

void QrvVLog(int level, const char* format, ...) {
  if (g_sink.load() == nullptr) return;
  va_list args;
  va_start(args, format);
  QrvVLogV(level, format, args);
  va_end(args);
}
