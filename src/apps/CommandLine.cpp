/*
 * Parses the words after a qrv command's name against that command's option table, and prints the
 * command's help. ParseCommandLine walks the words once. It looks long names up with FindLong and
 * short letters with FindShort, and both check the built-in help option before the table. It
 * records each option as a (long name, value) pair in command-line order and keeps the rest as
 * operands. QrvParsedArgs answers queries by scanning those pairs. PrintCommandHelp lays out each
 * option with PrintOption at a fixed column and adds the environment lines whose bits the command
 * sets.
 */
#include "apps/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/ThumbprintReport.h"

namespace {

// Example: "  -p, --port=N" is 14 characters, so it is padded to 26 and the help text follows on
// the same line.
constexpr int kHelpColumn = 26;  // option help text starts in this column

// Because this entry is checked before the command's table, a table entry named "help" or lettered
// 'h' can never be reached.
const QrvOption kHelpOption = {"help", 'h', nullptr, "print this help and exit"};

struct EnvironmentLine {
  unsigned bit;
  const char* text;
};

// Lines print in this table's order, not in bit order, and one bit may print several lines; the
// first three texts depend on the platform.
const EnvironmentLine kEnvironmentLines[] = {
#ifdef _WIN32
    {kEnvRegistry, "  (settings: HKEY_CURRENT_USER in the system registry)\n"},
    {kEnvDataDir, "  QRV_DATA_DIR           the data folder (collab/, common/); default: the\n"
                  "                         data folder beside the program\n"},
    {kEnvAppData, "  (data folders: the shell's application-data folders)\n"},
#else
    {kEnvRegistry, "  QRV_REGISTRY           the registry file (default:\n"
                   "                         $XDG_CONFIG_HOME/quorvane/registry.reg)\n"
                   "  XDG_CONFIG_HOME        default ~/.config\n"},
    {kEnvDataDir, "  QRV_DATA_DIR           the data folder (collab/, common/); default: the\n"
                  "                         share/quorvane folder beside the program's bin/\n"},
    {kEnvAppData, "  XDG_DATA_HOME          the user's data folder (default ~/.local/share)\n"
                  "  QRV_COMMON_APPDATA     the all-users data folder (default /var/lib when\n"
                  "                         writable)\n"},
#endif
    {kEnvShellLog, "  QRV_SHELL_LOG          record the addresses the shell would open in\n"
                   "                         this file instead of opening them\n"},
    {kEnvProxy, "  http_proxy, https_proxy, no_proxy\n"
                "                         the proxy of the HTTP requests\n"},
    {kEnvModule, "  QRV_MODULE             the add-in module used when --module is not given\n"
                 "                         (default: libQrvOutlookHelper.so beside qrv)\n"},
};

// Entries are matched by exact long name, without the dashes; the first match in table order wins.
const QrvOption* FindLong(std::span<const QrvOption> options, const std::string& name) {
  if (name == kHelpOption.name) return &kHelpOption;
  for (const QrvOption& option : options)
    if (name == option.name) return &option;
  return nullptr;
}

const QrvOption* FindShort(std::span<const QrvOption> options, char letter) {
  if (letter == kHelpOption.shortName) return &kHelpOption;
  // Entries whose shortName is 0 are skipped, so an option without a letter is reachable only by
  // its long name.
  for (const QrvOption& option : options)
    if (option.shortName != 0 && option.shortName == letter) return &option;
  return nullptr;
}

void PrintOption(FILE* out, const QrvOption& option) {
  std::string left = "  ";
  left += option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
  left += "--";
  left += option.name;
  if (option.valueName != nullptr) {
    left += '=';
    left += option.valueName;
  }
  // The +1 keeps at least one space before the help text. A left part of 25 or more characters
  // (25+1 >= 26) goes on its own line, and the help text starts on the next line after 26 spaces.
  if (left.size() + 1 >= static_cast<size_t>(kHelpColumn)) {
    std::fprintf(out, "%s\n%*s", left.c_str(), kHelpColumn, "");
  } else {
    std::fprintf(out, "%-*s", kHelpColumn, left.c_str());
  }
  // Continuation lines of the help text are indented to the help column.
  for (const char* p = option.help; *p != '\0'; ++p) {
    std::fputc(*p, out);
    // Only a newline followed by more text is padded, so a help string that ends in '\n' does not
    // leave a trailing indent.
    if (*p == '\n' && p[1] != '\0') std::fprintf(out, "%*s", kHelpColumn, "");
  }
  std::fputc('\n', out);
}

}  // namespace

