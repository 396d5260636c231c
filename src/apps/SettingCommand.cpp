// qrv setting: reads and writes the values of the product key in the registry file, with the
// same atomic, locked writes the add-in uses (support/Registry.h).
//
//   qrv setting NAME              print the value (exit 1 when it is not set)
//   qrv setting [--dword] NAME VALUE
//   qrv setting --delete NAME
//   qrv setting --list            NAME TAB TYPE TAB VALUE lines
#include <cstdio>
#include <string>
#include <vector>

#include "apps/CommandLine.h"
#include "apps/Subcommand.h"
#include "apps/ThumbprintPrinters.h"
#include "platform/Registry.h"
#include "support/Registry.h"

namespace {

// Flags only: none of them takes a value.
const QrvOption kOptions[] = {
    {"dword", 0, nullptr, "write VALUE as a DWORD (decimal, or hexadecimal\n"
                          "with 0x) instead of a string"},
    {"delete", 0, nullptr, "delete the value NAME"},
    {"list", 0, nullptr, "list every value: NAME TAB TYPE TAB VALUE"},
};

const char kNotes[] =
    "Values the client reads:\n"
    "  Report Server Host   where reports go (HOST or HOST:PORT; default\n"
    "                       127.0.0.1:18225)\n"
    "  Help Server Host     where the help page is (HOST or HOST:PORT)\n"
    "  Update Server URL    base address of the configuration update\n"
    "  LoggingLevel         DWORD, log level 0-3\n"
    "  Install Path         the installation folder\n"
    "  KTRV ES URL          the service's login address\n"
    "\n"
    "Examples:\n"
    "  qrv setting \"Report Server Host\" reports.example.net:8080\n"
    "  qrv setting --dword LoggingLevel 3\n"
    "  qrv setting --list\n";

// Its name is the prefix of every usage error below.
const QrvCommandHelp kHelp = {
    "setting", "NAME [VALUE] | --delete NAME | --list",
    "Reads or writes a value of the client's product key (HKEY_CURRENT_USER\\SOFTWARE\\\n"
    "Quorvane\\Zelvo Quorvane Plivet for Outlook) in " QRV_REGISTRY_PLACE ". Strings and DWORDs\n"
    "are printed as text and decimal numbers; a string longer than 999 bytes is refused\n"
    "(the client would read it as missing).",
    kOptions, kEnvRegistry, kNotes};

// One byte of the registry read buffer is kept for the terminator, so no longer string can be read
// back.
constexpr size_t kMaxStringBytes = kRegistryStringBufferSize - 1;  // longer values read as missing

// Types without a name of their own are shown by number, so that a listing line still has its
// three columns.
std::string TypeName(uint32_t type) {
  switch (type) {
    case kRegSz: return "string";
    case kRegExpandSz: return "expand-string";
    case kRegDword: return "dword";
    default: return "type-" + std::to_string(type);
  }
}

// The value as text: strings up to their terminator, DWORDs in decimal, other data in hex.
std::string ValueText(const RegistryValue& value) {
  if (value.type == kRegDword) return std::to_string(RegistryValueToDword(value));
  if (value.type == kRegSz || value.type == kRegExpandSz) {
    // With no NUL in the data, find gives npos and the whole data is returned.
    const size_t end = value.data.find('\0');
    return value.data.substr(0, end);
  }
  // Other types come out as two lower-case hex digits a byte: 0x01 0xAB gives "01ab". byte holds
  // two digits and the terminator.
  std::string hex;
  char byte[4];
  for (unsigned char c : value.data) {
    std::snprintf(byte, sizeof byte, "%02x", c);
    hex += byte;
  }
  return hex;
}

int List() {
  // Names and values are escaped so that a tab or line break in them cannot add a column or a
  // line.
  for (const auto& [name, value] : PlatformRegistry().ListValues(RegistryRoot::kCurrentUser, kProductKey))
    std::printf("%s\t%s\t%s\n", EscapeTableValue(name).c_str(), TypeName(value.type).c_str(),
                EscapeTableValue(ValueText(value)).c_str());
  return kExitOk;
}

int Read(const std::string& name) {
  RegistryValue value;
  const RegistryStatus status =
      PlatformRegistry().ReadValue(RegistryRoot::kCurrentUser, kProductKey, name, &value);
  // Only kNotFound is reported as "not set"; any other status means the registry place itself
  // could not be read.
  if (status != RegistryStatus::kOk) {
    std::fprintf(stderr, "qrv setting: %s: %s\n", name.c_str(),
                 status == RegistryStatus::kNotFound ? "not set" : QRV_REGISTRY_PLACE " cannot be read");
    return kExitFailure;
  }
  std::printf("%s\n", ValueText(value).c_str());
  return kExitOk;
}

int Write(const std::string& name, const std::string& text, bool dword) {
  bool ok = false;
  if (dword) {
    unsigned long long number = 0;
    size_t used = 0;
    try {
      // Base 0 takes "0x" as hexadecimal and a leading 0 as octal: "0x10" gives 16 with used 4. A
      // number too large for unsigned long long throws, and used = 0 then fails the check below.
      number = std::stoull(text, &used, 0);
    } catch (...) {
      used = 0;
    }
    // stoull accepts a leading '-' and wraps it round to a large number, so it is refused here.
    // "4294967296" parses fully but is over UINT32_MAX.
    if (text.empty() || text[0] == '-' || used != text.size() || number > UINT32_MAX)
      return UsageError(kHelp.name, "--dword needs a number from 0 to 4294967295: " + text);
    ok = WriteDWORDToRegistryHKCU(kProductKey, name.c_str(), static_cast<uint32_t>(number));
  } else {
    // The value is written through c_str, so an embedded NUL would cut it short without notice.
    if (text.size() > kMaxStringBytes || text.find('\0') != std::string::npos)
      return UsageError(kHelp.name, "a value is at most 999 bytes");
    ok = WriteStrToRegistryHKCU(kProductKey, name.c_str(), text.c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "qrv setting: %s: cannot write " QRV_REGISTRY_PLACE "\n", name.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

int Delete(const std::string& name) {
  const RegistryStatus status =
      PlatformRegistry().DeleteValue(RegistryRoot::kCurrentUser, kProductKey, name);
  // Only kFailed is an error; a missing value falls through to success.
  if (status == RegistryStatus::kFailed) {
    std::fprintf(stderr, "qrv setting: %s: cannot write " QRV_REGISTRY_PLACE "\n", name.c_str());
    return kExitFailure;
  }
  return kExitOk;  // a value that was not there is deleted all the same
}

// --list is checked first and excludes everything else; then the operand count, then --delete. One
// operand means a read and two a write; --dword is refused with a read or a delete.
int Run(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  int exitCode = kExitOk;
  if (!ParseCommandLine(kHelp, args, parsed, &exitCode)) return exitCode;
  const std::vector<std::string>& operands = parsed.operands;
  const bool list = parsed.Has("list");
  const bool remove = parsed.Has("delete");
  const bool dword = parsed.Has("dword");
  if (list) {
    if (remove || dword || !operands.empty()) return UsageError(kHelp.name, "--list takes nothing else");
    return List();
  }
  if (operands.empty() || operands.size() > 2) return UsageError(kHelp.name, "needs NAME [VALUE]");
  if (operands[0].empty()) return UsageError(kHelp.name, "NAME is empty");
  if (remove) {
    if (dword || operands.size() != 1) return UsageError(kHelp.name, "--delete takes only NAME");
    return Delete(operands[0]);
  }
  if (operands.size() == 1) {
    if (dword) return UsageError(kHelp.name, "--dword needs a VALUE");
    return Read(operands[0]);
  }
  return Write(operands[0], operands[1], dword);
}

QrvSubcommand reg("setting", "read and write the client's settings (registry values)", Run);

}  // namespace
