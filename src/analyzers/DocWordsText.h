// Byte classes and word measuring of the document tokenizer (shared by its source files).
#pragma once

#include <cstdint>

#include "model/AsciiClass.h"

namespace docwords {

// Letters include the bytes 192-255; bytes 128-191 are neither letters nor digits.
constexpr bool IsLetter(unsigned char c) { return ascii::IsAlpha(c) || c >= 192; }
constexpr bool IsAlnum(unsigned char c) { return IsLetter(c) || ascii::IsDigit(c); }

// Length of the sub-word (or the one-byte separator) at text[0, length). URL rules: '&',
// '.', '/' and '?' separate. Word rules: letters and digits, and some punctuation between
// them. Never 0 for a non-empty text.
int32_t WordLength(const char* text, int32_t length, bool urlRules, bool* separator, bool* dollar);

// Length of a spaced-out word (letters or digits separated by one repeated separator, such
// as "V i a g r a" or "V-i-a-g-r-a") starting at text, or 0 when there is none.
int32_t SpacedWordLength(const char* text, int32_t length);

}  // namespace docwords
