// qrv register / unregister / toolbar / click / watch: the add-in module's registration and
// the stand-in driving the registered add-in (the Junk job itself is JunkRun.cpp).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/posix/AddinSession.h"
#include "apps/CommandLine.h"
#include "apps/Subcommand.h"
#include "platform/ComponentAbi.h"
#include "platform/RegistryFile.h"

namespace {

// Passed to PumpEvents on each turn of the watch loop; StopRequested is checked between these
// calls.
constexpr int kWatchPollMs = 200;

const QrvOption kModuleOptions[] = {
    {"module", 0, "PATH", "the module (default: $QRV_MODULE, else libQrvOutlookHelper.so\n"
                          "beside qrv, in ../lib or in the build tree's ../addin)"},
};

const QrvCommandHelp kRegisterHelp = {
    "register", "[--module PATH]",
    "Registers the add-in module: its own DllRegisterServer writes the keys into the registry\n"
    "file.",
    kModuleOptions, kEnvRegistry | kEnvModule,
    "Prints \"registered MODULE in REGISTRY-FILE\" when done.\n"};

const QrvCommandHelp kUnregisterHelp = {
    "unregister", "[--module PATH]",
    "Unregisters the add-in module: its own DllUnregisterServer removes its keys from the\n"
    "registry file.",
    kModuleOptions, kEnvRegistry | kEnvModule,
    "Prints \"unregistered MODULE in REGISTRY-FILE\" when done.\n"};

// Calls one registration entry point of a module.
int RunRegistration(const QrvCommandHelp& help, const std::vector<std::string>& args,
                    const char* entry) {
  const char* command = help.name;
  QrvParsedArgs parsed;
  // ParseCommandLine returns false for --help or a bad option and supplies the code to exit with.
  if (int code; !ParseCommandLine(help, args, parsed, &code)) return code;
  if (!parsed.operands.empty()) return UsageError(command, "unexpected operand " + parsed.operands[0]);
  // An explicit --module is used as given. Otherwise DefaultModulePath searches, and an empty
  // result means no module was found.
  std::string module = parsed.Has("module") ? parsed.Value("module") : DefaultModulePath();
  if (module.empty()) {
    std::fprintf(stderr, "qrv %s: the add-in module was not found; give --module PATH\n", command);
    return kExitFailure;
  }
  // RTLD_NOW resolves all of the module's symbols at load, so unresolved dependencies fail here
  // with dlerror's text. RTLD_LOCAL keeps those symbols out of later symbol lookups.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "qrv %s: cannot load %s: %s\n", command, module.c_str(), dlerror());
    return kExitFailure;
  }
  auto function = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entry));
  // A missing entry point is treated as E_NOINTERFACE, so it is reported like a failed call. The
  // module is unloaded right after its single call.
  HRESULT hr = function != nullptr ? function() : E_NOINTERFACE;
  dlclose(handle);
  // Only negative HRESULTs are failures; zero and positive codes both count as done. The code is
  // printed as eight hex digits of its unsigned value.
  if (hr < 0) {
    std::fprintf(stderr, "qrv %s: %s of %s failed: 0x%08X\n", command, entry, module.c_str(),
                 static_cast<uint32_t>(hr));
    return kExitFailure;
  }
  // The verb comes from the first letter of the command name: "register" starts with r and
  // "unregister" with u.
  std::printf("%s %s in %s\n", command[0] == 'r' ? "registered" : "unregistered", module.c_str(),
              RegistryFile().Path().c_str());
  return kExitOk;
}

int RunRegister(const std::vector<std::string>& args) {
  return RunRegistration(kRegisterHelp, args, "DllRegisterServer");
}
int RunUnregister(const std::vector<std::string>& args) {
  return RunRegistration(kUnregisterHelp, args, "DllUnregisterServer");
}

// The --store and --version options shared by toolbar, click and watch.
constexpr QrvOption kHostOptions[] = {kStoreOption, kHostVersionOption};

// The environment of the commands that run the host with the add-in loaded: its registration
// and settings, its data files and folders, and the shell it opens pages with.
constexpr unsigned kHostEnvironment = kEnvRegistry | kEnvDataDir | kEnvAppData | kEnvShellLog;

const char kHostNotes[] =
    "The add-in must be registered first (qrv register).\n";

const QrvCommandHelp kToolbarHelp = {
    "toolbar", "--store DIR [--store DIR ...] [--version TEXT]",
    "Starts the host with the registered add-in and prints the buttons of its bar, one\n"
    "line each: caption, tag, tooltip, style and face, separated by TABs.",
    kHostOptions, kHostEnvironment, kHostNotes};

const QrvCommandHelp kClickHelp = {
    "click", "BUTTON --store DIR [--store DIR ...] [--version TEXT] [ITEM...]",
    "Starts the host with the registered add-in, selects the ITEMs (message files in the\n"
    "stores), clicks the button (\"Junk\", \"Quorvane ES\" or \"Help\") and waits for the\n"
    "reports it started.",
    kHostOptions, kHostEnvironment, kHostNotes};

