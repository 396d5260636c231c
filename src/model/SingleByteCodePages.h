// The single-byte code pages of the converter table: each byte is one character, converted
// through a table of 256 units; every other code page converts as a stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QrvCodePage {

inline constexpr int kSingleByteCodePages[] = {
    37,    437,   500,   708,   737,   775,   850,   852,   855,   857,   858,   860,
    861,   862,   863,   864,   865,   866,   869,   870,   874,   875,   1026,  1047,
    1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  10000, 10007, 10029,
    10079, 20127, 20273, 20277, 20278, 20280, 20284, 20285, 20290, 20297, 20420, 20423,
    20424, 20866, 20871, 20880, 20905, 21866, 28591, 28592, 28593, 28594, 28595, 28596,
    28597, 28598, 28599, 28603, 28605, 38598,
};
inline constexpr size_t kSingleByteCount =
    sizeof kSingleByteCodePages / sizeof kSingleByteCodePages[0];

// The index of a code page in kSingleByteCodePages, or -1.
inline int SingleByteIndex(int codePage) {
  for (size_t i = 0; i < kSingleByteCount; ++i)
    if (kSingleByteCodePages[i] == codePage) return static_cast<int>(i);
  return -1;
}

// Fills the 256 units of a single-byte code page as the platform's converter has them: from
// the converter itself on Windows, from iconv corrected to the platform's tables on POSIX.
// False when there is no converter for it. (SingleByteTable keeps each table once built.)
bool BuildSingleByteTable(int codePage, std::array<uint16_t, 256>* table);

}  // namespace QrvCodePage
