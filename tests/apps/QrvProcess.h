// Runs the built qrv program as a user would, from a shell command line, and collects its
// exit status, standard output and standard error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct QrvRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline const std::string kQrvProgram = QRV_BINARY_DIR "/src/apps/qrv";

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// command: what follows "qrv " (already quoted for the shell); prefix: environment
// assignments or other words put before the program ("HOME=/x").
inline QrvRun RunQrv(const std::string& command, const std::string& prefix = "") {
  char errPath[] = "/tmp/qrv-stderr-XXXXXX";
  const int fd = mkstemp(errPath);
  if (fd >= 0) close(fd);
  QrvRun run;
  const std::string line = prefix + " " + kQrvProgram + " " + command + " 2>" + errPath;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  run.err = ReadWholeFile(errPath);
  std::remove(errPath);
  return run;
}

// A fresh directory below /tmp, removed with its contents when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/qrv-apps-XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path + "/" + name, std::ios::binary) << text;
  }
  std::string path;
};