bool QrvParsedArgs::Has(const char* name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

// The last occurrence wins: "--jobs 2 --jobs 4" gives "4". An absent option and a flag both give
// "", so use Has to tell them apart.
std::string QrvParsedArgs::Value(const char* name) const {
  std::string value;
  for (const auto& option : options)
    if (option.first == name) value = option.second;
  return value;
}

std::vector<std::string> QrvParsedArgs::Values(const char* name) const {
  std::vector<std::string> values;
  for (const auto& option : options)
    if (option.first == name) values.push_back(option.second);
  return values;
}

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "qrv %s: %s\nTry 'qrv help %s' for more information.\n", command,
               message.c_str(), command);
  return kExitUsage;
}

// A leading sign or space is refused up front because strtol would accept it. errno is cleared so
// that ERANGE from strtol can be seen. The *end check refuses trailing text: "12x" or "0x10",
// which stops after "0", both fail. On false, *value is left unchanged.
bool ParseNumber(const std::string& text, long low, long high, long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

bool ParseCommandLine(const QrvCommandHelp& help, const std::vector<std::string>& args,
                      QrvParsedArgs& out, int* exitCode) {
  // Resetting out first means a reused QrvParsedArgs never keeps earlier options or operands.
  out = QrvParsedArgs();
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A word of fewer than two characters is an operand, so a lone "-" reaches the command as an
    // operand; after "--", every word is an operand.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const QrvOption* option = nullptr;
    std::string value;
    bool hasValue = false;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      // For "--port=80", equals is 6, so the name is the 4 characters from index 2: "port".
      // Without '=', npos as the length takes the rest of the word.
      option = FindLong(help.options, arg.substr(2, equals == std::string::npos ? equals : equals - 2));
      if (equals != std::string::npos) {
        hasValue = true;
        value = arg.substr(equals + 1);
      }
    } else {
      option = FindShort(help.options, arg[1]);
      // Everything after the letter is its value, so bundled flags such as "-ab" are read as -a
      // with the value "b", which is refused when -a is a flag.
      if (arg.size() > 2) {  // -j2
        hasValue = true;
        value = arg.substr(2);
      }
    }
    if (option == nullptr) {
      *exitCode = UsageError(help.name, "unknown option '" + arg + "'");
      return false;
    }
    // Help is acted on when reached: an error in an earlier word is reported instead, and later
    // words are not checked. "--help=x" falls through to the "takes no value" error.
    if (option == &kHelpOption && !hasValue) {
      PrintCommandHelp(stdout, help);
      *exitCode = kExitOk;
      return false;
    }
    if (option->valueName == nullptr && hasValue) {
      *exitCode = UsageError(help.name, std::string("option '--") + option->name +
                                            "' takes no value");
      return false;
    }
    if (option->valueName != nullptr && !hasValue) {
      if (i + 1 >= args.size()) {
        *exitCode = UsageError(help.name, std::string("option '--") + option->name +
                                              "' needs a value (" + option->valueName + ")");
        return false;
      }
      // The next word is taken as the value even when it starts with '-': "--out -" gives "-".
      value = args[++i];
    }
    // The long name is stored whichever form was typed, so "-p 80" and "--port=80" both land under
    // "port".
    out.options.emplace_back(option->name, value);
  }
  return true;
}

void PrintCommandHelp(FILE* out, const QrvCommandHelp& help) {
  std::fprintf(out, "Usage: qrv %s %s\n\n%s\n", help.name, help.synopsis, help.description);
  std::fprintf(out, "\nOptions:\n");
  for (const QrvOption& option : help.options) PrintOption(out, option);
  // The help option is always listed last, after the command's own table.
  PrintOption(out, kHelpOption);
  if (help.notes != nullptr) std::fprintf(out, "\n%s", help.notes);
  if (help.environment != 0) {
    std::fprintf(out, "\nEnvironment:\n");
    for (const EnvironmentLine& line : kEnvironmentLines)
      if ((help.environment & line.bit) != 0) std::fputs(line.text, out);
  }
  std::fprintf(out, "\nExit status: 0 on success, 1 when something failed, 2 on a usage error.\n");
}

void PrintVersion(FILE* out) {
  std::fprintf(out, "qrv (Zelvo Quorvane Plivet for Outlook) %s\n", kProductVersion);
}
