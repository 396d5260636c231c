// Building the analyzers' data files from their source files.
//
// Threat model: a source file is whatever text a person or a script wrote, any bytes. It is
// held whole in a std::string and split with bounds-checked string operations, so no line or
// field length reads outside it. A record with the wrong field count, a field too long for
// the obscured format or holding a byte it cannot carry, or an expression that does not
// compile stops the build with an error naming the line; attribute values are XML-escaped
// and obscured fields hold only the format's own characters, so no field can change the
// structure of the XML written.
#include "analyzers/DataFileSources.h"

#include <sstream>
#include <vector>

#include "analyzers/ObscuredText.h"
#include "analyzers/Pcre2Regex.h"
#include "model/TransferEncodings.h"

namespace {

constexpr int kNumericFields = 2;
constexpr int kTemplateFields = 5;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Calls fn(lineNumber, fields) for every record line; stops at the first false.
template <class Fn>
bool ForEachRecord(const std::string& source, int fieldCount, std::string& error, Fn fn) {
  std::istringstream in(source);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Patterns start with '#' too: a comment is a '#' line without any TAB.
    if (line.empty() || (line[0] == '#' && line.find('\t') == std::string::npos)) continue;
    const std::vector<std::string> fields = SplitTabs(line);
    if (static_cast<int>(fields.size()) != fieldCount) {
      error = "line " + std::to_string(number) + ": expected " + std::to_string(fieldCount) +
              " TAB-separated fields, found " + std::to_string(fields.size());
      return false;
    }
    if (!fn(number, fields)) return false;
  }
  return true;
}

bool ObscureField(const std::string& text, size_t maxLength, int line, const char* what,
                  std::string& out, std::string& error) {
  if (text.empty() || text.size() > maxLength || !ObscurableText(kObscureModeText, text.c_str())) {
    error = "line " + std::to_string(line) + ": the " + what + " \"" + text +
            "\" is empty, longer than " + std::to_string(maxLength) +
            " characters, or holds a character the obscured format cannot carry";
    return false;
  }
  QrvString obscured;
  if (!tp_obscure(kObscureModeText, text.c_str(), obscured)) {
    error = "line " + std::to_string(line) + ": out of memory";
    return false;
  }
  out.assign(obscured.CStr(), static_cast<size_t>(obscured.Length()));
  return true;
}

}  // namespace

bool BuildNumericMatchXml(const std::string& source, std::string& xml, std::string& error) {
  std::string body;
  const bool ok = ForEachRecord(source, kNumericFields, error,
                                [&](int line, const std::vector<std::string>& fields) {
    std::string match, output;
    if (!ObscureField(fields[0], kMaxSourcePattern, line, "pattern", match, error) ||
        !ObscureField(fields[1], kMaxSourceOutput, line, "output", output, error))
      return false;
    body += "  <rule><match>" + match + "</match><output1>" + output + "</output1></rule>\n";
    return true;
  });
  if (!ok) return false;
  xml = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n<numeric_match>\n" + body +
        "</numeric_match>\n";
  return true;
}

bool BuildExtendedUrlsXml(const std::string& source, std::string& xml, std::string& error) {
  static const char* const kNames[kTemplateFields] = {"domain_lookup", "fqdn_regex", "path_regex",
                                                      "query_fields", "tp_template"};
  std::string body;
  const bool ok = ForEachRecord(source, kTemplateFields, error,
                                [&](int line, const std::vector<std::string>& fields) {
    for (int f = 1; f <= 2; ++f) {
      Pcre2Regex expr(QrvString(fields[f].c_str(), static_cast<int32_t>(fields[f].size())));
      if (!expr.IsValid()) {
        error = "line " + std::to_string(line) + ": " + kNames[f] + " does not compile: " +
                expr.Error();
        return false;
      }
    }
    body += "  <url";
    for (int f = 0; f < kTemplateFields; ++f) {
      body += std::string(" ") + kNames[f] + "=\"";
      Utils::AppendXmlEscaped(body, fields[f]);
      body += "\"";
    }
    body += "/>\n";
    return true;
  });
  if (!ok) return false;
  xml = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n<extended_url_data>\n" + body +
        "</extended_url_data>\n";
  return true;
}
