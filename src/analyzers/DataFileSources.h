// The producing side of the analyzers' data files: readable source files, kept beside the
// data files, turned into the XML the loaders read.
//
// Source format (both kinds): one record a line, fields separated by one TAB; blank lines
// and comment lines (starting with '#' and holding no TAB, as patterns start with '#' too)
// are skipped.
//   numeric_match source:  PATTERN <TAB> OUTPUT
//       written as <rule><match>obscured</match><output1>obscured</output1></rule>, both in
//       the obscured text format (mode 1);
//   extended_urls source:  DOMAIN_LOOKUP <TAB> FQDN_REGEX <TAB> PATH_REGEX <TAB>
//                          QUERY_FIELDS <TAB> TP_TEMPLATE
//       written as <url domain_lookup=".." fqdn_regex=".." path_regex=".." query_fields=".."
//       tp_template=".."/> (plain attributes, XML-escaped).
// Output is deterministic, so a data file can be checked against its source.
#pragma once

#include <string>

// Longest pattern whose obscured form (k + 5 symbols) fits the loader's 63-byte copy.
constexpr int kMaxSourcePattern = 58;
// Longest output the obscured format carries (the producer cuts texts at 64).
constexpr int kMaxSourceOutput = 64;

// Build the XML of a source text. False with a message naming the line on the first
// invalid record (wrong field count, a text the obscured format cannot carry, a pattern or
// output too long, an expression that does not compile).
bool BuildNumericMatchXml(const std::string& source, std::string& xml, std::string& error);
bool BuildExtendedUrlsXml(const std::string& source, std::string& xml, std::string& error);
