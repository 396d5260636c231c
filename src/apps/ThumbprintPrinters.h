// The three outputs of `qrv thumbprints`, one printer each. Every printer turns one message's
// result into text; the command writes the texts in input order. Output contract, relied on
// by other tools:
//  - table (default): "# LABEL" before each table when the run has several messages, then
//    one line per entry, KEY TAB VALUE LF, in the table's iteration order, without the action
//    marker; in values TAB, LF, CR and backslash are written \t, \n, \r and \\ so that every
//    entry stays on one line;
//  - report body: "# LABEL" as above, then the exact report body (marker "A" = "J" added);
//  - JSON: an array of {"file": LABEL, "entries": [[key, value], ...]}, exact values.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QrvStringMap;

enum class ThumbprintFormat { kTable, kReportBody, kJson };

using ThumbprintEntries = std::vector<std::pair<std::string, std::string>>;

// The entries of a table in its iteration order (a null value reads as empty).
ThumbprintEntries CollectEntries(const QrvStringMap& table);

// A value with TAB, LF, CR and backslash written as \t, \n, \r, \\.
std::string EscapeTableValue(std::string_view value);

// label: null for a run of one message (no separator line).
std::string FormatTable(const ThumbprintEntries& entries, const std::string* label);
std::string FormatReportBody(std::string_view body, const std::string* label);
// One element of the JSON array, from its line break on; every element but the first is
// preceded by a comma.
std::string FormatJsonItem(const std::string& label, const ThumbprintEntries& entries);
// The array's opening and closing texts.
inline constexpr std::string_view kJsonStart = "[";
inline constexpr std::string_view kJsonEnd = "\n]\n";
