// The crash handler in child processes that really crash: each child is this test program
// started again with QRV_CRASH_CHILD set, which installs the handler and crashes before the
// program's own static objects exist. The sanitizers' own handling of these signals is
// turned off in the child (their runtime options), so the child meets the project's handler
// as a release build would.
#include "support/CrashHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <thread>

#include "TempEnv.h"
#include "support/LogInit.h"
#include "support/Registry.h"

extern char** environ;

namespace {

const char kApp[] = "KTRV_OT_Helper";
const char kSanitizerOptions[] =
    "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
    "allow_user_segv_handler=1:detect_leaks=0";

// ---- what a child does ------------------------------------------------------------------

__attribute__((noinline, no_sanitize("address", "undefined"))) void NullWrite() {
  int* volatile pointer = nullptr;  // read at run time: the compiler cannot see the null
  *pointer = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero() {
  volatile int one = 1;  // both volatile: the division itself must run
  volatile int zero = 0;
  volatile int result = one / zero;
  (void)result;
}

volatile bool g_stopRecursion = false;  // never set: the recursion ends in the overflow

__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (g_stopRecursion) return 0;
  return Recurse(depth + 1) + frame[0];  // not a tail call: every level keeps its frame
}

void Crash(const std::string& mode) {
  if (mode == "null write" || mode == "second install" || mode == "start-up") NullWrite();
  if (mode == "abort") abort();
  if (mode == "division") DivideByZero();
  if (mode == "stack overflow") Recurse(0);
  if (mode == "thread") {  // as the project's threads run: with an alternate stack of their own
    std::thread thread([] {
      CrashAltStack altStack;
      NullWrite();
    });
    thread.join();
  }
}

// Runs before the test program's static objects (its temporary home among them) when this
// process is a crash child; never returns then.
__attribute__((constructor(101))) void CrashChildMain() {
  const char* mode = getenv("QRV_CRASH_CHILD");
  if (mode == nullptr) return;
  const char* dir = getenv("QRV_CRASH_DIR");
  if (strcmp(mode, "start-up") == 0) {  // installed by the log's start-up from "Install Path"
    setenv("QRV_REGISTRY", (std::string(dir) + "/registry.reg").c_str(), 1);
    setenv("XDG_DATA_HOME", dir, 1);
    WriteStrToRegistryHKCU(kProductKey, "Install Path", dir);
    QrvInitLogging();
  } else {
    InstallCrashHandler(kApp, dir);
  }
  if (strcmp(mode, "second install") == 0) InstallCrashHandler("Other", "/tmp");
  Crash(mode);
  _exit(99);  // it did not crash
}

// ---- the parent's side ------------------------------------------------------------------

struct ChildEnd {
  int signal = 0;  // the signal it died of, 0 when it exited
  int exitCode = -1;
};

// Starts this program as a crash child and waits for it.
ChildEnd RunCrashChild(const std::string& mode, const std::string& dumpDir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && strncmp(*e, "UBSAN_OPTIONS=", 14) != 0)
      env.push_back(*e);
  }
  env.push_back("QRV_CRASH_CHILD=" + mode);
  env.push_back("QRV_CRASH_DIR=" + dumpDir);
  env.push_back(std::string("ASAN_OPTIONS=") + kSanitizerOptions);
  env.push_back(std::string("UBSAN_OPTIONS=") + kSanitizerOptions);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // no core files in the build directory
    execve(exe, argv, envp.data());
    _exit(127);
  }
  ChildEnd end;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return end;
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  return end;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Each crash: the child dies of its signal and leaves a report naming it, with registers, a
// backtrace into this program and a copy of the memory map.
TEST(CrashHandler, ChildDiesOfItsSignalAndLeavesAReport) {
  struct Case {
    const char* mode;
    int signal;
    const char* name;
  } cases[] = {
      {"null write", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"},
      {"division", SIGFPE, "SIGFPE"},     {"thread", SIGSEGV, "SIGSEGV"},
      {"stack overflow", SIGSEGV, "SIGSEGV"}, {"start-up", SIGSEGV, "SIGSEGV"},
  };
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempEnv env;
    ChildEnd end = RunCrashChild(c.mode, env.Dir().string());
    EXPECT_EQ(end.signal, c.signal) << "exit code " << end.exitCode;
    std::string path = env.Dir().string() + "/" + kApp + ".dmp";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> lines = Lines(TempEnv::Slurp(path));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], std::string(kApp) + " crash report, format 1");
    EXPECT_EQ(lines[1], "signal: " + std::string(c.name) + " (" + std::to_string(c.signal) + ")");
    EXPECT_TRUE(StartsWith(lines[2], "si_code: "));
    EXPECT_TRUE(StartsWith(lines[3], "fault address: 0x"));
    EXPECT_EQ(lines.back(), "end of report");
    std::string process = lines[4].substr(strlen("process: "));
    std::string thread = lines[5].substr(strlen("thread: "));
    EXPECT_EQ(thread != process, std::string(c.mode) == "thread") << lines[4] << " / " << lines[5];
    size_t registers = 0, frames = 0, framesInProgram = 0, maps = 0, mapsOfProgram = 0;
    std::string section;
    for (const std::string& line : lines) {
      if (line == "registers:" || line == "backtrace:" || line == "maps:") {
        section = line;
        continue;
      }
      if (section == "registers:" && StartsWith(line, "  ")) ++registers;
      if (section == "backtrace:" && StartsWith(line, "  #")) {
        ++frames;
        if (line.find(std::string(" ") + self + "+0x") != std::string::npos) ++framesInProgram;
      }
      if (section == "maps:") {
        ++maps;
        if (line.find(self) != std::string::npos) ++mapsOfProgram;
      }
    }
    EXPECT_GT(registers, 0u);
    EXPECT_GT(frames, 0u);
    EXPECT_GT(framesInProgram, 0u);
    EXPECT_GT(maps, 5u);
    EXPECT_GT(mapsOfProgram, 0u);
    if (std::string(c.mode) == "null write") {
      EXPECT_EQ(lines[3], "fault address: 0x0000000000000000");
    }
  }
}

