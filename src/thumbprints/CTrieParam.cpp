// CTrieParam: command-line style options kept in a trie.
#include "thumbprints/CTrieParam.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// One extra byte is allocated for the NUL, so a zero length gives an empty string. A failed malloc
// throws rather than returning null.
char* CopyText(const char* bytes, int32_t length) {
  auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (copy == nullptr) throw error_alloc_failed();
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

int32_t TextLength(const char* text) {
  return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

// atoi with the result clamped to int (atoi itself is undefined past the range).
int ToInt(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool SameNameNoCase(const char* a, int32_t aLength, const char* b, int32_t bLength) {
  // The lengths must match before strncasecmp runs, so "size" does not match "sizes" even though
  // their first four bytes compare equal.
  return aLength == bLength && b != nullptr && strncasecmp(a, b, static_cast<size_t>(aLength)) == 0;
}

}  // namespace

CTrieParam::CTrieParam(int argc, const char* const* argv, const CTrieParamAlias* aliases,
                       bool ignoreCase) {
  Open(ignoreCase ? CompareNoCase : CompareBytes, nullptr, nullptr, FreeValue, nullptr, nullptr,
       nullptr);
  if (argv == nullptr) return;
  // Pairs start at argv[1], and the loop needs both members of a pair. With argc 4 (program, "-a",
  // "x", "-b") only "a" = "x" is read and the trailing "-b" is dropped.
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* name = argv[i] != nullptr ? argv[i] : "";
    if (name[0] == '/') {
      name += 1;
    } else if (name[0] == '-') {
      // Only one "-" or "--" is stripped: "--size" and "-size" both become "size", while "---x"
      // becomes "-x".
      name += name[1] == '-' ? 2 : 1;
    }
    const char* value = argv[i + 1] != nullptr ? argv[i + 1] : "";
    int32_t valueLength = TextLength(value);
    // A quoted value "ab" of length 4 becomes ab of length 2, and "" becomes an empty value. A
    // lone quote character is shorter than 2 and is kept.
    if (valueLength >= 2 && value[0] == '"' && value[valueLength - 1] == '"') {
      value += 1;
      valueLength -= 2;
    }
    const int32_t nameLength = TextLength(name);
    if (nameLength == 0) continue;
    AddOption(name, nameLength, value, valueLength);
    // The alias table is read up to its entry with nameLength 0; only the first matching entry is
    // used, and an entry with no alias adds nothing.
    for (const CTrieParamAlias* entry = aliases; entry != nullptr && entry->nameLength != 0; ++entry) {
      if (SameNameNoCase(name, nameLength, entry->name, entry->nameLength)) {
        if (entry->alias != nullptr && entry->aliasLength > 0) {
          AddOption(entry->alias, entry->aliasLength, value, valueLength);
        }
        break;
      }
    }
  }
}

CTrieParam::~CTrieParam() = default;

void CTrieParam::AddOption(const char* name, int32_t nameLength, const char* value,
                           int32_t valueLength) {
  char* copy = CopyText(value, valueLength);
  // The copy is always non-null, and FreeValue as the override frees the value that a repeated
  // option replaces.
  AddWord(name, nameLength, copy, nullptr, FreeValue);
}

const char* CTrieParam::Lookup(const char* name) {
  if (name == nullptr) return nullptr;
  void* value = FindWord(name, 0);
  if (value == nullptr || value == kTrieNoValue) return nullptr;
  const char* text = static_cast<const char*>(value);
  // An empty stored value is treated like an absent one, so GetInt and GetBool fall back to their
  // defaults for it.
  return text[0] != '\0' ? text : nullptr;
}

const char* CTrieParam::GetString(const char* name, const char* defaultValue) {
  RequireOpen();
  if (name == nullptr) return defaultValue;
  void* value = FindWord(name, 0);
  if (value == nullptr || value == kTrieNoValue) return defaultValue;
  // Unlike Lookup, an empty value is returned as an empty string rather than the default.
  return static_cast<const char*>(value);
}

int CTrieParam::GetInt(const char* name, int defaultValue) {
  RequireOpen();
  const char* text = Lookup(name);
  return text != nullptr ? ToInt(text) : defaultValue;
}

bool CTrieParam::GetBool(const char* name, bool defaultValue) {
  RequireOpen();
  const char* text = Lookup(name);
  if (text == nullptr) return defaultValue;
  // Only the first character is tested: "0" gives false and "1abc" gives true through ToInt, while
  // "No" and "FALSE" give false and "yes" gives true.
  if (std::isdigit(static_cast<unsigned char>(text[0]))) return ToInt(text) != 0;
  return strcasecmp(text, "no") != 0 && strcasecmp(text, "false") != 0;
}
