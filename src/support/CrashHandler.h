// The process's crash handler: when the host process fails, a crash report named after
// appName is written into dumpDir.
#pragma once

// Installs the handler once per process; a later call while one is installed changes
// nothing. True when a handler is installed afterwards.
bool QrvInstallCrashHandler(const char* appName, const char* dumpDir);
