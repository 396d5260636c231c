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
#include <fstream>
#include <string>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "apps/Subcommand.h"
#include "net/ReportSink.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
  fprintf(stderr,
          "usage: qrv report-sink [--port N] [--out FILE] [--archive FILE] [--key TEXT] "
          "[--port-file FILE]\n");
  return 2;
}

int Run(const std::vector<std::string>& args) {
  ReportSinkOptions options;
  std::string portFile;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool hasValue = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    }
    if (!hasValue) return Usage();
    const std::string& value = args[++i];
    if (arg == "--port") {
      char* end = nullptr;
      long port = strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
        fprintf(stderr, "qrv report-sink: bad port: %s\n", value.c_str());
        return 2;
      }
      options.port = static_cast<uint16_t>(port);
    } else if (arg == "--out") {
      options.outputPath = value;
    } else if (arg == "--archive") {
      options.archivePath = value;
    } else if (arg == "--key") {
      options.keyText = value;
    } else if (arg == "--port-file") {
      portFile = value;
    } else {
      return Usage();
    }
  }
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
    return 1;
  }
  fprintf(stderr, "qrv report-sink: listening on 127.0.0.1:%u\n", sink.Port());
  if (!portFile.empty()) {
    std::ofstream out(portFile);
    out << sink.Port() << "\n";
  }
  while (!g_stop) sigsuspend(&previous);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sink.Stop();
  fprintf(stderr, "qrv report-sink: stopped after %lld reports\n",
          static_cast<long long>(sink.ReportCount()));
  return 0;
}

QrvSubcommand reg("report-sink", "receive reports and serve config.xml on loopback", Run);

}  // namespace
