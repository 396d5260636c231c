// qrv: the command-line face of the client. Dispatches to the registered subcommands and
// answers the conventions every command shares (apps/CommandLine.h): `qrv --version`,
// `qrv --help`, `qrv help [COMMAND]` (which runs `COMMAND --help`).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "apps/AppSupport.h"
#include "apps/CommandLine.h"
#include "apps/Subcommand.h"

namespace {

#ifdef __GLIBC__
constexpr int kKeptHeapBytes = 64 << 20;    // freed heap top kept for the next message
constexpr int kHeapGrowthBytes = 16 << 20;  // the heap grows by at least this much at a time
#endif

// Head of the registered subcommands (constant-initialised, so registration order across
// files does not matter).
const QrvSubcommand* g_first = nullptr;

const QrvSubcommand* Find(const char* name) {
  for (const QrvSubcommand* c = g_first; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

// The registered subcommands in name order.
std::vector<const QrvSubcommand*> Sorted() {
  std::vector<const QrvSubcommand*> sorted;
  for (const QrvSubcommand* c = g_first; c != nullptr; c = c->next) sorted.push_back(c);
  std::sort(sorted.begin(), sorted.end(), [](const QrvSubcommand* a, const QrvSubcommand* b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  return sorted;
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
  for (const QrvSubcommand* c : Sorted()) std::fprintf(out, "  %-14s %s\n", c->name, c->summary);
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
    for (const QrvSubcommand* c : Sorted()) {
      std::printf("\n");
      c->run({"--help"});
    }
    return kExitOk;
  }
  const QrvSubcommand* command = Find(argv[2]);
  if (command == nullptr) {
    std::fprintf(stderr, "qrv help: unknown command '%s'\n", argv[2]);
    return kExitUsage;
  }
  return command->run({"--help"});
}

}  // namespace

QrvSubcommand::QrvSubcommand(const char* name_, const char* summary_, QrvSubcommandFn run_)
    : name(name_), summary(summary_), run(run_), next(g_first) {
  g_first = this;
}

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Each message's large buffers (decoded bodies, converted texts) are freed before the next
  // message needs the same again: keep the freed top of the heap instead of returning it to
  // the system and asking for it back, which costs a third of the processor time spent in
  // the kernel on messages of a megabyte.
  mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
  mallopt(M_TOP_PAD, kHeapGrowthBytes);
#endif
#ifdef _WIN32
  // Tables, report bodies and messages are bytes: no line-end translation on the standard
  // streams, so the output is the same file on every platform.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
  if (argc < 2) {
    Usage(stderr);
    return kExitUsage;
  }
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    Usage(stdout);
    return kExitOk;
  }
  if (std::strcmp(first, "--version") == 0 || std::strcmp(first, "-V") == 0) {
    PrintVersion(stdout);
    return kExitOk;
  }
  if (std::strcmp(first, "help") == 0) return Help(argc, argv);
  const QrvSubcommand* command = Find(first);
  if (command == nullptr) {
    std::fprintf(stderr, "qrv: unknown command '%s'\nTry 'qrv help' for the list of commands.\n",
                 first);
    return kExitUsage;
  }
  UseProgramDataDir(argv[0]);
  std::vector<std::string> args(argv + 2, argv + argc);
  return command->run(args);
}
