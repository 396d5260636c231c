// qrv obscure / unobscure / datafile: the producing side of the obscured text format and of
// the analyzers' data files.
//
//   qrv obscure [--domain] TEXT...     one obscured text a line (mode 1, or 0 with --domain)
//   qrv unobscure [--domain] TEXT...   one plain text a line
//   qrv datafile [--check] numeric|templates SOURCE [OUTPUT]
//        writes numeric_match.xml / extended_urls.xml made from a readable source file
//        (see analyzers/DataFileSources.h) to OUTPUT, or to standard output;
//        with --check instead compares the existing OUTPUT with the source.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyzers/DataFileSources.h"
#include "analyzers/ObscuredText.h"
#include "apps/CommandLine.h"
#include "apps/Subcommand.h"

namespace {

constexpr int kPlainBufferSize = 1024;  // decoded texts are at most 64 characters

const QrvOption kObscureOptions[] = {
    {"domain", 0, nullptr, "use the domain alphabet (mode 0) instead of the\n"
                           "text alphabet (mode 1)"},
};

const QrvCommandHelp kObscureHelp = {
    "obscure", "[--domain] [--] TEXT...",
    "Writes each TEXT in the obscured form of the data files, one a line. A text that does\n"
    "not survive exactly (too long, or a character outside the alphabet) is reported on\n"
    "standard error and makes the exit status 1. Texts starting with '-' follow '--'.",
    kObscureOptions};

const QrvCommandHelp kUnobscureHelp = {
    "unobscure", "[--domain] [--] TEXT...",
    "Decodes each obscured TEXT, one plain text a line. A text that is not a valid obscured\n"
    "text is reported on standard error (and not printed); the exit status is then 1.",
    kObscureOptions};

int ModeOf(const QrvParsedArgs& parsed) {
  return parsed.Has("domain") ? kObscureModeDomain : kObscureModeText;
}

int RunObscure(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  int exitCode = kExitOk;
  if (!ParseCommandLine(kObscureHelp, args, parsed, &exitCode)) return exitCode;
  if (parsed.operands.empty()) return UsageError(kObscureHelp.name, "no TEXT given");
  const int mode = ModeOf(parsed);
  int status = kExitOk;
  for (const std::string& text : parsed.operands) {
    if (!ObscurableText(mode, text.c_str())) {
      std::fprintf(stderr, "qrv obscure: \"%s\" does not survive exactly (too long or a "
                           "character outside the alphabet)\n", text.c_str());
      status = kExitFailure;
    }
    QrvString out;
    tp_obscure(mode, text.c_str(), out);
    std::printf("%s\n", out.CStr());
  }
  return status;
}

int RunUnobscure(const std::vector<std::string>& args) {
  QrvParsedArgs parsed;
  int exitCode = kExitOk;
  if (!ParseCommandLine(kUnobscureHelp, args, parsed, &exitCode)) return exitCode;
  if (parsed.operands.empty()) return UsageError(kUnobscureHelp.name, "no TEXT given");
  const int mode = ModeOf(parsed);
  int status = kExitOk;
  for (const std::string& text : parsed.operands) {
    char plain[kPlainBufferSize];
    ObscuredDecodeProblem problem;
    DecodeObscured(mode, text.c_str(), plain, sizeof plain, &problem);
    if (problem.badValue >= 0 || problem.fullAt > 0) {
      std::fprintf(stderr, "qrv unobscure: \"%s\": not an obscured text (%s)\n", text.c_str(),
                   problem.badValue >= 0 ? ("value " + std::to_string(problem.badValue) +
                                            " past the end value").c_str()
                                         : "too long");
      status = kExitFailure;
      continue;
    }
    std::printf("%s\n", plain);
  }
  return status;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

const QrvOption kDataFileOptions[] = {
    {"check", 0, nullptr, "compare OUTPUT with what SOURCE makes instead of\n"
                          "writing it; exit 1 when they differ"},
};

const QrvCommandHelp kDataFileHelp = {
    "datafile", "[--check] numeric|templates SOURCE [OUTPUT]",
    "Makes numeric_match.xml (numeric) or extended_urls.xml (templates) from a readable\n"
    "source file, to OUTPUT or to standard output.",
    kDataFileOptions};

int RunDataFile(const std::vector<std::string>& input) {
  QrvParsedArgs parsed;
  int exitCode = kExitOk;
  if (!ParseCommandLine(kDataFileHelp, input, parsed, &exitCode)) return exitCode;
  const std::vector<std::string>& args = parsed.operands;
  const bool check = parsed.Has("check");
  if (args.size() < 2 || args.size() > 3 || (args[0] != "numeric" && args[0] != "templates") ||
      (check && args.size() != 3))
    return UsageError(kDataFileHelp.name, "needs numeric|templates SOURCE [OUTPUT] (OUTPUT with --check)");
  std::string source, xml, error;
  if (!ReadFile(args[1], source)) {
    std::fprintf(stderr, "qrv datafile: cannot read %s\n", args[1].c_str());
    return kExitFailure;
  }
  const bool ok = args[0] == "numeric" ? BuildNumericMatchXml(source, xml, error)
                                       : BuildExtendedUrlsXml(source, xml, error);
  if (!ok) {
    std::fprintf(stderr, "qrv datafile: %s: %s\n", args[1].c_str(), error.c_str());
    return kExitFailure;
  }
  if (args.size() == 2) {
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    return kExitOk;
  }
  if (check) {
    std::string existing;
    if (!ReadFile(args[2], existing) || existing != xml) {
      std::fprintf(stderr, "qrv datafile: %s is not what %s makes\n", args[2].c_str(),
                   args[1].c_str());
      return kExitFailure;
    }
    return kExitOk;
  }
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  out << xml;
  out.close();
  if (!out) {
    std::fprintf(stderr, "qrv datafile: cannot write %s\n", args[2].c_str());
    return kExitFailure;
  }
  return kExitOk;
}

QrvSubcommand regObscure("obscure", "write texts in the obscured data-file format", RunObscure);
QrvSubcommand regUnobscure("unobscure", "decode texts of the obscured data-file format",
                           RunUnobscure);
QrvSubcommand regDataFile("datafile", "make numeric_match.xml or extended_urls.xml from source",
                          RunDataFile);

}  // namespace
