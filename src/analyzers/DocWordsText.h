// Byte classes and word measuring of the document tokenizer (shared by its source files).
#pragma once

#include <cstdint>

namespace docwords {

// Letters include the bytes 192-255; bytes 128-191 are neither letters nor digits.
inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsAlnum(unsigned char c) { return IsLetter(c) || IsDigit(c); }
inline bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Length of the sub-word (or the one-byte separator) at text[0, length). URL rules: '&',
// '.', '/' and '?' separate. Word rules: letters and digits, and some punctuation between
// them. Never 0 for a non-empty text.
int32_t WordLength(const char* text, int32_t length, bool urlRules, bool* separator, bool* dollar);

// Length of a spaced-out word (letters or digits separated by one repeated separator, such
// as "V i a g r a" or "V-i-a-g-r-a") starting at text, or 0 when there is none.
int32_t SpacedWordLength(const char* text, int32_t length);

}  // namespace docwords
