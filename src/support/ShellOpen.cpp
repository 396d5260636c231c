#include "support/ShellOpen.h"

#include <cstdlib>
#include <string>

#include "support/NativeFiles.h"

namespace Utils {

namespace {

// One whole line per call with a single append, so that concurrent callers never mix.
bool RecordOpen(const char* logPath, const char* target) {
  NativeFiles::Handle file = NativeFiles::OpenAppend(logPath);
  if (file == NativeFiles::kNoFile) return false;
  std::string line = std::string("open\t") + target + "\n";
  bool ok = NativeFiles::WriteAll(file, line.data(), line.size());
  NativeFiles::Close(file);
  return ok;
}

}  // namespace

bool ShellOpen(const char* target) {
  if (target == nullptr || target[0] == '\0') return false;
  const char* log = getenv("QRV_SHELL_LOG");
  if (log != nullptr && log[0] != '\0') return RecordOpen(log, target);
  return OpenWithDefaultApplication(target);
}

}  // namespace Utils
