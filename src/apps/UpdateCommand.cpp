// qrv update: the configuration update exactly as the add-in's start-up runs it (the same
// registry values, the same installation identity), with one line per step on standard
// error.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/Subcommand.h"
#include "model/QrvString.h"
#include "net/ConfigUpdate.h"
#include "net/InstallationIdentity.h"
#include "net/ThumbprintReport.h"

namespace {

const char kUsage[] =
    "usage: qrv update [--quiet]\n"
    "\n"
    "Runs the configuration update as the add-in's start-up does: asks the update server for\n"
    "config.xml, records the configuration version it names and opens the download page of a\n"
    "newer product version. Prints one line per step on standard error.\n"
    "\n"
    "Options:\n"
    "  --quiet    print nothing\n"
    "  --help     print this text and exit\n"
    "\n"
    "Registry values of the product key (HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Zelvo Quorvane\n"
    "Plivet for Outlook, in the registry file):\n"
    "  \"Update Server URL\"  base address of the update server\n"
    "  \"KTRV ES URL\"        the service's login address; with \"wnq/\" the base when the\n"
    "                       above is missing\n"
    "  \"configVersion\"      the configuration version held; written by the update\n"
    "  \"nextConfigVersion\"  a version to adopt; consumed by the update\n"
    "\n"
    "Environment:\n"
    "  QRV_REGISTRY        the registry file (default $XDG_CONFIG_HOME/quorvane/registry.reg)\n"
    "  QRV_COMMON_APPDATA  folder of the installation identity reginfo.xml (made when missing)\n"
    "  QRV_SHELL_LOG       a file that records the page to open instead of opening it\n"
    "  BROWSER             the program that opens the page (default xdg-open)\n"
    "  http_proxy, https_proxy, no_proxy  the proxy of the request\n"
    "\n"
    "Exit status: 0 the update completed; 1 it failed (no server address, network error or\n"
    "time-out, a status other than 200, a damaged archive, a registry write); 2 usage error.\n";

// Writes each step line of the update to standard error, with the command's prefix. With --quiet
// no steps object is passed, so no step lines appear.
class StderrSteps : public ConfigUpdateSteps {
 public:
  void Step(const char* line) override { fprintf(stderr, "qrv update: %s\n", line); }
};

int Run(const std::vector<std::string>& args) {
  bool quiet = false;
  // Arguments are checked in order. --help takes effect only when it comes before an unknown
  // argument, because an unknown argument exits with 2 at once.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--quiet" || arg == "-q") {
      quiet = true;
      continue;
    }
    fprintf(stderr, "qrv update: unknown argument: %s\nusage: qrv update [--quiet]\n",
            arg.c_str());
    return 2;
  }
  // The identity as the add-in's start-up reads it: created when missing, an old form
  // converted; "wnq_" in front, or none at all.
  QrvString identity;
  QrvString guid;
  // A zero result or an empty identity leaves guid empty. RunConfigurationUpdate then receives an
  // empty string rather than a null pointer, and the update still runs.
  if (ReadInstallationIdentity(0, identity, true, true) != 0 && !identity.IsEmpty()) {
    guid.Assign(kReportBrandPrefix);
    guid.Append(identity);
  }
  StderrSteps steps;
  bool done = RunConfigurationUpdate(guid.CStr(), quiet ? nullptr : &steps);
  // The final line is printed unless --quiet is given, and the exit code is 0 or 1 to match done.
  if (!quiet) fprintf(stderr, "qrv update: %s\n", done ? "completed" : "failed");
  return done ? 0 : 1;
}

QrvSubcommand reg("update", "run the configuration update as the add-in's start-up does", Run);

}  // namespace
