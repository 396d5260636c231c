// The shell's "open" verb (see ShellOpen.h).
#include "support/ShellOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ProcessUtils.h"

namespace Utils {

bool ShellOpen(const char* address) {
  if (address == nullptr || address[0] == '\0' || std::strpbrk(address, "\r\n") != nullptr)
    return false;
  const char* log = std::getenv("QRV_SHELL_LOG");
  if (log != nullptr && log[0] != '\0') {
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string line = std::string("open ") + address + "\n";
    bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());  // one write: lines never interleave
    close(fd);
    return ok;
  }
  const char* browser = std::getenv("BROWSER");
  const char* program = browser != nullptr && browser[0] != '\0' ? browser : "xdg-open";
  // The address is one argument: quoted, with quotes inside escaped.
  std::string parameter = "\"";
  for (const char* p = address; *p != '\0'; ++p) {
    if (*p == '"') parameter += '\\';
    parameter += *p;
  }
  parameter += '"';
  return RunCommandAsync(program, parameter.c_str());
}

}  // namespace Utils
