// The conventions every qrv command shares: the option parser itself, and every registered
// command run as a process (help, version, exit codes).
#include "apps/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QrvProcess.h"

namespace {

const QrvOption kOptions[] = {
    {"flag", 'f', nullptr, "a flag"},
    {"value", 'v', "X", "a value"},
};
const QrvCommandHelp kHelp = {"test", "[OPTION]... ARG...", "A test command.", kOptions};

struct ParseCase {
  std::vector<std::string> args;
  bool runs;
  int exitCode;  // when it does not run
  std::string parsed;  // options as name=value; operands as [operand]
};

std::string Describe(const QrvParsedArgs& parsed) {
  std::string text;
  for (const auto& [name, value] : parsed.options) text += name + "=" + value + " ";
  for (const std::string& operand : parsed.operands) text += "[" + operand + "] ";
  return text;
}

TEST(CommandLine, ParsesTheSharedConventions) {
  const ParseCase cases[] = {
      {{"--flag", "a"}, true, 0, "flag= [a] "},
      {{"--value", "1", "--value=2"}, true, 0, "value=1 value=2 "},
      {{"--value="}, true, 0, "value= "},                       // an empty value is a value
      {{"-v", "x", "-vy", "-f"}, true, 0, "value=x value=y flag= "},
      {{"--", "--flag", "-"}, true, 0, "[--flag] [-] "},        // -- ends the options
      {{"-", "a"}, true, 0, "[-] [a] "},                        // standard input is an operand
      {{"--help"}, false, 0, ""},
      {{"a", "-h"}, false, 0, ""},
      {{"--bogus"}, false, 2, ""},
      {{"-x"}, false, 2, ""},
      {{"--flag=1"}, false, 2, ""},                             // a flag takes no value
      {{"--value"}, false, 2, ""},                              // a value is missing
      {{"--help=x"}, false, 2, ""},
  };
  for (const ParseCase& c : cases) {
    QrvParsedArgs parsed;
    int exitCode = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool runs = ParseCommandLine(kHelp, c.args, parsed, &exitCode);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string name = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(runs, c.runs) << name;
    if (runs) {
      EXPECT_EQ(Describe(parsed), c.parsed) << name;
    } else {
      EXPECT_EQ(exitCode, c.exitCode) << name;
      // Help goes to standard output, usage errors to standard error, naming the command.
      EXPECT_EQ(out.rfind("Usage: qrv test ", 0) == 0, c.exitCode == 0) << name;
      EXPECT_EQ(err.rfind("qrv test: ", 0) == 0, c.exitCode == 2) << name;
    }
  }
}

// A repeatable option (--store DIR ...) keeps every value in command-line order; Value is the
// last one.
TEST(CommandLine, RepeatedOptionKeepsEveryValueInOrder) {
  QrvParsedArgs parsed;
  int exitCode = -1;
  ASSERT_TRUE(ParseCommandLine(kHelp, {"-v", "b", "--flag", "--value=a", "x", "--value", "b"},
                               parsed, &exitCode));
  EXPECT_EQ(parsed.Values("value"), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(parsed.Value("value"), "b");
  EXPECT_EQ(parsed.Values("flag"), std::vector<std::string>{""});
  EXPECT_TRUE(parsed.Values("help").empty());
}

TEST(CommandLine, ParsesNumbersInTheirRangeOnly) {
  long value = 0;
  EXPECT_TRUE(ParseNumber("64", 1, 64, &value));
  EXPECT_EQ(value, 64);
  for (const char* bad : {"", "0", "65", "-1", "+2", " 2", "2x", "99999999999999999999"})
    EXPECT_FALSE(ParseNumber(bad, 1, 64, &value)) << bad;
}

// The commands registered in the program, from its own list.
std::vector<std::string> Commands() {
  const std::string usage = RunQrv("--help").out;
  std::vector<std::string> names;
  const size_t list = usage.find("Commands:\n");
  for (size_t pos = usage.find('\n', list) + 1; pos < usage.size() && usage.compare(pos, 2, "  ") == 0;) {
    const size_t end = usage.find(' ', pos + 2);
    names.push_back(usage.substr(pos + 2, end - pos - 2));
    pos = usage.find('\n', pos) + 1;
  }
  return names;
}

TEST(CommandLine, EveryCommandHasHelpAndUsageErrors) {
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 6u);
  for (const std::string& command : commands) {
    QrvRun help = RunQrv(command + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("qrv " + command), std::string::npos) << command;
    EXPECT_EQ(help.err, "") << command;
    EXPECT_EQ(RunQrv("help " + command).out, help.out) << command;
    QrvRun bad = RunQrv(command + " --no-such-option");
    EXPECT_EQ(bad.status, 2) << command;
    EXPECT_EQ(bad.out, "") << command;
    EXPECT_EQ(bad.err.rfind("qrv " + command + ": ", 0), 0u) << command << ": " << bad.err;
  }
}

TEST(CommandLine, ProgramLevelHelpAndVersion) {
  QrvRun version = RunQrv("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qrv (Zelvo Quorvane Plivet for Outlook) 6.4.3.8225\n");
  EXPECT_EQ(RunQrv("help").status, 0);
  EXPECT_EQ(RunQrv("help").out, RunQrv("--help").out);
  EXPECT_EQ(RunQrv("").status, 2);
  EXPECT_EQ(RunQrv("no-such-command").status, 2);
  EXPECT_EQ(RunQrv("help no-such-command").status, 2);
  // Every help text at once, for the manual page.
  QrvRun all = RunQrv("help --all");
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("Usage: qrv thumbprints"), std::string::npos);
  EXPECT_NE(all.out.find("Usage: qrv setting"), std::string::npos);
}

}  // namespace
