// The conventions every qrv command shares, and the option parser that gives them:
//  - `COMMAND --help` (or -h) prints the command's help on standard output and exits 0;
//    `qrv help COMMAND` runs `COMMAND --help`;
//  - exit codes: 0 success, 1 a runtime failure, 2 a usage error (after one line on standard
//    error naming the command and the problem, and a hint where help is);
//  - long options take their value as `--name VALUE` or `--name=VALUE`; a short option as
//    `-x VALUE`; `--` ends the options (everything after it is an operand); a lone `-` is
//    an operand (standard input, where the command reads files);
//  - an error about a file names it once: "qrv COMMAND: FILE: reason".
//
// A command describes itself with a QrvCommandHelp (its options in a table) and calls
// ParseCommandLine first:
//
//   const QrvOption kOptions[] = {{"port", 'p', "N", "listen on port N"}, ...};
//   const QrvCommandHelp kHelp = {"report-sink", "[OPTION]...", "Receives ...", kOptions, ...};
//   QrvParsedArgs parsed;
//   if (int code; !ParseCommandLine(kHelp, args, parsed, &code)) return code;
//   for (const auto& [name, value] : parsed.options) ...
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Where the settings are kept, for messages: the registry file on POSIX, the system
// registry on Windows.
#ifdef _WIN32
#define QRV_REGISTRY_PLACE "the registry"
#else
#define QRV_REGISTRY_PLACE "the registry file"
#endif

struct QrvOption {
  const char* name;       // long name without the dashes
  char shortName;         // 0 when the option has none
  const char* valueName;  // null for a flag; else the value's name in the help ("N", "FILE")
  const char* help;       // one line or a few; wrapped lines start with two spaces
};

// Environment variables a command's help lists (kEnvironment... below, or-ed together).
enum QrvEnvironment : unsigned {
  kEnvRegistry = 1u << 0,    // QRV_REGISTRY, XDG_CONFIG_HOME
  kEnvDataDir = 1u << 1,     // QRV_DATA_DIR
  kEnvAppData = 1u << 2,     // XDG_DATA_HOME, QRV_COMMON_APPDATA
  kEnvShellLog = 1u << 3,    // QRV_SHELL_LOG
  kEnvProxy = 1u << 4,       // http_proxy, https_proxy, no_proxy
  kEnvModule = 1u << 5,      // QRV_MODULE
};

struct QrvCommandHelp {
  const char* name;         // "thumbprints"
  const char* synopsis;     // after "qrv NAME ": "[OPTION]... FILE..."
  const char* description;  // paragraphs separated by blank lines
  std::span<const QrvOption> options;  // --help is added by the parser
  unsigned environment = 0;            // QrvEnvironment bits
  const char* notes = nullptr;         // text after the options (output formats, examples)
};

struct QrvParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;  // long name, value ("" for flags)
  std::vector<std::string> operands;

  bool Has(const char* name) const;
  // The value of the last occurrence; empty when absent.
  std::string Value(const char* name) const;
  // The values of every occurrence, in command-line order (a repeatable option).
  std::vector<std::string> Values(const char* name) const;
};

// Parses args (the words after the command's name). True when the command should run; false
// when it must exit at once with *exitCode: 0 after --help was printed, 2 after a usage error
// was reported.
bool ParseCommandLine(const QrvCommandHelp& help, const std::vector<std::string>& args,
                      QrvParsedArgs& out, int* exitCode);

void PrintCommandHelp(FILE* out, const QrvCommandHelp& help);

// Reports a usage error ("qrv NAME: message" and the help hint) and returns 2.
int UsageError(const char* command, const std::string& message);

// Parses a decimal number in [low, high]; false for anything else.
bool ParseNumber(const std::string& text, long low, long high, long* value);

// "qrv (Zelvo Quorvane Plivet for Outlook) 6.4.3.8225".
void PrintVersion(FILE* out);
