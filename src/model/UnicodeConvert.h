// UTF-8 <-> UTF-16 conversions in the manner of the Unicode consortium's reference
// converters, lenient mode: unpaired surrogates are passed through rather than rejected;
// a malformed UTF-8 sequence or a truncated sequence is an error.
//
// Both functions are bounded by the sizes they are given: they never read past the input
// nor write past the output; when the output is full they stop with kTargetExhausted and
// report how much was consumed and written.
#pragma once

#include <cstdint>

namespace QrvUnicode {

enum Result { kOk = 0, kSourceExhausted, kTargetExhausted, kSourceIllegal };

// UTF-16 units [src, src + srcCount) to UTF-8 bytes in [dst, dst + dstSize).
// *consumed / *written receive the units read and bytes written (pointers may be null).
Result Utf16ToUtf8(const uint16_t* src, int32_t srcCount, char* dst, int32_t dstSize,
                   int32_t* consumed, int32_t* written);
// UTF-8 bytes to UTF-16 units. Sequences are checked in the reference converter's way:
// continuation bytes 0x80-0xBF, no overlong forms, nothing above U+10FFFF, leads
// 0xF8-0xFF illegal; a sequence running past the end is kSourceExhausted.
Result Utf8ToUtf16(const char* src, int32_t srcCount, uint16_t* dst, int32_t dstCount,
                   int32_t* consumed, int32_t* written);

}  // namespace QrvUnicode
