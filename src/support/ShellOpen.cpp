#include "support/ShellOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/ProcessUtils.h"

namespace Utils {

namespace {

// One whole line per call with a single append, so that concurrent callers never mix.
bool RecordOpen(const char* logPath, const char* target) {
  int fd = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string line = std::string("open\t") + target + "\n";
  ssize_t n;
  do {
    n = write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(line.size());
}

}  // namespace

bool ShellOpen(const char* target) {
  if (target == nullptr || target[0] == '\0') return false;
  const char* log = getenv("QRV_SHELL_LOG");
  if (log != nullptr && log[0] != '\0') return RecordOpen(log, target);
  const char* browser = getenv("BROWSER");
  const char* program = browser != nullptr && browser[0] != '\0' ? browser : "xdg-open";
  const char* argv[] = {program, target, nullptr};
  return StartDetached(argv);
}

}  // namespace Utils
