// Byte classes of the HTML renderer, as tables: what a byte becomes in a tag text, which
// bytes text and element-name runs stop at, and the letter sets of tag texts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/AsciiClass.h"

namespace html {

// A blank is a byte up to 0x7F for which isspace holds in the C locale. In a tag text
// blanks become spaces, ASCII capitals lower case.
inline constexpr auto kNormalised = [] {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    table[b] = ascii::IsCBlank(c) ? ' ' : ascii::ToLower(c);
  }
  return table;
}();

inline unsigned char Normalise(unsigned char c) { return kNormalised[c]; }

// Text bytes that need no rule of their own: neither blanks nor markup ('&', '<').
inline constexpr auto kPlainTextBytes = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    table[b] = !ascii::IsCBlank(c) && c != '&' && c != '<';
  }
  return table;
}();

inline bool IsPlainTextByte(unsigned char c) { return kPlainTextBytes[c]; }

// A blank that the text rules emit as it is after a plain byte (line breaks have rules).
inline bool IsInlineBlank(unsigned char c) { return ascii::IsCBlank(c) && c != '\r' && c != '\n'; }

// Bytes that end an element name: blanks and '>'.
inline constexpr auto kElementNameEnds = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = ascii::IsCBlank(static_cast<unsigned char>(b)) || b == '>';
  return table;
}();

inline bool EndsElementName(unsigned char c) { return kElementNameEnds[c]; }

// Letter sets of tag texts: one bit for each of 'a' to 'z', '-', ':' and ' ', and one bit
// that every other byte shares. The renderer keeps the set of the tag text it builds; a
// word with a letter the text lacks cannot occur in it, so the search for it is skipped.
// Lower-case letters only: tag texts are normalised.
inline constexpr auto kLetterMasks = [] {
  std::array<uint32_t, 256> masks{};
  for (int b = 0; b < 256; ++b) masks[b] = 1u << 31;
  for (int b = 'a'; b <= 'z'; ++b) masks[b] = 1u << (b - 'a');
  masks['-'] = 1u << 26;
  masks[':'] = 1u << 27;
  masks[' '] = 1u << 28;
  return masks;
}();

constexpr uint32_t LetterSet(std::string_view text) {
  uint32_t letters = 0;
  for (const char c : text) letters |= kLetterMasks[static_cast<unsigned char>(c)];
  return letters;
}

}  // namespace html
