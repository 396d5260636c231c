// The small encoders from which thumbprint values are made, and byte/text codecs shared with
// the MIME encoder and the installation identity. All functions are pure: no state between
// calls, no locks, any thread. Failure is reported by the result and leaves the output
// untouched (QrvString outputs) or empty.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

struct QrvSha1;

constexpr int kThumbprintDigestLength = 27;  // base64 of a SHA-1 digest without its '='
constexpr int kBase64GroupsPerLine = 19;     // 76-character lines when line breaks are on
constexpr int kObscureMaxInput = 1020;       // the length of the exclusive-or key table

// ---- digests -------------------------------------------------------------------------------

// SHA-1 of the bytes as 27 base64 characters ("qZk+NkcGgWq6PiVxeFDCbJzQ2J0" for "abc").
// A null pointer or a length <= 0 is the empty input.
QrvString ThumbprintDigest(const char* bytes, int32_t length);
inline QrvString ThumbprintDigest(const QrvString& text) {
  return ThumbprintDigest(text.CStr(), text.Length());
}
// Finishes a context fed in pieces and gives the same 27 characters.
QrvString ThumbprintDigestFinal(QrvSha1& context);

// ---- base64 --------------------------------------------------------------------------------

// Characters Base64Encode writes for length bytes (line feeds included, no terminator).
int32_t Base64EncodedLength(int32_t length, bool noLineBreaks);
// Standard alphabet with '=' fill. Without noLineBreaks a "\n" follows every 19th complete
// group (also the last one); a final partial group is never followed by one. Writes into
// out (outSize bytes including the terminator) and returns the characters written, or -1
// (nothing written) when out is too small or the arguments are invalid.
int32_t Base64EncodeRaw(const void* bytes, int32_t length, bool noLineBreaks, char* out,
                        int32_t outSize);
// Same into a QrvString (replacing its contents). False, out unchanged, when memory for the
// result cannot be had or length is negative. Zero bytes give the empty text.
bool Base64Encode(const void* bytes, int32_t length, bool noLineBreaks, QrvString& out);

// ---- obscured values -----------------------------------------------------------------------

// Byte i of text combined by exclusive-or with byte i of the 1,020-byte key table, then
// Base64Encode on one line: 4 x ceil(n / 3) characters, '=' fill kept; empty gives empty.
// False, out unchanged, for a text longer than kObscureMaxInput bytes (there is no key byte
// for the rest) or when memory runs out.
bool ObscureValue(const QrvString& text, QrvString& out);

// ---- IPv4 dotted quads ---------------------------------------------------------------------

// 7 to 15 bytes of digits and exactly three '.', first and last bytes digits, no empty part,
// every part at most 255 (leading zeros allowed: "001.2.3.4" passes). Null gives false.
bool IsDottedQuad(const char* text);
// o1 << 24 | o2 << 16 | o3 << 8 | o4 for a dotted quad; false (value untouched) otherwise.
bool ParseDottedQuad(const char* text, uint32_t* value);
// The four bytes of a dotted quad, network order, base64: always 8 characters ending "==".
// "11.22.33.44" gives "CxYhLA==". False, out unchanged, when the text is not a dotted quad.
bool EncodeIpv4(const char* text, QrvString& out);

// ---- hexadecimal ---------------------------------------------------------------------------

// Two lower-case hex digits per byte, high digit first, then a zero byte. False (nothing
// written) when bytes or output is null, length <= 0, or outputSize < 2 x length + 1.
bool HexEncode(const uint8_t* bytes, int32_t length, char* output, int32_t outputSize);
// textLength / 2 bytes, each read from a pair of characters as a base-16 number up to the
// first character of the pair that is not a hex digit ("1g" gives 1, "g1" gives 0). False
// (nothing written) when text or output is null, textLength is <= 0 or odd, or
// outputSize < textLength / 2.
bool HexDecode(const char* text, uint8_t* output, int32_t textLength, int32_t outputSize);
