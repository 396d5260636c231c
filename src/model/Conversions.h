// Charset conversions of the Utils collection: bytes in any named charset to UTF-8 and
// UTF-16, and between UTF-8, UTF-16 and ISO-8859-1; hexwords (a text form of UTF-16 used in
// data files).
//
// Contract shared by every function here:
//  - The result is a success flag. Nothing is logged. When the caller passes an error
//    string (optional, may be null) it is cleared on entry and receives the failure text.
//  - On failure the output is empty, except ConvertUtf8QrvStringToUtf16, which falls back to
//    reading the bytes as ISO-8859-1 and still reports success (with an error text).
//  - Outputs are cleared on entry; they belong to the caller.
//  - Hostile input: outputs are bounded by fixed work areas (named constants below); longer
//    texts are cut, never overflowed.
//  - All functions are reentrant.
#pragma once

#include <cstdint>

#include "model/QrvString.h"
#include "model/QrvUtf16String.h"

namespace Utils {

// Work areas of the charset conversion: texts beyond them are cut.
constexpr int32_t kCharsetMaxUtf16Units = 300000;   // UTF-16 units from the code-page step
constexpr int32_t kCharsetMaxUtf8Bytes = 2000000;   // UTF-8 bytes of the result
constexpr int32_t kCharsetMaxPassThrough = 300000;  // bytes kept of UTF-8 / us-ascii input
// Work areas of the UTF-8 <-> UTF-16 conversions.
constexpr int32_t kUtf8ToUtf16MaxUnits = 2000000;   // UTF-16 units (also the Latin-1 fallback)
constexpr int32_t kUtf16ToUtf8MaxBytes = 4000000;   // UTF-8 bytes

// Converts length bytes in charset (any registered name or alias, any case) to UTF-8.
//  - null charset, bytes or out, or length <= 0: false, no error text;
//  - "us-ascii" and any name containing "utf" and "8": the first 300,000 bytes with zero
//    bytes removed (not validated);
//  - "iso-8859-1" / "iso_8859-1": each byte as its UTF-8 form;
//  - otherwise the code page of charsetToCodePage (ISO-8859-1's when the name is unknown),
//    "iso-2022-jp" through code page 50220; errors "ERROR: MultiByteToWideChar failed to
//    convert charset: …" and "ERROR: ConvertUTF16toUTF8 failed …" with a dump of the input.
bool ConvertBufInCharsetToUtf8(const char* charset, const char* bytes, int32_t length,
                               QrvString* out, QrvString* error = nullptr);
// The UTF-8 conversion above followed by ConvertUtf8QrvStringToUtf16. A null out gives
// "ERROR: Utils::ConvertBufInCharsetToUtf16, bad NULL retStr arg".
bool ConvertBufInCharsetToUtf16(const char* charset, const char* bytes, int32_t length,
                                QrvUtf16String* out, QrvString* error = nullptr);

// UTF-8 to UTF-16 (lenient: unpaired surrogates pass). At most 2,000,000 units. When the
// text is not valid UTF-8 every byte (at most 2,000,000) becomes one unit of the same value,
// the error is "ERROR Utils::ConvertUtf8QrvStringToUtf16, ConvertUTF8toUTF16 failed on
// invalid sequence" and the result is still true. Null src or out: false with
// "ERROR Utils::ConvertUtf8QrvStringToUtf16, NULL src arg".
bool ConvertUtf8QrvStringToUtf16(const QrvString* src, QrvUtf16String* out,
                                 QrvString* error = nullptr);
// UTF-16 to UTF-8 (lenient), at most 4,000,000 bytes. Errors "ERROR
// Utils::ConvertUtf16QrvStringToUtf8, ConvertUTF16toUTF8 failed", "…, could not malloc tmp",
// "…, NULL src arg" (null src or out).
bool ConvertUtf16QrvStringToUtf8(const QrvUtf16String* src, QrvString* out,
                                 QrvString* error = nullptr);
// UTF-8 to ISO-8859-1 with QrvString::AppendUtf8AsLatin1. Errors "ERROR
// Utils::ConvertUtf8QrvStringToIso8859_1, invalid NULL src arg" / "… invalid NULL dst arg".
bool ConvertUtf8QrvStringToIso8859_1(const QrvString* src, QrvString* dst,
                                     QrvString* error = nullptr);
// Each UTF-16 unit below 256 becomes that byte, every other unit a blank. Errors "ERROR
// Utils::ConvertUtf16QrvStringToIso8859_1, invalid NULL src arg" / "… invalid NULL dst arg".
bool ConvertUtf16QrvStringToIso8859_1(const QrvUtf16String* src, QrvString* dst,
                                      QrvString* error = nullptr);

// Hexwords. "0041_00e9": groups of four hex digits separated by '_' (at least 4 bytes; the
// 5th byte '_' when longer). "_0041_00e9": every group preceded by '_' (at least 5 bytes,
// first byte '_'). Groups are read with "%x"; an incomplete trailing group ends the
// conversion successfully; anything else after a group fails with "ERROR: bad str at: "
// and the rest. Null arguments: "ERROR Utils::ConvertHexword…ToUtf16, NULL src arg".
bool ConvertHexwordQrvStringToUtf16(const QrvString* hexword, QrvUtf16String* out,
                                    QrvString* error = nullptr);
bool ConvertHexwordCharStringToUtf16(const char* hexword, QrvUtf16String* out,
                                     QrvString* error = nullptr);
// Writes each unit as four lower-case hex digits separated by '_' (0041_00e9) into out
// (cleared first). False for a null argument.
bool convertUtf16ToHexword(const QrvUtf16String* in, QrvString* out);

}  // namespace Utils
