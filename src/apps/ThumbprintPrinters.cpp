#include "apps/ThumbprintPrinters.h"

#include "model/JsonString.h"
#include "model/QrvHashTable.h"

namespace {

void CollectEntry(const char* key, void* value, void* user) {
  static_cast<ThumbprintEntries*>(user)->emplace_back(
      key, value != nullptr ? static_cast<const char*>(value) : "");
}

void AppendSeparator(std::string& out, const std::string* label) {
  if (label == nullptr) return;
  out += "# ";
  out += EscapeTableValue(*label);  // a file name may hold a line break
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
  for (const char c : value) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string FormatTable(const ThumbprintEntries& entries, const std::string* label) {
  std::string out;
  AppendSeparator(out, label);
  for (const auto& [key, value] : entries) {
    out += key;
    out += '\t';
    out += EscapeTableValue(value);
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
  out += entries.empty() ? "]}" : "\n  ]}";
  return out;
}