const QrvCommandHelp kWatchHelp = {
    "watch", "--store DIR [--store DIR ...] [--version TEXT]",
    "Runs the host with the registered add-in connected, watching every Inbox for new\n"
    "mail, until SIGINT or SIGTERM; then disconnects and unloads the add-in.",
    kHostOptions, kHostEnvironment, kHostNotes};

// Parses a host command's words; false with *exitCode when it must exit at once (after its
// help, or a usage error such as a missing --store).
bool ParseHostCommand(const QrvCommandHelp& help, const std::vector<std::string>& args,
                      QrvParsedArgs& parsed, int* exitCode) {
  if (!ParseCommandLine(help, args, parsed, exitCode)) return false;
  // Every host command needs at least one --store. UsageError's return value becomes the exit
  // code.
  if (!parsed.Has("store")) {
    *exitCode = UsageError(help.name, "at least one --store DIR is needed");
    return false;
  }
  return true;
}

int RunToolbar(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  if (int code; !ParseHostCommand(kToolbarHelp, args, parsed, &code)) return code;
  if (!parsed.operands.empty()) return UsageError("toolbar", "unexpected operand " + parsed.operands[0]);
  // The session is built from all --store values and the optional --version text.
  AddinSession session(parsed.Values("store"), parsed.Value("version"));
  if (!session.Load()) return kExitFailure;
  // The add-in's bar is looked up by name. If loading made no such bar, the command fails.
  HostCommandBar* bar = session.Host().CommandBars().Find("QrvOutlookHelper");
  if (bar == nullptr) {
    std::fprintf(stderr, "qrv toolbar: the add-in made no bar\n");
    return kExitFailure;
  }
  for (HostControl* control : bar->Controls()) {
    ControlView v = control->View();
    std::printf("%s\t%s\t%s\t%d\t%s\n", v.caption.c_str(), v.tag.c_str(), v.tooltip.c_str(), v.style,
                v.face.c_str());
  }
  // The exit status also reflects the unload, so a complete listing still fails if unloading
  // fails.
  return session.Unload() ? kExitOk : kExitFailure;
}

int RunClick(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  if (int code; !ParseHostCommand(kClickHelp, args, parsed, &code)) return code;
  // The first operand is the button, and every further operand is an item to select.
  if (parsed.operands.empty()) return UsageError("click", "which button?");
  std::string button = parsed.operands[0];
  std::vector<std::string> items(parsed.operands.begin() + 1, parsed.operands.end());
  AddinSession session(parsed.Values("store"), parsed.Value("version"));
  std::string error;
  // Items are selected before the add-in loads, so the selection is in place when the button is
  // clicked. A bad item stops the command before anything is loaded.
  if (!session.Host().Select(items, &error)) {
    std::fprintf(stderr, "qrv click: %s\n", error.c_str());
    return kExitFailure;
  }
  if (!session.Load()) return kExitFailure;
  if (!session.Host().ClickButton(button)) {
    std::fprintf(stderr, "qrv click: the bar has no button \"%s\"\n", button.c_str());
    // Unloads before the failure exit, without checking the result, so the add-in is not left
    // loaded.
    session.Unload();
    return kExitFailure;
  }
  // Waits for the reports the click started before unloading, so they can finish.
  session.WaitForReports();
  return session.Unload() ? kExitOk : kExitFailure;
}

int RunWatch(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  if (int code; !ParseHostCommand(kWatchHelp, args, parsed, &code)) return code;
  if (!parsed.operands.empty()) return UsageError("watch", "unexpected operand " + parsed.operands[0]);
  // Handlers are installed before loading, so a SIGINT or SIGTERM that arrives during loading is
  // kept as a stop request for the loop.
  InstallStopSignals();
  AddinSession session(parsed.Values("store"), parsed.Value("version"));
  if (!session.Load()) return kExitFailure;
  // The loop below pumps host events and checks StopRequested after each call. After a signal, the
  // loop ends once the current PumpEvents call returns.
  std::fprintf(stderr, "qrv watch: watching %zu folder(s); stop with Ctrl-C\n",
               session.Host().WatchedFolderCount());
  while (!StopRequested()) session.Host().PumpEvents(kWatchPollMs);
  std::fprintf(stderr, "qrv watch: stopping\n");
  return session.Unload() ? kExitOk : kExitFailure;
}

// Each object's constructor adds it to the subcommand list during static initialisation.
QrvSubcommand regRegister("register", "register the add-in module in the registry file", RunRegister);
QrvSubcommand regUnregister("unregister", "remove the add-in module's registration", RunUnregister);
QrvSubcommand regToolbar("toolbar", "print the add-in's toolbar buttons", RunToolbar);
QrvSubcommand regClick("click", "click a button of the add-in's toolbar", RunClick);
QrvSubcommand regWatch("watch", "run the host with the add-in until interrupted", RunWatch);

}  // namespace
