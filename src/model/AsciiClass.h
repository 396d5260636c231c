// ASCII byte classes shared by every scanner of mail, HTML, URL and file text.
//
// Each function takes the byte as unsigned char, so a plain char of any sign can be passed
// and no byte indexes outside a table. Only ASCII counts: bytes 0x80-0xFF are never digits,
// letters or blanks here (a scanner that counts Latin-1 letters says so itself). Nothing
// depends on the C locale.
//
// Two blank sets are in use, and each caller keeps the one its format defines:
//   IsMailBlank  space, tab, CR, LF: the blanks of header fields, MIME parameters, the
//                address book and the word lists;
//   IsCBlank     those and vertical tab and form feed: the blanks of HTML, CSS and the
//                document tokenizer (the six of the C library's isspace).
#pragma once

#include <cstddef>

namespace ascii {

constexpr bool IsMailBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr bool IsCBlank(unsigned char c) { return IsMailBlank(c) || c == '\v' || c == '\f'; }

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

constexpr bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

constexpr bool IsAlpha(unsigned char c) { return IsUpper(c) || IsLower(c); }

constexpr bool IsAlnum(unsigned char c) { return IsAlpha(c) || IsDigit(c); }

constexpr bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Value of a hexadecimal digit, -1 for any other byte.
constexpr int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII case mapping; every other byte comes back as it is, in the type it came in.
constexpr char ToLower(char c) { return IsUpper(static_cast<unsigned char>(c)) ? static_cast<char>(c + 32) : c; }
constexpr unsigned char ToLower(unsigned char c) { return IsUpper(c) ? static_cast<unsigned char>(c + 32) : c; }

constexpr char ToUpper(char c) { return IsLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 32) : c; }
constexpr unsigned char ToUpper(unsigned char c) { return IsLower(c) ? static_cast<unsigned char>(c - 32) : c; }

// True when a[0, an) and b[0, bn) are equal ignoring ASCII case.
inline bool EqualNoCase(const char* a, size_t an, const char* b, size_t bn) {
  if (an != bn) return false;
  for (size_t i = 0; i < an; ++i)
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  return true;
}

}  // namespace ascii
