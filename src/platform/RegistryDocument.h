// RegistryDocument: the contents of a registry file in the text format of the platform's
// registry editor, parsed into keys and values and written back.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\SOFTWARE\Quorvane]
//   "Install Path"="C:\\Program Files\\Quorvane"
//   "LoggingLevel"=dword:00000001
//   "Blob"=hex:01,02,03      (long hex data continues on the next line after ",\" + CR LF)
//
// Strings escape '\' and '"' with a backslash. A string the quoted form cannot carry
// (line breaks, other control bytes, a missing or inner zero byte) is written as
// hex(1): with its raw bytes. Values of other forms (hex(N):, hex:, anything unrecognised)
// and comments are kept as they were read and written back verbatim, so nothing in a file
// is lost by a rewrite. Key paths and value names compare without regard to ASCII case.
//
// The file is the user's own, not hostile input; still the parser is bounded by the text it
// is given and reports the first line it cannot read instead of guessing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

class RegistryDocument {
 public:
  struct Entry {
    bool comment = false;  // a ';' line kept in place; only raw is used
    std::string name;      // value name ("" is the default value, written '@')
    RegistryValue value;   // type kRegNone with no data for a form not understood
    std::string raw;       // the line(s) as read; written back while the value is unchanged
  };
  struct Key {
    std::string path;  // full path with its root, as first written
    std::vector<Entry> entries;
  };
  struct ParseError {
    int line = 0;  // 1-based
    std::string reason;
  };

  // Parses text; on failure returns false, fills *error and leaves *out empty. An empty
  // text (or only blank lines) is an empty document.
  static bool Parse(std::string_view text, RegistryDocument* out, ParseError* error);
  // The file text, CR LF line ends, header first.
  std::string Serialize() const;

  // Full paths ("HKEY_CURRENT_USER\\SOFTWARE\\X"). A key exists when it has a section or
  // any key below it has one.
  bool KeyExists(std::string_view path) const;
  // Adds sections for the key and its missing ancestors below the root; false when the
  // key already existed (nothing changed).
  bool CreateKey(std::string_view path);
  // Removes the key and everything below it; false when nothing was removed.
  bool DeleteKey(std::string_view path);
  std::vector<std::string> ListSubkeys(std::string_view path) const;

  const Entry* FindValue(std::string_view path, std::string_view name) const;
  // Sets the value in the key's section (created when the key exists only implicitly).
  // False when the key does not exist.
  bool SetValue(std::string_view path, std::string_view name, const RegistryValue& value);
  // False when the key or the value does not exist.
  bool DeleteValue(std::string_view path, std::string_view name);

  const std::vector<Key>& Keys() const { return m_keys; }

 private:
  class Parser;  // reads a text line by line, one handler per kind of line

  Key* FindSection(std::string_view path);
  const Key* FindSection(std::string_view path) const;

  std::vector<std::string> m_preamble;  // comments before the first section
  std::vector<Key> m_keys;
};

// ASCII case-insensitive equality, the platform's rule for key and value names.
bool RegistryNamesEqual(std::string_view a, std::string_view b);
// True when a value name can be stored (no control bytes); key paths: no control bytes and
// no empty component.
bool RegistryValueNameValid(std::string_view name);
bool RegistrySubkeyValid(std::string_view subkey);
