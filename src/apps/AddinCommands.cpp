// qrv register / unregister / toolbar / click / watch: the add-in module's registration and
// the stand-in driving the registered add-in (the Junk job itself is JunkRun.cpp).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/AddinSession.h"
#include "apps/CommandOptions.h"
#include "apps/Subcommand.h"
#include "platform/ComponentAbi.h"
#include "platform/RegistryFile.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kWatchPollMs = 200;

const char kEnvironmentHelp[] =
    "environment:\n"
    "  QRV_REGISTRY     the registry file (default $XDG_CONFIG_HOME/quorvane/registry.reg)\n"
    "  QRV_MODULE       the add-in module used when --module is not given\n"
    "  QRV_SHELL_LOG    record addresses the shell would open in this file instead\n";

int UsageError(const char* command, const std::string& error) {
  std::fprintf(stderr, "qrv %s: %s (see qrv %s --help)\n", command, error.c_str(), command);
  return kExitUsage;
}

// Calls one registration entry point of a module.
int RunRegistration(const std::vector<std::string>& args, const char* command, const char* entry) {
  ParsedOptions options;
  std::string error;
  if (!ParseOptions(args, {{"--module", true}}, &options, &error)) return UsageError(command, error);
  if (options.Has("--help")) {
    // Only "register" and "unregister" reach here, so the first letter 'r' alone picks the
    // wording; the same test is used for the success line below.
    std::printf(
        "usage: qrv %s [--module PATH]\n\n"
        "%s the add-in module: its own %s writes the keys into the registry file.\n\n"
        "options:\n"
        "  --module PATH    the module (default: libQrvOutlookHelper.so beside qrv)\n\n%s",
        command, command[0] == 'r' ? "Registers" : "Unregisters", entry, kEnvironmentHelp);
    return kExitOk;
  }
  if (!options.operands.empty()) return UsageError(command, "unexpected operand " + options.operands[0]);
  // When --module is repeated, the last one wins; an empty default path means no module was found
  // beside the program.
  std::string module = options.Has("--module") ? options.Last("--module") : DefaultModulePath();
  if (module.empty()) {
    std::fprintf(stderr, "qrv %s: the add-in module was not found; give --module PATH\n", command);
    return kExitFailure;
  }
  // RTLD_NOW resolves every symbol at load time, so a module with a missing dependency fails here
  // rather than during the entry call.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "qrv %s: cannot load %s: %s\n", command, module.c_str(), dlerror());
    return kExitFailure;
  }
  auto function = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
  // A missing entry point is turned into E_NOINTERFACE and so fails like any other negative
  // HRESULT the entry returns.
  HRESULT hr = function != nullptr ? function() : E_NOINTERFACE;
  // The module is closed as soon as the entry returns, since nothing from it is used afterwards.
  dlclose(handle);
  // A negative HRESULT is a failure. It is printed as unsigned hexadecimal, so -1 shows as
  // 0xFFFFFFFF.
  if (hr < 0) {
    std::fprintf(stderr, "qrv %s: %s of %s failed: 0x%08X\n", command, entry, module.c_str(),
                 static_cast<uint32_t>(hr));
    return kExitFailure;
  }
  std::printf("%s %s in %s\n", command[0] == 'r' ? "registered" : "unregistered", module.c_str(),
              RegistryFile().Path().c_str());
  return kExitOk;
}

int RunRegister(const std::vector<std::string>& args) {
  return RunRegistration(args, "register", "DllRegisterServer");
}
int RunUnregister(const std::vector<std::string>& args) {
  return RunRegistration(args, "unregister", "DllUnregisterServer");
}

// The options every host command takes.
const std::vector<OptionSpec> kHostOptions = {{"--store", true}, {"--version", true}};
// These help lines are shared by the help texts of toolbar, click and watch.
const char kHostOptionsHelp[] =
    "  --store DIR      a mail store: a directory tree of Maildirs (repeatable; required)\n"
    "  --version TEXT   the host's version text (default 11.0)\n";

// Parses with kHostOptions, and returns false with *exitCode set to 2 on a parse error or when no
// --store is given. The --store requirement is waived when --help is present, so help prints
// without a store. On success, *exitCode is left untouched.
bool ParseHostCommand(const char* command, const std::vector<std::string>& args,
                      ParsedOptions* options, int* exitCode) {
  std::string error;
  if (!ParseOptions(args, kHostOptions, options, &error)) {
    *exitCode = UsageError(command, error);
    return false;
  }
  if (!options->Has("--help") && !options->Has("--store")) {
    *exitCode = UsageError(command, "at least one --store DIR is needed");
    return false;
  }
  return true;
}

