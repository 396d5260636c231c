// The shell's "open" verb: an address goes to the user's browser ($BROWSER, else xdg-open),
// started in the background. When $QRV_SHELL_LOG names a file, the address is appended to it
// as one line ("open ADDRESS") instead, so that tests and demos open nothing.
#pragma once

namespace Utils {

// True when the browser was started (or the line recorded); false for a null or empty
// address, an address holding a line break, or a program that cannot be started.
bool ShellOpen(const char* address);

}  // namespace Utils
