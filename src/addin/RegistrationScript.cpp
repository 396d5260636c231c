// Registration script parser and its application to the registry (see RegistrationScript.h).
//
// The script is the module's own resource, not hostile input; the parser is still bounded by
// the text it is given (every read checks the end), limits its nesting so that a damaged
// resource cannot exhaust the stack, and reports the first line it cannot read instead of
// guessing: a half-understood registration must not be written.
#include "addin/RegistrationScript.h"

#include <cctype>
#include <cstdint>

namespace {

// A root's block is read at depth 1 and each key's block one deeper, so a block at depth 33 is
// refused before the recursion goes further.
constexpr int kMaxDepth = 32;  // keys nested deeper than any registration needs
// ParseDword checks against this after every digit, so the 64-bit accumulator can never overflow
// on a long digit string.
constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// kEnd is both a Token's default and what Next leaves at the end of the text, which is how Script
// and Body see the end.
enum class TokenKind { kWord, kQuoted, kOpen, kClose, kEquals, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  // The line on which the token starts, taken before it is read; Fail puts it in its message.
  int line = 1;
};

struct RootName {
  const char* name;
  RegistryRoot root;
};
// Looked up case-insensitively, so "hkcr" and "HKEY_Classes_Root" both name the classes root.
constexpr RootName kRootNames[] = {
    {"HKCR", RegistryRoot::kClassesRoot},      {"HKEY_CLASSES_ROOT", RegistryRoot::kClassesRoot},
    {"HKCU", RegistryRoot::kCurrentUser},      {"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser},
    {"HKLM", RegistryRoot::kLocalMachine},     {"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Works with one token of lookahead: m_token is always the current, unconsumed token, each rule
// inspects it and calls Next to consume it. Replacements happen inside Next, so every name and
// value the rules see is already substituted.
class Parser {
 public:
  Parser(std::string_view text, const RegistrationReplacements& replacements)
      : m_text(text), m_replacements(replacements) {}

  // Reads the first token, then roots until the end; each root is a root name followed by '{'. An
  // empty or all-blank text gives no roots and true.
  bool Script(std::vector<RegistrationRoot>* out) {
    if (!Next()) return false;
    while (m_token.kind != TokenKind::kEnd) {
      RegistrationRoot root{};
      if (!RootOf(&root.root) || !Next() || !Expect(TokenKind::kOpen, "'{' after the root")) return false;
      if (!Body(&root.keys, nullptr, 1)) return false;
      out->push_back(std::move(root));
    }
    return true;
  }

  const std::string& Error() const { return m_error; }

 private:
  bool Fail(const std::string& reason) {
    // Only the first reason is kept, so the message names the place parsing first stopped.
    if (m_error.empty()) m_error = "line " + std::to_string(m_token.line) + ": " + reason;
    return false;
  }

  bool IsWord(const char* keyword) const {
    return m_token.kind == TokenKind::kWord && EqualsNoCase(m_token.text, keyword);
  }

  // Any word not in kRootNames, such as "HKU", fails here, as does a brace or quoted text where a
  // root is expected.
  bool RootOf(RegistryRoot* root) {
    if (m_token.kind == TokenKind::kWord) {
      for (const RootName& r : kRootNames) {
        if (EqualsNoCase(m_token.text, r.name)) {
          *root = r.root;
          return true;
        }
      }
    }
    return Fail("unknown root '" + m_token.text + "'");
  }

  bool Expect(TokenKind kind, const char* what) {
    if (m_token.kind != kind) return Fail(std::string("expected ") + what);
    return Next();
  }

  // The items of a block up to its '}' (consumed): keys into keys, named values into values
  // (null at a root, where values are not allowed).
  bool Body(std::vector<RegistrationKey>* keys,
            std::vector<std::pair<std::string, RegistryValue>>* values, int depth) {
    if (depth > kMaxDepth) return Fail("keys nested too deep");
    while (m_token.kind != TokenKind::kClose) {
      if (m_token.kind == TokenKind::kEnd) return Fail("missing '}'");
      if (IsWord("val")) {
        // Body is called with null values only for a root's block, so "val" directly under a root
        // fails here.
        if (values == nullptr) return Fail("a value outside a key");
        if (!Next()) return false;
        std::pair<std::string, RegistryValue> value;
        if (!Name(&value.first) || !Expect(TokenKind::kEquals, "'=' after the value name") ||
            !Value(&value.second))
          return false;
        values->push_back(std::move(value));
        continue;
      }
      RegistrationKey key;
      if (!Key(&key, depth)) return false;
      keys->push_back(std::move(key));
    }
    // Consumes the closing '}' so the caller continues after the block.
    return Next();
  }

  bool Key(RegistrationKey* key, int depth) {
    // Only one prefix word is read per key, so a key is NoRemove or ForceRemove, not both.
    if (IsWord("NoRemove")) {
      key->noRemove = true;
      if (!Next()) return false;
    } else if (IsWord("ForceRemove")) {
      key->forceRemove = true;
      if (!Next()) return false;
    }
    if (!Name(&key->name)) return false;
    // Paths are built by joining names with '\', so a name containing one would create extra
    // levels the tree does not record.
    if (key->name.empty() || key->name.find('\\') != std::string::npos)
      return Fail("a key name must be one non-empty path component");
    if (m_token.kind == TokenKind::kEquals) {
      if (!Next() || !Value(&key->defaultValue)) return false;
      key->hasDefault = true;
    }
    // A key without '{' has no block and no subkeys; the next token starts the next item.
    if (m_token.kind != TokenKind::kOpen) return true;
    if (!Next()) return false;
    return Body(&key->subkeys, &key->values, depth + 1);
  }

  bool Name(std::string* name) {
    if (m_token.kind != TokenKind::kWord && m_token.kind != TokenKind::kQuoted) return Fail("expected a name");
    *name = m_token.text;
    return Next();
  }

  // s 'text' or d 'number' (decimal, or hexadecimal after 0x).
  bool Value(RegistryValue* value) {
    // The type words are case-insensitive, and the value may be bare or quoted, so d 1 and d '1'
    // give the same DWORD.
    bool isString = IsWord("s");
    if (!isString && !IsWord("d")) return Fail("expected a value type (s or d)");
    if (!Next()) return false;
    if (m_token.kind != TokenKind::kQuoted && m_token.kind != TokenKind::kWord) return Fail("expected a value");
    if (isString) {
      *value = RegistryValue::String(m_token.text);
    } else {
      uint32_t number = 0;
      if (!ParseDword(m_token.text, &number)) return Fail("not a DWORD: '" + m_token.text + "'");
      *value = RegistryValue::Dword(number);
    }
    return Next();
  }

  static bool ParseDword(std::string_view text, uint32_t* out) {
    int base = 10;
    // The size test needs a digit after the prefix: "0x" alone stays decimal and fails on 'x'.
    // "0x1F" gives 1*16+15 = 31; "4294967296" fails at its last digit, exceeding kMaxDword.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t number = 0;
    for (char c : text) {
      // In base 10 a letter gives -1; in base 16 letters are lowercased, so 'F' and 'f' are both
      // 15.
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                      : -1;
      if (digit < 0) return false;
      number = number * base + digit;
      if (number > kMaxDword) return false;
    }
    *out = static_cast<uint32_t>(number);
    return true;
  }

  // Reads the next token into m_token; false (with the reason) on text it cannot read.
  bool Next() {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
      // Newlines are counted here and inside quoted text, the only places a newline can be passed
      // over, so m_line stays accurate.
      if (m_text[m_pos] == '\n') ++m_line;
      ++m_pos;
    }
    m_token = Token{};
    m_token.line = m_line;
    // At the end of the text the default kEnd token is kept and the call succeeds.
    if (m_pos >= m_text.size()) return true;
    char c = m_text[m_pos];
    if (c == '{' || c == '}' || c == '=') {
      m_token.kind = c == '{' ? TokenKind::kOpen : c == '}' ? TokenKind::kClose : TokenKind::kEquals;
      ++m_pos;
      return true;
    }
    std::string raw;
    if (c == '\'') {
      m_token.kind = TokenKind::kQuoted;
      if (!Quoted(&raw)) return false;
    } else {
      m_token.kind = TokenKind::kWord;
      while (m_pos < m_text.size()) {
        char w = m_text[m_pos];
        // A word stops at a blank, brace, '=' or quote, so "a=s" is read as three tokens.
        if (std::isspace(static_cast<unsigned char>(w)) || w == '{' || w == '}' || w == '=' || w == '\'') break;
        raw.push_back(w);
        ++m_pos;
      }
    }
    // Both word and quoted tokens go through Replace, after quote unescaping, so %NAME% works
    // inside quotes as well.
    return Replace(raw, &m_token.text);
  }

  // A quoted text from its opening quote; '' inside is one quote.
  bool Quoted(std::string* raw) {
    ++m_pos;
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos++];
      if (c == '\'') {
        // A doubled quote is one literal quote: 'it''s' reads as it's.
        if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
          raw->push_back('\'');
          ++m_pos;
          continue;
        }
        return true;
      }
      if (c == '\n') ++m_line;
      raw->push_back(c);
    }
    return Fail("unterminated quoted text");
  }