// A second install in the same process changes nothing: the first name and directory stay.
TEST(CrashHandler, SecondInstallChangesNothing) {
  TempEnv env;
  ChildEnd end = RunCrashChild("second install", env.Dir().string());
  EXPECT_EQ(end.signal, SIGSEGV);
  std::string report = TempEnv::Slurp(env.Dir() / "KTRV_OT_Helper.dmp");
  EXPECT_TRUE(StartsWith(report, std::string(kApp) + " crash report")) << report.substr(0, 80);
}

// A directory that does not exist: nothing is written and the signal still ends the child.
TEST(CrashHandler, MissingDirectoryLeavesNoFileAndTheSignalStands) {
  TempEnv env;
  std::string missing = env.Dir().string() + "/not-there";
  ChildEnd end = RunCrashChild("null write", missing);
  EXPECT_EQ(end.signal, SIGSEGV);
  struct stat st {};
  EXPECT_NE(stat(missing.c_str(), &st), 0);
}

TEST(CrashHandler, DumpPathHasExactlyOneSeparatorAndABound) {
  const std::string file = "/KTRV_OT_Helper.dmp";
  const std::string longest = "/" + std::string(kMaxCrashDumpPath - file.size() - 1, 'd');
  ASSERT_EQ((longest + file).size(), static_cast<size_t>(kMaxCrashDumpPath));
  struct Case {
    std::string dir;
    std::string path;  // empty: too long
  } cases[] = {
      {"/opt/quorvane", "/opt/quorvane" + file},
      {"/opt/quorvane/", "/opt/quorvane" + file},
      {"/", file},
      {longest, longest + file},
      {longest + "/", longest + file},
      {longest + "d", ""},
  };
  for (const Case& c : cases) {
    char out[kMaxCrashDumpPath + 1];
    EXPECT_EQ(BuildCrashDumpPath(c.dir.c_str(), kApp, out, sizeof out), !c.path.empty()) << c.dir;
    EXPECT_EQ(out, c.path) << c.dir;
  }
}

}  // namespace
