/*
 * Tests Utils::RunCommand, which runs a shell command line and returns its output in a
 * NUL-terminated buffer that the caller frees, and Utils::RunCommandAsync, which starts a program
 * detached. RunShell wraps the blocking call: only when a buffer comes back does it check the
 * terminator, copy the bytes and free the buffer. The tests cover large output, exit codes and
 * merged standard error, time limits that end the command's background children too, refused
 * command lines, and the traces written on entry, exit and failure.
 */
#include "support/ProcessUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "TempEnv.h"
#include "TraceCapture.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  bool ok = false;
  std::string output;
  // -99 stays when no exit code is written, which includes the case where wantExit is false and a
  // null pointer is passed.
  int32_t exitCode = -99;
};

Result RunShell(const std::string& command, bool merge, int32_t timeout, bool wantExit = true) {
  Result result;
  int32_t length = -1;
  char* output = Utils::RunCommand(command.c_str(), &length, merge, timeout,
                                   wantExit ? &result.exitCode : nullptr, 0, false);
  if (output == nullptr) return result;
  result.ok = true;
  EXPECT_EQ(output[length], '\0');
  result.output.assign(output, static_cast<size_t>(length));
  free(output);
  return result;
}

bool WaitForFile(const fs::path& path) {
  // Polls up to 500 times at 10 ms, about five seconds, because the detached command writes the
  // file on its own schedule.
  for (int i = 0; i < 500 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(path);
}

}  // namespace

TEST(RunCommand, ReturnsOutputOfAnySizeWhole) {
  Result r = RunShell("head -c 120000 /dev/zero | tr '\\000' a", false, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.output, std::string(120000, 'a'));
  EXPECT_EQ(r.exitCode, 0);

  // Far more than a pipe holds, under a time limit: read while the command runs.
  r = RunShell("head -c 3000000 /dev/zero | tr '\\000' b", false, 60);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.output.size(), 3000000u);
  EXPECT_EQ(r.output.find_first_not_of('b'), std::string::npos);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(RunCommand, ExitCodesAndStandardError) {
  struct Case {
    const char* command;
    bool merge;
    const char* output;
    int32_t exitCode;
  } cases[] = {
      {"echo out; echo err >&2", false, "out\n", 0},
      {"echo out; echo err >&2", true, "out\nerr\n", 0},
      {"exit 7", false, "", 7},
      {"kill -9 $$", false, "", 137},
      {"printf 'no newline'", false, "no newline", 0},
  };
  // Every case uses timeout 0. With merge, standard error follows standard output in the returned
  // text. The kill case expects death by signal 9 to be reported as 128 plus 9. Output without a
  // final newline comes back as is.
  for (const Case& c : cases) {
    Result r = RunShell(c.command, c.merge, 0);
    ASSERT_TRUE(r.ok) << c.command;
    EXPECT_EQ(r.output, c.output) << c.command;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.command;
  }
  Result noWait = RunShell("printf x", false, 0, false);
  ASSERT_TRUE(noWait.ok);
  EXPECT_EQ(noWait.output, "x");
}

TEST(RunCommand, TimeOutEndsTheWholeCommand) {
  TempEnv env;
  fs::path late = env.Dir() / "late";
  auto start = std::chrono::steady_clock::now();
  // The background child belongs to the command's group and dies with it.
  Result r = RunShell("echo before; (sleep 3; touch " + late.string() + ") & sleep 30", false, 1);
  // The one-second limit has to cut "sleep 30" short. Under five seconds elapsed shows that the
  // call did not wait for it.
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.output, "before\n");
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  // Waits past the background child's three-second sleep. The file must still be missing, because
  // the child died with the command.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_FALSE(fs::exists(late));
}

TEST(RunCommand, RefusedCommandLines) {
  TraceCapture traces;
  int32_t length = 5;
  // A null command line returns null and sets the length to 0, replacing the 5.
  EXPECT_EQ(Utils::RunCommand(nullptr, &length, false, 0, nullptr, 0, false), nullptr);
  EXPECT_EQ(length, 0);
  // A command line cut to fit would be another command: it is not run at all.
  std::string tooLong = "echo " + std::string(Utils::kCommandLineSize, 'x');
  EXPECT_EQ(Utils::RunCommand(tooLong.c_str(), &length, false, 0, nullptr, 0, false), nullptr);
  EXPECT_TRUE(traces.Has("CreateProcess failed", kTraceError));
}

TEST(RunCommand, TracesEntryAndExit) {
  TraceCapture traces;
  int32_t length = 0;
  char* output = Utils::RunCommand("true", &length, false, 5, nullptr, 4096, true);
  ASSERT_NE(output, nullptr);
  free(output);
  EXPECT_TRUE(traces.Has("Enter method cmdLine = [true]  timeout = 5 seconds", kTraceMethod));
  EXPECT_TRUE(traces.Has("Exit method", kTraceMethod));
}

TEST(RunCommandAsync, StartsDetachedWithSplitParameters) {
  TempEnv env;
  fs::path out = env.Dir() / "args";
  // The parameters split like shell words: the quoted -c script is one argument, "zero" becomes
  // $0, and "a b" stays whole. The script therefore writes "a b|c|".
  std::string params = "-c \"printf '%s|' \\\"$@\\\" > " + out.string() + "\" zero \"a b\" c";
  ASSERT_TRUE(Utils::RunCommandAsync("/bin/sh", params.c_str()));
  ASSERT_TRUE(WaitForFile(out));
  // The pause lets the redirected write finish after the file first appears.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TempEnv::Slurp(out), "a b|c|");

  TraceCapture traces;
  EXPECT_FALSE(Utils::RunCommandAsync("/nonexistent/program", nullptr));
  EXPECT_TRUE(traces.Has("ShellExecute() call failed result = 2", kTraceError)) << traces.All();
  EXPECT_FALSE(Utils::RunCommandAsync(nullptr, "x"));
  EXPECT_TRUE(traces.Has("NULL executablePath", kTraceError));
}