  // %NAME% by its replacement, %% by one percent sign.
  bool Replace(const std::string& raw, std::string* out) {
    out->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        out->push_back(raw[i]);
        continue;
      }
      // The name runs to the next '%': "a%%b" gives "a%b", "%MODULE%" gives the caller's module
      // text, and a lone "%X" fails. Replaced text is not scanned again, because i jumps past the
      // closing '%' in the raw text.
      size_t end = raw.find('%', i + 1);
      if (end == std::string::npos) return Fail("unterminated %NAME%");
      std::string name = raw.substr(i + 1, end - i - 1);
      if (name.empty()) {
        out->push_back('%');
      } else {
        auto found = m_replacements.find(name);
        if (found == m_replacements.end()) return Fail("unknown replacement %" + name + "%");
        out->append(found->second);
      }
      i = end;
    }
    return true;
  }

  std::string_view m_text;
  // A reference to the caller's map; the Parser lives only inside ParseRegistrationScript, which
  // keeps the map alive for it.
  const RegistrationReplacements& m_replacements;
  size_t m_pos = 0;
  int m_line = 1;
  Token m_token;
  std::string m_error;
};

// Root keys have an empty parent, so their path is the bare name. Work is done in script order and
// depth first, stopping at the first failure and leaving earlier writes in place.
bool ApplyKey(const RegistrationKey& key, const std::string& parent, RegistryRoot root,
              RegistryStore& store) {
  std::string path = parent.empty() ? key.name : parent + "\\" + key.name;
  // A key replaced whole loses what an earlier registration left below it.
  if (key.forceRemove && store.DeleteKey(root, path) == RegistryStatus::kFailed) return false;
  if (!store.CreateKey(root, path)) return false;
  // The default value is the value with the empty name.
  if (key.hasDefault && store.WriteValue(root, path, "", key.defaultValue) != RegistryStatus::kOk)
    return false;
  for (const auto& [name, value] : key.values)
    if (store.WriteValue(root, path, name, value) != RegistryStatus::kOk) return false;
  for (const RegistrationKey& subkey : key.subkeys)
    if (!ApplyKey(subkey, path, root, store)) return false;
  return true;
}

