// Placeholder until the crash handler lands: installs nothing.
#include "support/CrashHandler.h"

bool QrvInstallCrashHandler(const char*, const char*) { return false; }
