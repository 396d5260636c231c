// UTF-8 sequence functions (Utils collection). They check the form of one sequence only:
// overlong forms and surrogate code points are not rejected (lenient, like the rest of the
// charset code). Every function is bounded by the text it is given.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

namespace Utils {

// Length of a sequence from its lead byte: < 0x80: 1; 0xC0-0xDF: 2; 0xE0-0xEF: 3;
// 0xF0-0xF7: 4; otherwise 0 (invalid: a continuation byte or 0xF8-0xFF).
int Utf8SequenceLength(unsigned char lead);
// Decodes the sequence at pos of text into *codePoint (may be null). Returns its length,
// or 0 when pos is outside the text, the lead byte is invalid, the sequence runs past the
// end or a continuation byte is not 0x80-0xBF.
int DecodeUtf8Sequence(const QrvString& text, int32_t pos, uint32_t* codePoint);
// Same on a byte range [bytes, bytes + length).
int DecodeUtf8Sequence(const char* bytes, int32_t length, int32_t pos, uint32_t* codePoint);
// Encoded length of a code point: 1-127: 1; to 0x7FF: 2; to 0xFFFF: 3; to 0x1FFFFF: 4;
// otherwise (0 included) 0.
int Utf8EncodedLength(uint32_t codePoint);
// Writes the encoding of codePoint into out (room for 4 bytes, not terminated); returns the
// number of bytes written, 0 when the code point is invalid (nothing written).
int EncodeUtf8(uint32_t codePoint, char* out);

}  // namespace Utils
