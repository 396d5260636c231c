// Running a qrv command line as a user would, for the tests of the qrv subcommands.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// The qrv program of this build.
inline const std::string kQrv = QRV_BINARY_DIR "/src/apps/qrv";

// Runs a shell command; returns its standard output and sets the exit status (-1 when it
// did not exit normally).
inline std::string RunShell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}
