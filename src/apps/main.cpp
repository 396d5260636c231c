// qrv: the command-line face of the client. Dispatches to the registered subcommands and
// answers the conventions every command shares (apps/CommandLine.h): `qrv --version`,
// `qrv --help`, `qrv help [COMMAND]` (which runs `COMMAND --help`).
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "apps/AppSupport.h"
#include "apps/CommandLine.h"
#include "apps/Subcommand.h"

namespace {

struct Entry {
  const char* summary;
  QrvSubcommandFn run;
};

std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: qrv COMMAND [ARGS...]\n"
               "  or:  qrv help [COMMAND]\n"
               "  or:  qrv --version\n\n"
               "The desktop client of the Quorvane mail security service: computes the\n"
               "thumbprint tables of mail messages, reports them, and manages the client's\n"
               "settings.\n\n"
               "Commands:\n");
  for (const auto& [name, entry] : Registry())
    std::fprintf(out, "  %-14s %s\n", name.c_str(), entry.summary);
  std::fprintf(out,
               "\n'qrv help COMMAND' or 'qrv COMMAND --help' describes a command's options and\n"
               "the environment variables it reads.\n\n"
               "Exit status: 0 on success, 1 when something failed, 2 on a usage error.\n");
}

int Help(int argc, char** argv) {
  if (argc < 3) {
    Usage(stdout);
    return kExitOk;
  }
  if (std::strcmp(argv[2], "--all") == 0) {  // every help text, for the manual page
    Usage(stdout);
    for (const auto& [name, entry] : Registry()) {
      std::printf("\n");
      entry.run({"--help"});
    }
    return kExitOk;
  }
  auto it = Registry().find(argv[2]);
  if (it == Registry().end()) {
    std::fprintf(stderr, "qrv help: unknown command '%s'\n", argv[2]);
    return kExitUsage;
  }
  return it->second.run({"--help"});
}

}  // namespace

QrvSubcommand::QrvSubcommand(const char* name, const char* summary, QrvSubcommandFn run) {
  Registry()[name] = Entry{summary, run};
}

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    Usage(stdout);
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    PrintVersion(stdout);
    return kExitOk;
  }
  if (first == "help") return Help(argc, argv);
  auto it = Registry().find(first);
  if (it == Registry().end()) {
    std::fprintf(stderr, "qrv: unknown command '%s'\nTry 'qrv help' for the list of commands.\n",
                 argv[1]);
    return kExitUsage;
  }
  UseProgramDataDir(argv[0]);
  std::vector<std::string> args(argv + 2, argv + argc);
  return it->second.run(args);
}
