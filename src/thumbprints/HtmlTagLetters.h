// Letter sets of the renderer's tag texts: one bit for each of 'a' to 'z', '-', ':' and
// ' ', and one bit that every other byte shares. The renderer keeps the set of the tag
// text it builds; a word with a letter the text lacks cannot occur in it, so the search
// for it is skipped. Lower-case letters only: tag texts are normalised.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr auto kHtmlLetterMasks = [] {
  std::array<uint32_t, 256> masks{};
  for (int b = 0; b < 256; ++b) masks[b] = 1u << 31;
  for (int b = 'a'; b <= 'z'; ++b) masks[b] = 1u << (b - 'a');
  masks['-'] = 1u << 26;
  masks[':'] = 1u << 27;
  masks[' '] = 1u << 28;
  return masks;
}();

constexpr uint32_t HtmlLetterSet(std::string_view text) {
  uint32_t letters = 0;
  for (const char c : text) letters |= kHtmlLetterMasks[static_cast<unsigned char>(c)];
  return letters;
}
