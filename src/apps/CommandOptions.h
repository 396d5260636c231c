// Option parsing shared by the add-in commands of qrv: "--name VALUE", "--name=VALUE",
// flags, repeated options, "--" ending the options, and the rest as operands. Unknown
// options and missing values are usage errors (exit 2).
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
  const char* name;  // "--store"
  bool takesValue;
};

struct ParsedOptions {
  std::map<std::string, std::vector<std::string>> values;  // by option name, in order
  std::vector<std::string> operands;
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Last(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() || it->second.empty() ? std::string() : it->second.back();
  }
};

// False with the reason for an unknown option or a missing value. "--help" and "-h" are
// always accepted as flags.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                  ParsedOptions* out, std::string* error);
