// qrv: the command-line face of the client. Dispatches to the registered subcommands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/Subcommand.h"

namespace {

// Head of the registered subcommands (constant-initialised, so registration order across
// files does not matter).
const QrvSubcommand* g_first = nullptr;

const QrvSubcommand* Find(const char* name) {
  for (const QrvSubcommand* c = g_first; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

void Usage(FILE* out) {
  std::vector<const QrvSubcommand*> sorted;
  for (const QrvSubcommand* c = g_first; c != nullptr; c = c->next) sorted.push_back(c);
  std::sort(sorted.begin(), sorted.end(), [](const QrvSubcommand* a, const QrvSubcommand* b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  std::fprintf(out, "usage: qrv COMMAND [ARGS...]\n\ncommands:\n");
  for (const QrvSubcommand* c : sorted) std::fprintf(out, "  %-14s %s\n", c->name, c->summary);
}

}  // namespace

QrvSubcommand::QrvSubcommand(const char* name_, const char* summary_, QrvSubcommandFn run_)
    : name(name_), summary(summary_), run(run_), next(g_first) {
  g_first = this;
}

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const QrvSubcommand* command = Find(argv[1]);
  if (command == nullptr) {
    std::fprintf(stderr, "qrv: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return command->run(args);
}
