// qrv obscure / unobscure / datafile: the producing side of the obscured text format and of
// the analyzers' data files.
//
//   qrv obscure [--domain] TEXT...     one obscured text a line (mode 1, or 0 with --domain)
//   qrv unobscure [--domain] TEXT...   one plain text a line
//   qrv datafile numeric|templates SOURCE [OUTPUT]
//        writes numeric_match.xml / extended_urls.xml made from a readable source file
//        (see analyzers/DataFileSources.h) to OUTPUT, or to standard output;
//        with --check OUTPUT instead compares the existing file with the source.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyzers/DataFileSources.h"
#include "analyzers/ObscuredText.h"
#include "apps/Subcommand.h"

namespace {

constexpr int kPlainBufferSize = 1024;  // decoded texts are at most 64 characters

// Splits off a leading --domain flag; returns the mode.
int TakeMode(std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--domain") {
    args.erase(args.begin());
    return kObscureModeDomain;
  }
  return kObscureModeText;
}

int RunObscure(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  const int mode = TakeMode(args);
  if (args.empty()) {
    std::fprintf(stderr, "usage: qrv obscure [--domain] TEXT...\n");
    return 2;
  }
  int status = 0;
  for (const std::string& text : args) {
    if (!ObscurableText(mode, text.c_str())) {
      std::fprintf(stderr, "qrv obscure: \"%s\" does not survive exactly (too long or a "
                           "character outside the alphabet)\n", text.c_str());
      status = 1;
    }
    QrvString out;
    tp_obscure(mode, text.c_str(), out);
    std::printf("%s\n", out.CStr());
  }
  return status;
}

int RunUnobscure(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  const int mode = TakeMode(args);
  if (args.empty()) {
    std::fprintf(stderr, "usage: qrv unobscure [--domain] TEXT...\n");
    return 2;
  }
  for (const std::string& text : args) {
    char plain[kPlainBufferSize];
    tp_unobscure(mode, text.c_str(), plain, sizeof plain);
    std::printf("%s\n", plain);
  }
  return 0;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

int RunDataFile(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  bool check = false;
  if (args.size() >= 3 && args[2] == "--check") {
    check = true;
    args.erase(args.begin() + 2);
  }
  if (args.size() < 2 || args.size() > 3 || (args[0] != "numeric" && args[0] != "templates") ||
      (check && args.size() != 3)) {
    std::fprintf(stderr, "usage: qrv datafile numeric|templates SOURCE [[--check] OUTPUT]\n");
    return 2;
  }
  std::string source, xml, error;
  if (!ReadFile(args[1], source)) {
    std::fprintf(stderr, "qrv datafile: cannot read %s\n", args[1].c_str());
    return 1;
  }
  const bool ok = args[0] == "numeric" ? BuildNumericMatchXml(source, xml, error)
                                       : BuildExtendedUrlsXml(source, xml, error);
  if (!ok) {
    std::fprintf(stderr, "qrv datafile: %s: %s\n", args[1].c_str(), error.c_str());
    return 1;
  }
  if (args.size() == 2) {
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    return 0;
  }
  if (check) {
    std::string existing;
    if (!ReadFile(args[2], existing) || existing != xml) {
      std::fprintf(stderr, "qrv datafile: %s is not what %s makes\n", args[2].c_str(),
                   args[1].c_str());
      return 1;
    }
    return 0;
  }
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  out << xml;
  out.close();
  if (!out) {
    std::fprintf(stderr, "qrv datafile: cannot write %s\n", args[2].c_str());
    return 1;
  }
  return 0;
}

QrvSubcommand regObscure("obscure", "write texts in the obscured data-file format", RunObscure);
QrvSubcommand regUnobscure("unobscure", "decode texts of the obscured data-file format",
                           RunUnobscure);
QrvSubcommand regDataFile("datafile", "make numeric_match.xml or extended_urls.xml from source",
                          RunDataFile);

}  // namespace