int RunToolbar(const std::vector<std::string>& args) {
  ParsedOptions options;
  int code = kExitOk;
  if (!ParseHostCommand("toolbar", args, &options, &code)) return code;
  if (options.Has("--help")) {
    std::printf("usage: qrv toolbar --store DIR [--store DIR ...] [--version TEXT]\n\n"
                "Starts the host with the registered add-in and prints the buttons of its bar, one\n"
                "line each: caption, tag, tooltip, style and face, separated by TABs.\n\noptions:\n%s\n%s",
                kHostOptionsHelp, kEnvironmentHelp);
    return kExitOk;
  }
  if (!options.operands.empty()) return UsageError("toolbar", "unexpected operand " + options.operands[0]);
  // Every --store occurrence is passed, in command-line order, since the option is repeatable.
  AddinSession session(options.values["--store"], options.Last("--version"));
  if (!session.Load()) return kExitFailure;
  HostCommandBar* bar = session.Host().CommandBars().Find("QrvOutlookHelper");
  if (bar == nullptr) {
    std::fprintf(stderr, "qrv toolbar: the add-in made no bar\n");
    return kExitFailure;
  }
  for (HostControl* control : bar->Controls()) {
    ControlView v = control->View();
    // Fields are separated by TABs, and style is printed as a decimal integer.
    std::printf("%s\t%s\t%s\t%d\t%s\n", v.caption.c_str(), v.tag.c_str(), v.tooltip.c_str(), v.style,
                v.face.c_str());
  }
  // After the buttons are printed, the exit status depends only on whether Unload succeeds.
  return session.Unload() ? kExitOk : kExitFailure;
}

int RunClick(const std::vector<std::string>& args) {
  ParsedOptions options;
  int code = kExitOk;
  if (!ParseHostCommand("click", args, &options, &code)) return code;
  if (options.Has("--help")) {
    std::printf("usage: qrv click BUTTON --store DIR [--store DIR ...] [--version TEXT] [ITEM...]\n\n"
                "Starts the host with the registered add-in, selects the ITEMs (message files in the\n"
                "stores), clicks the button (\"Junk\", \"Quorvane ES\" or \"Help\") and waits for the\n"
                "reports it started.\n\noptions:\n%s\n%s",
                kHostOptionsHelp, kEnvironmentHelp);
    return kExitOk;
  }
  if (options.operands.empty()) return UsageError("click", "which button?");
  std::string button = options.operands[0];
  // The first operand is the button and the rest are items; the list may be empty. begin()+1 is
  // valid because operands was checked to be non-empty.
  std::vector<std::string> items(options.operands.begin() + 1, options.operands.end());
  AddinSession session(options.values["--store"], options.Last("--version"));
  std::string error;
  // The selection is made before Load, so an unknown item fails before the add-in is started.
  if (!session.Host().Select(items, &error)) {
    std::fprintf(stderr, "qrv click: %s\n", error.c_str());
    return kExitFailure;
  }
  if (!session.Load()) return kExitFailure;
  if (!session.Host().ClickButton(button)) {
    std::fprintf(stderr, "qrv click: the bar has no button \"%s\"\n", button.c_str());
    // On a missing button the add-in is still unloaded, and the exit status is 1 whatever Unload
    // returns.
    session.Unload();
    return kExitFailure;
  }
  // The wait comes before Unload, so the reports the click started get to finish while the add-in
  // is still loaded.
  session.WaitForReports();
  return session.Unload() ? kExitOk : kExitFailure;
}

int RunWatch(const std::vector<std::string>& args) {
  ParsedOptions options;
  int code = kExitOk;
  if (!ParseHostCommand("watch", args, &options, &code)) return code;
  if (options.Has("--help")) {
    std::printf("usage: qrv watch --store DIR [--store DIR ...] [--version TEXT]\n\n"
                "Runs the host with the registered add-in connected, watching every Inbox for new\n"
                "mail, until SIGINT or SIGTERM; then disconnects and unloads the add-in.\n\n"
                "options:\n%s\n%s",
                kHostOptionsHelp, kEnvironmentHelp);
    return kExitOk;
  }
  if (!options.operands.empty()) return UsageError("watch", "unexpected operand " + options.operands[0]);
  // The stop signals are installed before the session is loaded.
  InstallStopSignals();
  AddinSession session(options.values["--store"], options.Last("--version"));
  if (!session.Load()) return kExitFailure;
  std::fprintf(stderr, "qrv watch: watching %zu folder(s); stop with Ctrl-C\n",
               session.Host().WatchedFolderCount());
  while (!StopRequested()) session.Host().PumpEvents(kWatchPollMs);
  std::fprintf(stderr, "qrv watch: stopping\n");
  return session.Unload() ? kExitOk : kExitFailure;
}

// Each object ties a command name and its one-line description to its Run function.
QrvSubcommand regRegister("register", "register the add-in module in the registry file", RunRegister);
QrvSubcommand regUnregister("unregister", "remove the add-in module's registration", RunUnregister);
QrvSubcommand regToolbar("toolbar", "print the add-in's toolbar buttons", RunToolbar);
QrvSubcommand regClick("click", "click a button of the add-in's toolbar", RunClick);
QrvSubcommand regWatch("watch", "run the host with the add-in until interrupted", RunWatch);

}  // namespace
