// Option parsing of the add-in commands (see CommandOptions.h).
#include "apps/CommandOptions.h"

// Unlike ParseCommandLine, names are matched whole, dashes included, and the only short option is
// -h. Values are appended under the full name, and out is not cleared first. When specs repeat a
// name, the last matching spec wins.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                  ParsedOptions* out, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out->operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --help and -h are recorded without being in specs and are not acted on here; "--help=x" is
    // looked up like any other option.
    if (arg == "--help" || arg == "-h") {
      out->values["--help"].push_back("");
      continue;
    }
    size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : specs)
      if (name == s.name) spec = &s;
    if (spec == nullptr) {
      *error = "unknown option " + name;
      return false;
    }
    if (!spec->takesValue) {
      if (equals != std::string::npos) {
        *error = name + " takes no value";
        return false;
      }
      out->values[name].push_back("");
      continue;
    }
    if (equals != std::string::npos) {
      out->values[name].push_back(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      out->values[name].push_back(args[++i]);
    } else {
      *error = name + " needs a value";
      return false;
    }
  }
  return true;
}
