// The shell's "open" service: an address or a document handed to the user's default
// application (the browser for web addresses).
//
// $QRV_SHELL_LOG, when it names a file, receives one line per call instead ("open", TAB, the
// target, LF) and nothing is started: tests and demos see what would have been opened.
// Otherwise the target goes to the platform's default application: on Windows the shell's
// "open" verb (ShellExecute, shown normally); on POSIX $BROWSER when set, else xdg-open,
// started detached with the target as its one argument (no shell reads it).
#pragma once

namespace Utils {

// True when the target was recorded or the opening program was started; false for a null
// or empty target or when nothing could be started. The caller decides whether the target
// is safe to open.
bool ShellOpen(const char* target);
// The platform part of ShellOpen, without the record (posix/ and windows/).
bool OpenWithDefaultApplication(const char* target);

}  // namespace Utils
