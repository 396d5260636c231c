/*
 * Turns a QrvStringMap into key/value pairs and formats them as tab-separated table lines, a
 * report body or a JSON item. The table and the report body can be headed by a "# label" line.
 * Values and labels go through one escaper, so tab, line feed, carriage return and backslash in
 * them cannot split a line or a column.
 */
#include "apps/ThumbprintPrinters.h"

#include "model/JsonString.h"
#include "model/QrvHashTable.h"

namespace {

void CollectEntry(const char* key, void* value, void* user) {
  // A null value is kept as an empty string.
  static_cast<ThumbprintEntries*>(user)->emplace_back(
      key, value != nullptr ? static_cast<const char*>(value) : "");
}

// Appends value with tab, line feed, carriage return and backslash written as escapes;
// the runs between them are copied whole.
void AppendTableValue(std::string& out, std::string_view value) {
  size_t from = 0;
  for (size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    // Only backslash, tab, LF and CR are escaped: "a\tb" becomes a, backslash, t, b. Other control
    // bytes are copied as they are. The default case below is reached only by backslash.
    if (c != '\\' && (static_cast<unsigned char>(c) >= 0x20 || (c != '\t' && c != '\n' && c != '\r')))
      continue;
    out.append(value, from, at - from);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += "\\\\"; break;
    }
    from = at + 1;
  }
  out.append(value, from, std::string_view::npos);
}

void AppendSeparator(std::string& out, const std::string* label) {
  if (label == nullptr) return;
  out += "# ";
  AppendTableValue(out, *label);  // a file name may hold a line break
  out += '\n';
}

}  // namespace

ThumbprintEntries CollectEntries(const QrvStringMap& table) {
  ThumbprintEntries entries;
  table.ForEach(CollectEntry, &entries);
  return entries;
}

std::string EscapeTableValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  AppendTableValue(out, value);
  return out;
}

std::string FormatTable(const ThumbprintEntries& entries, const std::string* label) {
  std::string out;
  size_t size = 0;
  for (const auto& [key, value] : entries) size += key.size() + value.size() + 2;
  // Each entry needs a tab and a newline, and a label "# " and a newline. Escapes can still make
  // the string grow past this.
  out.reserve(size + 2 + (label != nullptr ? label->size() + 3 : 0));
  AppendSeparator(out, label);
  for (const auto& [key, value] : entries) {
    out += key;
    out += '\t';
    AppendTableValue(out, value);
    out += '\n';
  }
  return out;
}

std::string FormatReportBody(std::string_view body, const std::string* label) {
  std::string out;
  AppendSeparator(out, label);
  out += body;
  return out;
}

std::string FormatJsonItem(const std::string& label, const ThumbprintEntries& entries) {
  std::string out = "\n  {\"file\": ";
  AppendJsonString(out, label);
  out += ", \"entries\": [";
  for (size_t e = 0; e < entries.size(); ++e) {
    out += e == 0 ? "\n    [" : ",\n    [";
    AppendJsonString(out, entries[e].first);
    out += ", ";
    AppendJsonString(out, entries[e].second);
    out += "]";
  }
  // An item without entries closes on the same line as "entries": [.
  out += entries.empty() ? "]}" : "\n  ]}";
  return out;
}
