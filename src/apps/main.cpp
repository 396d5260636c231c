// qrv: the command-line face of the client. Dispatches to the registered subcommands.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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
  std::fprintf(out, "usage: qrv COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& [name, entry] : Registry())
    std::fprintf(out, "  %-14s %s\n", name.c_str(), entry.summary);
}

}  // namespace

QrvSubcommand::QrvSubcommand(const char* name, const char* summary, QrvSubcommandFn run) {
  Registry()[name] = Entry{summary, run};
}

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  auto it = Registry().find(argv[1]);
  if (it == Registry().end()) {
    std::fprintf(stderr, "qrv: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return it->second.run(args);
}
