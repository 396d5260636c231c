// CTrieParam: an option table built on the trie. Option names are the keys; option values
// are NUL-terminated heap strings released with FreeValue.
//
// Arguments from the second one on are read in pairs, name then value. A name loses one
// leading "/", "--" or "-"; a value of two or more characters enclosed in double quotes
// loses the quotes. A repeated option replaces the earlier value; a final name without a
// value, and an empty name, are ignored. When an alias table is given, the first entry
// whose name equals the option name (same length, ASCII case ignored) also receives a copy
// of the value under its alias.
#pragma once

#include <cstdint>

#include "thumbprints/CTrie.h"

// One alias: the option name and the name that also receives its value. A table ends with
// an entry whose nameLength is 0.
struct CTrieParamAlias {
  int32_t nameLength;
  const char* name;
  int32_t aliasLength;
  const char* alias;
};

class CTrieParam : public CTrie {
 public:
  // Opens the trie with CompareNoCase when ignoreCase is set, else CompareBytes, and
  // FreeValue, then reads the options. argv may be null when argc < 1; null entries are
  // skipped as empty names or values. Raises error_alloc_failed when a copy fails.
  CTrieParam(int argc, const char* const* argv, const CTrieParamAlias* aliases, bool ignoreCase);
  ~CTrieParam() override;

  // The option's value; the default when the option is absent or has no value.
  const char* GetString(const char* name, const char* defaultValue);
  // atoi of a present non-empty value, otherwise the default.
  int GetInt(const char* name, int defaultValue);
  // A present non-empty value: starting with a digit, atoi != 0; "no" or "false" (any
  // case) false; anything else true. Otherwise the default.
  bool GetBool(const char* name, bool defaultValue);

 private:
  void AddOption(const char* name, int32_t nameLength, const char* value, int32_t valueLength);
  // A present, non-empty value, or null.
  const char* Lookup(const char* name);
};
