// The configuration archive: the answer of the update server to "config.xml".
//
//   <archive version="12" swVersion="6.4.3.9000" swVersionUrl="https://...">
//     <file name="..." md5="32 lower-case hex digits">Base64 of the file</file>
//   </archive>
//
// The attributes of every "archive" element go into one table (a later element overwrites
// an earlier one). Each "file" element keeps its attributes and its character data, which
// is collected from its start tag on and again after every end tag, until the start tag of
// another element: white space between elements thus joins the most recent file's content,
// which the Base64 decoding ignores. A file with an "md5" attribute passes when the MD5 of
// its decoded content, as 32 lower-case hex digits, equals the attribute exactly; a file
// without one is not checked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An answer longer than this is treated as damaged without being parsed: archives are a few
// kilobytes, and the update runs on the start-up path, so a broken or hostile server must not
// make it hold, parse and hash an unbounded body.
constexpr int32_t kMaxArchiveAnswer = 4 << 20;

struct ArchiveFile {
  std::map<std::string, std::string> attributes;
  std::string content;  // the character data as collected (Base64 text)
};

struct ConfigArchive {
  std::map<std::string, std::string> attributes;  // of the "archive" elements
  std::vector<ArchiveFile> files;
  bool wellFormed = false;  // the XML reader read the whole document without an error
  int32_t failedFile = -1;  // index of the first file that failed its MD5 check

  // The attribute's value, or null when no "archive" element had it.
  const char* Attribute(const char* name) const;
};

// Decodes a file's Base64 content (bytes outside the alphabet skipped) and compares its MD5
// with the "md5" attribute; true when it matches or there is no such attribute.
bool ArchiveFilePasses(const ArchiveFile& file);

// Parses length bytes into out (emptied first). True when the document is well formed and no
// file failed its MD5 check; false otherwise, with whatever was read before an XML error
// left in out. Nesting deeper than the XML reader's limit ends the parse as an error.
bool ParseArchive(const char* text, int32_t length, ConfigArchive& out);
