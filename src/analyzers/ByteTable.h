// Byte classes as 256-entry tables: one lookup per byte in the scanning loops.
#pragma once

#include <array>

// The bytes `base` accepts, plus every byte of the zero-terminated `extra`.
template <typename Predicate>
std::array<bool, 256> MakeByteTable(Predicate base, const char* extra) {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = base(static_cast<unsigned char>(b));
  for (const char* p = extra; *p != '\0'; ++p) table[static_cast<unsigned char>(*p)] = true;
  return table;
}
