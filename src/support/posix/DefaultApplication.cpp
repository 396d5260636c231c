// The default application on POSIX desktops: $BROWSER when set, else xdg-open, started
// detached with the target as its one argument (no shell reads it).
#include <cstdlib>

#include "support/ProcessUtils.h"
#include "support/ShellOpen.h"

namespace Utils {

bool OpenWithDefaultApplication(const char* target) {
  const char* browser = getenv("BROWSER");
  const char* program = browser != nullptr && browser[0] != '\0' ? browser : "xdg-open";
  const char* argv[] = {program, target, nullptr};
  return StartDetached(argv);
}

}  // namespace Utils
