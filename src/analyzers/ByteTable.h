// Byte classes as 256-entry tables: one lookup per byte in the scanning loops. The tables
// are built at compile time (constexpr), so a lookup has no initialisation guard.
#pragma once

#include <array>

// The bytes `base` accepts, plus every byte of the zero-terminated `extra`.
template <typename Predicate>
constexpr std::array<bool, 256> MakeByteTable(Predicate base, const char* extra) {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = base(static_cast<unsigned char>(b));
  for (const char* p = extra; *p != '\0'; ++p) table[static_cast<unsigned char>(*p)] = true;
  return table;
}
