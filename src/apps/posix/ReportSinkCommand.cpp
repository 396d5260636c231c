// qrv report-sink: the loopback receiver of reports and configuration requests.
//
//   qrv report-sink [--port N] [--out FILE] [--archive FILE] [--key TEXT] [--port-file FILE]
//
// Listens on 127.0.0.1 (port 18225 by default, 0 for any free port) until interrupted;
// appends one JSON line per request to FILE (standard output by default) and serves the
// archive file as config.xml. --port-file receives the port once listening.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "apps/CommandLine.h"
#include "apps/Subcommand.h"
#include "net/ReportSink.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const QrvOption kOptions[] = {
    {"port", 0, "N", "listen on 127.0.0.1 port N (default 18225; 0: any\n"
                     "free port, see --port-file)"},
    {"out", 0, "FILE", "append the JSON lines to FILE (default: standard\n"
                       "output)"},
    {"archive", 0, "FILE", "serve FILE as config.xml (default: answer 404)"},
    {"key", 0, "TEXT", "the key text of the reports' encrypted identity\n"
                       "(default: the product's)"},
    {"port-file", 0, "FILE", "write the port to FILE once listening (a script\n"
                             "waits for it); failing to write it is an error"},
};

const QrvCommandHelp kHelp = {
    "report-sink", "[OPTION]...",
    "Receives thumbprint reports and configuration requests on loopback until\n"
    "interrupted: checks each report's checksum, decrypts its identity and records it as\n"
    "one JSON line; serves the configuration archive as config.xml.",
    kOptions, 0, nullptr};

// Writes the port to path through a temporary file, so that a reader never sees a partial
// line; false with the reason in error.
bool WritePortFile(const std::string& path, uint16_t port, std::string& error) {
  const std::string temporary = path + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fprintf(out, "%u\n", port) > 0;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int Run(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  int exitCode = kExitOk;
  if (!ParseCommandLine(kHelp, args, parsed, &exitCode)) return exitCode;
  if (!parsed.operands.empty()) return UsageError(kHelp.name, "unexpected '" + parsed.operands[0] + "'");
  ReportSinkOptions options;
  if (parsed.Has("port")) {
    long port = 0;
    if (!ParseNumber(parsed.Value("port"), 0, 65535, &port))
      return UsageError(kHelp.name, "bad port: " + parsed.Value("port"));
    options.port = static_cast<uint16_t>(port);
  }
  options.outputPath = parsed.Value("out");
  options.archivePath = parsed.Value("archive");
  options.keyText = parsed.Value("key");
  const std::string portFile = parsed.Value("port-file");
  // The stop signals stay blocked everywhere (the server's threads inherit the mask) and
  // are taken only by the wait below, so none is lost.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigset_t stopSignals;
  sigset_t previous;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);  // no signal is lost before the wait
  ReportSink sink(options);
  std::string error;
  if (!sink.Start(&error)) {
    fprintf(stderr, "qrv report-sink: %s\n", error.c_str());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return kExitFailure;
  }
  if (!portFile.empty() && !WritePortFile(portFile, sink.Port(), error)) {
    fprintf(stderr, "qrv report-sink: port file %s\n", error.c_str());
    sink.Stop();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return kExitFailure;
  }
  fprintf(stderr, "qrv report-sink: listening on 127.0.0.1:%u\n", sink.Port());
  while (!g_stop) sigsuspend(&previous);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sink.Stop();
  fprintf(stderr, "qrv report-sink: stopped after %lld reports\n",
          static_cast<long long>(sink.ReportCount()));
  return 0;
}

QrvSubcommand reg("report-sink", "receive reports and serve config.xml on loopback", Run);

}  // namespace