bool RemoveKey(const RegistrationKey& key, const std::string& parent, RegistryRoot root,
               RegistryStore& store) {
  std::string path = parent.empty() ? key.name : parent + "\\" + key.name;
  // A key not marked NoRemove is removed with one DeleteKey; an absent key counts as removed.
  if (!key.noRemove) return store.DeleteKey(root, path) != RegistryStatus::kFailed;
  bool ok = true;
  // The call comes before && ok, so every subkey is still tried after an earlier failure.
  for (const RegistrationKey& subkey : key.subkeys) ok = RemoveKey(subkey, path, root, store) && ok;
  return ok;
}

}  // namespace

bool ParseRegistrationScript(std::string_view text, const RegistrationReplacements& replacements,
                             std::vector<RegistrationRoot>* out, std::string* error) {
  // Parsing into a local vector and moving it in only on success leaves *out empty on failure.
  out->clear();
  Parser parser(text, replacements);
  std::vector<RegistrationRoot> roots;
  if (!parser.Script(&roots)) {
    if (error != nullptr) *error = parser.Error();
    return false;
  }
  *out = std::move(roots);
  return true;
}

bool ApplyRegistration(const RegistrationRoot& root, RegistryStore& store) {
  for (const RegistrationKey& key : root.keys)
    if (!ApplyKey(key, "", root.root, store)) return false;
  return true;
}

bool RemoveRegistration(const RegistrationRoot& root, RegistryStore& store) {
  bool ok = true;
  // As in RemoveKey, each key is tried even after a failure.
  for (const RegistrationKey& key : root.keys) ok = RemoveKey(key, "", root.root, store) && ok;
  return ok;
}
