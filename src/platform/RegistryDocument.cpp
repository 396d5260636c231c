/*
 * Reads and writes registry editor export text. Parse splits it into ordered key sections that
 * hold value and comment entries, and Serialize writes the header, the comments before the first
 * key and every section back in order. Each parsed value keeps its original lines in raw, which
 * AppendEntry writes unchanged until SetValue clears them, so untouched values come back as read.
 * Paths and names compare with RegistryNamesEqual. A key exists when any section is at or below
 * its path, so a parent needs no section of its own.
 */
#include "platform/RegistryDocument.h"

#include <algorithm>
#include <cstdio>

#include "model/AsciiClass.h"

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";  // the older editor's header, also read
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// AppendHex breaks a line once a comma reaches this column.
constexpr size_t kHexLineWidth = 76;  // the editor wraps hex data near this column


bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && RegistryNamesEqual(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads a quoted, backslash-escaped text starting at s[0] == '"'. Returns the number of
// bytes consumed (closing quote included) or 0 when it is not terminated.
size_t ReadQuoted(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') return i + 1;
    // Only a backslash before another backslash or a quote escapes; any other backslash is kept,
    // so "C:\temp" reads as C:\temp.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    out->push_back(c);
  }
  return 0;
}

void AppendQuoted(std::string* out, std::string_view text) {
  out->push_back('"');
  for (char c : text) {
    // The inverse of ReadQuoted: C:\temp is written as "C:\\temp".
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// Comma-separated hex bytes; whitespace around them is allowed, an empty list is no data.
bool ParseHexBytes(std::string_view s, std::string* out) {
  out->clear();
  s = TrimRight(TrimLeft(s));
  if (s.empty()) return true;
  while (true) {
    s = TrimLeft(s);
    int hi = s.empty() ? -1 : ascii::HexValue(s[0]);
    if (hi < 0) return false;
    int value = hi;
    s.remove_prefix(1);
    // A byte is one or two hex digits: "a, 0b" gives 0a 0b. "abc" fails at the comma check, and a
    // trailing comma fails when no digit follows it.
    if (!s.empty() && ascii::HexValue(s[0]) >= 0) {
      value = value * 16 + ascii::HexValue(s[0]);
      s.remove_prefix(1);
    }
    out->push_back(static_cast<char>(value));
    s = TrimLeft(s);
    if (s.empty()) return true;
    if (s[0] != ',') return false;
    s.remove_prefix(1);
  }
}

// The data after '=': a quoted string, dword:, hex: or hex(N):. Anything else is kept as an
// unknown form (type kRegNone). False for a recognised form that is broken.
bool ParseData(std::string_view data, RegistryValue* value, std::string* reason) {
  data = TrimRight(TrimLeft(data));
  value->data.clear();
  value->type = kRegNone;
  if (!data.empty() && data[0] == '"') {
    size_t used = ReadQuoted(data, &value->data);
    // The closing quote must end the data; any text after it fails the line.
    if (used == 0 || !TrimLeft(data.substr(used)).empty()) {
      *reason = "string value is not closed by a quote";
      return false;
    }
    // The zero terminator makes the value match what RegistryValue::String builds.
    value->data.push_back('\0');
    value->type = kRegSz;
    return true;
  }
  if (StartsWithNoCase(data, "dword:")) {
    std::string_view digits = data.substr(6);
    uint32_t v = 0;
    // An empty or over-long digit run becomes a non-hex text that the loop rejects. Allowing at
    // most 8 digits keeps v within 32 bits, so "dword:000000ff" gives 255.
    if (digits.empty() || digits.size() > 8) digits = "x";
    for (char c : digits) {
      if (ascii::HexValue(c) < 0) {
        *reason = "dword value is not 1 to 8 hex digits";
        return false;
      }
      v = v * 16 + static_cast<uint32_t>(ascii::HexValue(c));
    }
    *value = RegistryValue::Dword(v);
    return true;
  }
  if (StartsWithNoCase(data, "hex")) {
    std::string_view rest = data.substr(3);
    uint32_t type = kRegBinary;
    if (!rest.empty() && rest[0] == '(') {
      size_t close = rest.find(')');
      // close counts from the '(': 2 to 9 allows 1 to 8 digits, so "hex(7):" gives type 7.
      if (close == std::string_view::npos || close < 2 || close > 9) {
        *reason = "hex(type) is not closed";
        return false;
      }
      type = 0;
      for (char c : rest.substr(1, close - 1)) {
        if (ascii::HexValue(c) < 0) {
          *reason = "hex(type) is not a hex number";
          return false;
        }
        type = type * 16 + static_cast<uint32_t>(ascii::HexValue(c));
      }
      rest.remove_prefix(close + 1);
    }
    // "hex:" with nothing after the colon is valid and gives empty data.
    if (rest.empty() || rest[0] != ':' || !ParseHexBytes(rest.substr(1), &value->data)) {
      *reason = "hex data is not a list of bytes";
      return false;
    }
    value->type = type;
    return true;
  }
  // Leaves type kRegNone with empty data; OnValue stores the line as raw, so Serialize writes it
  // back as read.
  return true;  // a form of another tool: kept verbatim
}

// "name"=data or @=data.
bool ParseValueLine(std::string_view line, RegistryDocument::Entry* entry, std::string* reason) {
  // Callers pass a line starting with '"' or '@', as Run dispatches; '@' is one byte and names the
  // default value.
  size_t used = 1;
  if (line[0] == '@') {
    entry->name.clear();
  } else {
    used = ReadQuoted(line, &entry->name);
    if (used == 0) {
      *reason = "value name is not closed by a quote";
      return false;
    }
  }
  std::string_view rest = TrimLeft(line.substr(used));
  if (rest.empty() || rest[0] != '=') {
    *reason = "value name is not followed by '='";
    return false;
  }
  return ParseData(rest.substr(1), &entry->value, reason);
}

// Whether the data of a value line is of a hex form (which may continue on the next line).
bool IsHexDataLine(std::string_view line) {
  std::string name;
  // Decides before parsing whether OnValue must join continuation lines; a line whose name is not
  // closed counts as not hex.
  size_t used = line[0] == '@' ? 1 : ReadQuoted(line, &name);
  if (used == 0) return false;
  std::string_view rest = TrimLeft(line.substr(used));
  return !rest.empty() && rest[0] == '=' && StartsWithNoCase(TrimLeft(rest.substr(1)), "hex");
}

bool NeedsHexForm(const RegistryValue& value) {
  const std::string& d = value.data;
  // A kRegSz is written quoted only when its data ends in the zero terminator and holds no control
  // byte other than tab before it. Data such as "a\0b\0", or data without a terminator, goes out
  // as hex(1):.
  if (d.empty() || d.back() != '\0') return true;
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(d[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

void AppendHex(std::string* out, const std::string& data, size_t column) {
  char byte[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
    out->append(byte);
    // column counts from the start of the entry line, so the name and prefix written before the
    // data count toward the wrap.
    column += 2;
    if (i + 1 == data.size()) break;
    out->push_back(',');
    ++column;
    if (column >= kHexLineWidth) {
      // The break comes after a comma; the next line is indented by two spaces, which TrimLeft
      // removes on read.
      out->append("\\\r\n  ");
      column = 2;
    }
  }
}

void AppendEntry(std::string* out, const RegistryDocument::Entry& e) {
  // Comments and every value read from text carry raw, which is written verbatim, continuation
  // lines included.
  if (!e.raw.empty()) {
    out->append(e.raw);
    out->append("\r\n");
    return;
  }
  size_t start = out->size();
  if (e.name.empty()) {
    out->push_back('@');
  } else {
    AppendQuoted(out, e.name);
  }
  out->push_back('=');
  const RegistryValue& v = e.value;
  if (v.type == kRegSz && !NeedsHexForm(v)) {
    AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
  } else if (v.type == kRegDword && v.data.size() == 4) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", RegistryValueToDword(v));
    out->append(digits);
  } else {
    if (v.type == kRegBinary) {
      out->append("hex:");
    } else {
      char prefix[24];
      // Other types keep their number: kRegMultiSz becomes hex(7): and kRegNone becomes hex(0):.
      std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
      out->append(prefix);
    }
    AppendHex(out, v.data, out->size() - start);
  }
  out->append("\r\n");
}

// Whether path names a key at or below key (both full paths).
bool IsSelfOrBelow(std::string_view path, std::string_view key) {
  if (!StartsWithNoCase(path, key)) return false;
  // The next byte must be a separator: A\B is below A, but A\BC is not below A\B.
  return path.size() == key.size() || path[key.size()] == '\\';
}

}  // namespace

bool RegistryNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii::ToLower(a[i]) != ascii::ToLower(b[i])) return false;
  return true;
}

bool RegistryValueNameValid(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool RegistrySubkeyValid(std::string_view subkey) {
  if (!RegistryValueNameValid(subkey)) return false;
  if (subkey.empty()) return true;
  // No leading, trailing or doubled backslash, so no path component is empty.
  if (subkey.front() == '\\' || subkey.back() == '\\') return false;
  return subkey.find("\\\\") == std::string_view::npos;
}

class RegistryDocument::Parser {
 public:
  Parser(std::string_view text, ParseError* error) : m_text(text), m_error(error) {}

  // Reads every line; false at the first line that cannot be read (m_error filled).
  bool Run() {
    while (!m_text.empty()) {
      const std::string_view raw = NextLine();
      // Dispatch uses the left-trimmed line, but comments and values keep raw with its
      // indentation; blank lines are dropped and never written back.
      const std::string_view line = TrimLeft(raw);
      if (line.empty()) continue;
      bool read;
      if (!m_sawHeader) {
        read = OnHeader(line);
      } else if (line[0] == ';') {
        read = OnComment(raw);
      } else if (line[0] == '[') {
        read = OnKey(line);
      } else if (line[0] == '"' || line[0] == '@') {
        read = OnValue(raw, line);
      } else {
        read = Fail("line is neither a key, a value nor a comment");
      }
      if (!read) return false;
    }
    return true;
  }

  RegistryDocument& Document() { return m_doc; }

 private:
  // The next line without its line end and trailing blanks.
  std::string_view NextLine() {
    const size_t nl = m_text.find('\n');
    const std::string_view raw = TrimRight(m_text.substr(0, nl));
    // The last line needs no newline: when none is found, the whole rest is taken.
    m_text.remove_prefix(nl == std::string_view::npos ? m_text.size() : nl + 1);
    // Counts every line read, blank and continuation lines included, so ParseError's line numbers
    // start at 1.
    ++m_lineNo;
    return raw;
  }

  bool Fail(std::string reason) {
    m_error->line = m_lineNo;
    m_error->reason = std::move(reason);
    return false;
  }

  // The first line that is not blank.
  bool OnHeader(std::string_view line) {
    if (line != kHeader && line != kOldHeader) {
      // Parse has already removed a UTF-8 BOM; a UTF-16 byte-order mark gets its own message.
      return Fail(line.substr(0, 2) == "\xFF\xFE" || line.substr(0, 2) == "\xFE\xFF"
                      ? "the file is UTF-16; save it as UTF-8"
                      : "the first line is not \"Windows Registry Editor Version 5.00\"");
    }
    m_sawHeader = true;
    return true;
  }

  // A comment stays where it was: before the first key, or among the key's values.
  bool OnComment(std::string_view raw) {
    if (m_doc.m_keys.empty()) {
      // Comments before the first key go to the preamble, which Serialize writes right after the
      // header.
      m_doc.m_preamble.emplace_back(raw);
    } else {
      Entry& comment = m_doc.m_keys[m_current].entries.emplace_back();
      comment.comment = true;
      comment.raw = raw;
    }
    return true;
  }

  bool OnKey(std::string_view line) {
    if (line.back() != ']' || line.size() < 3) return Fail("key line is not closed by ']'");
    if (line[1] == '-') return Fail("key deletions belong in files to import, not here");
    const std::string_view path = line.substr(1, line.size() - 2);
    if (!RegistryValueNameValid(path)) return Fail("key path holds control characters");
    // A key written twice: its later values join the first section.
    if (Key* existing = m_doc.FindSection(path)) {
      // Kept as an index, not a pointer, because push_back on m_keys may move the sections.
      m_current = static_cast<size_t>(existing - m_doc.m_keys.data());
    } else {
      m_current = m_doc.m_keys.size();
      m_doc.m_keys.push_back(Key{std::string(path), {}});
    }
    return true;
  }

  // A value of the current key; a later value of the same name replaces the earlier one.
  bool OnValue(std::string_view raw, std::string_view line) {
    if (m_doc.m_keys.empty()) return Fail("value before the first key");
    std::string rawValue(raw);
    std::string joined(line);
    // hex data continues on the next lines while a line ends in a backslash.
    const bool hexData = IsHexDataLine(line);
    // Only hex data joins: a quoted string ending in a backslash stays one line, and reaching the
    // end of the text stops the loop.
    while (hexData && joined.back() == '\\' && !m_text.empty()) {
      const std::string_view cont = NextLine();
      joined.pop_back();
      joined.append(TrimLeft(cont));
      // raw keeps the lines as read, joined by CRLF; AppendEntry adds the final line end.
      rawValue.append("\r\n").append(cont);
    }
    Entry entry;
    std::string reason;
    if (!ParseValueLine(joined, &entry, &reason)) return Fail(reason);
    entry.raw = std::move(rawValue);
    Key& key = m_doc.m_keys[m_current];
    for (Entry& e : key.entries) {
      if (!e.comment && RegistryNamesEqual(e.name, entry.name)) {
        // The later value takes the earlier one's place in the section, with its own name spelling
        // and raw text.
        e = std::move(entry);
        return true;
      }
    }
    key.entries.push_back(std::move(entry));
    return true;
  }

  std::string_view m_text;  // what is left to read
  ParseError* m_error;
  RegistryDocument m_doc;
  int m_lineNo = 0;
  size_t m_current = 0;  // index of the section values go to
  bool m_sawHeader = false;
};

bool RegistryDocument::Parse(std::string_view text, RegistryDocument* out, ParseError* error) {
  *out = RegistryDocument();
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  Parser parser(text, error);
  if (!parser.Run()) return false;
  *out = std::move(parser.Document());
  return true;
}

std::string RegistryDocument::Serialize() const {
  std::string out(kHeader);
  out.append("\r\n\r\n");
  for (const std::string& line : m_preamble) out.append(line).append("\r\n");
  for (const Key& key : m_keys) {
    out.push_back('[');
    out.append(key.path);
    out.append("]\r\n");
    for (const Entry& e : key.entries) AppendEntry(&out, e);
    out.append("\r\n");
  }
  return out;
}

RegistryDocument::Key* RegistryDocument::FindSection(std::string_view path) {
  for (Key& key : m_keys)
    if (RegistryNamesEqual(key.path, path)) return &key;
  return nullptr;
}

const RegistryDocument::Key* RegistryDocument::FindSection(std::string_view path) const {
  return const_cast<RegistryDocument*>(this)->FindSection(path);
}

bool RegistryDocument::KeyExists(std::string_view path) const {
  for (const Key& key : m_keys)
    if (IsSelfOrBelow(key.path, path)) return true;
  return false;
}

bool RegistryDocument::CreateKey(std::string_view path) {
  if (KeyExists(path)) return false;
  // Every level below the root gets its own section, parents first, as the editor writes.
  size_t pos = path.find('\\');
  while (pos != std::string_view::npos) {
    size_t next = path.find('\\', pos + 1);
    // level runs up to the next backslash, so the first component gets no section. For
    // HKEY_CURRENT_USER\Software\Q, this adds HKEY_CURRENT_USER\Software, then the full path.
    std::string_view level = path.substr(0, next);
    if (!KeyExists(level)) m_keys.push_back(Key{std::string(level), {}});
    pos = next;
  }
  if (!KeyExists(path)) m_keys.push_back(Key{std::string(path), {}});
  return true;
}

bool RegistryDocument::DeleteKey(std::string_view path) {
  size_t before = m_keys.size();
  // Removes the key's own section and every section below it, so a key that exists only through
  // its children is deleted too.
  std::erase_if(m_keys, [&](const Key& key) { return IsSelfOrBelow(key.path, path); });
  return m_keys.size() != before;
}

std::vector<std::string> RegistryDocument::ListSubkeys(std::string_view path) const {
  std::vector<std::string> names;
  for (const Key& key : m_keys) {
    // Skips the section of path itself; the next component of any deeper section is a subkey, so A
    // with sections A\B\C and A\D lists B and D.
    if (key.path.size() <= path.size() + 1 || !IsSelfOrBelow(key.path, path)) continue;
    std::string_view rest = std::string_view(key.path).substr(path.size() + 1);
    std::string_view name = rest.substr(0, rest.find('\\'));
    bool seen = false;
    // Duplicates compare without regard to case; the first spelling and the order of first
    // appearance are kept.
    for (const std::string& n : names) seen = seen || RegistryNamesEqual(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

std::vector<const RegistryDocument::Entry*> RegistryDocument::ListValues(std::string_view path) const {
  std::vector<const Entry*> values;
  const Key* key = FindSection(path);
  // Only a section with this exact path holds values; a key implied by its children lists none.
  if (key == nullptr) return values;
  for (const Entry& e : key->entries)
    if (!e.comment) values.push_back(&e);
  // The pointers point into m_keys, so a later change to the document may invalidate them.
  return values;
}

const RegistryDocument::Entry* RegistryDocument::FindValue(std::string_view path,
                                                           std::string_view name) const {
  const Key* key = FindSection(path);
  if (key == nullptr) return nullptr;
  for (const Entry& e : key->entries)
    if (!e.comment && RegistryNamesEqual(e.name, name)) return &e;
  return nullptr;
}

bool RegistryDocument::SetValue(std::string_view path, std::string_view name,
                                const RegistryValue& value) {
  if (!KeyExists(path)) return false;
  Key* key = FindSection(path);
  // An implied key gets its own section, appended at the end of the document.
  if (key == nullptr) {
    m_keys.push_back(Key{std::string(path), {}});
    key = &m_keys.back();
  }
  for (Entry& e : key->entries) {
    if (!e.comment && RegistryNamesEqual(e.name, name)) {
      e.value = value;
      // Clearing raw makes AppendEntry write the entry from its value, keeping the stored name
      // spelling.
      e.raw.clear();
      return true;
    }
  }
  key->entries.push_back(Entry{false, std::string(name), value, {}});
  return true;
}

bool RegistryDocument::DeleteValue(std::string_view path, std::string_view name) {
  Key* key = FindSection(path);
  if (key == nullptr) return false;
  size_t before = key->entries.size();
  // Comment entries are never removed; returns false when no section or no value matched.
  std::erase_if(key->entries, [&](const Entry& e) {
    return !e.comment && RegistryNamesEqual(e.name, name);
  });
  return key->entries.size() != before;
}
