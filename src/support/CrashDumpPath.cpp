// The dump file's path: dump directory, exactly one separator, application name, ".dmp".
#include <cstring>

#include "support/CrashHandler.h"

namespace {

const char kDumpSuffix[] = ".dmp";

#ifdef _WIN32
constexpr char kSeparator = '\\';
// On Windows both slash kinds count as a separator already present, so "c:/dumps/" gets no extra
// one.
bool EndsInSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool EndsInSeparator(char c) { return c == '/'; }
#endif

}  // namespace

bool BuildCrashDumpPath(const char* dumpDir, const char* appName, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  out[0] = '\0';
  if (dumpDir == nullptr || appName == nullptr) return false;
  size_t dirLength = strlen(dumpDir);
  // An empty dumpDir has no separator and gets one, giving "/Quorvane.dmp" on POSIX.
  bool separator = dirLength > 0 && EndsInSeparator(dumpDir[dirLength - 1]);
  size_t total = dirLength + (separator ? 0 : 1) + strlen(appName) + strlen(kDumpSuffix);
  // total excludes the terminator: a path of exactly 259 characters fits when capacity is at least
  // 260.
  if (total > static_cast<size_t>(kMaxCrashDumpPath) || total + 1 > capacity) return false;
  memcpy(out, dumpDir, dirLength);
  size_t used = dirLength;
  if (!separator) out[used++] = kSeparator;
  memcpy(out + used, appName, strlen(appName));
  used += strlen(appName);
  memcpy(out + used, kDumpSuffix, sizeof kDumpSuffix);  // with the terminator
  return true;
}
