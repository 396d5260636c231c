// Byte encodings of mail and web texts (Utils collection): Base64, quoted-printable,
// form-style percent encoding and XML escaping.
//
// Every function is reentrant, never logs, and reports failure (a null argument, a negative
// length, memory exhausted) by returning false with the output empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/QrvString.h"

namespace Utils {

constexpr int32_t kBase64LineGroups = 19;  // groups of 4 characters per line: 76 characters

// Base64 with the standard alphabet and '=' fill. Unless noLineBreaks, a LF follows every
// 19th complete group (also the last complete one); the padded final group, if any, comes
// after it. *outBlock is a new zero-terminated block the caller frees with std::free;
// *outLength is its length without the terminator. Zero bytes give an empty block.
bool base64Encode(const char* bytes, int32_t length, char** outBlock, int32_t* outLength,
                  bool noLineBreaks = false);
// Base64 decoding: bytes outside the alphabet other than '=' are ignored; groups of four;
// a group with '=' third yields one byte and ends, '=' fourth yields two and ends; an
// incomplete final group yields nothing. *outBlock: new block of room 3 * (n / 4) + 1,
// zero-terminated, freed with std::free.
bool base64Decode(const char* text, int32_t length, char** outBlock, int32_t* outLength);
// The same filling a caller's string (cleared first).
bool base64Encode(const char* bytes, int32_t length, QrvString* out, bool noLineBreaks = false);
// text must not lie inside *out: the string is cleared and filled in place.
bool base64Decode(const char* text, int32_t length, QrvString* out);

// Quoted-printable encoding into out (cleared first): tab, CR, LF, blank and 0x21-0x7E
// except '=', '@' and '`' are copied, the rest written =XX; soft breaks "=\r\n" keep lines
// near 76 characters (see TransferEncodings.cpp for the exact rule).
bool quotedPrintableEncode(const char* bytes, int32_t length, QrvString* out);

// Form-style percent encoding of a zero-terminated text: blank -> '+'; the reserved bytes
// & ? < > + " / \ % $ , : ; = @ # [ ] ^ { } ~ | ( ) ` and bytes < 0x20 or > 0x7F -> %XX;
// the rest copied. Appends to *out, which is created (new QrvString, the caller deletes it)
// when null. Returns the string written, or null for a null text.
QrvString* urlEncode(const char* text, QrvString* out);

// XML escaping of a zero-terminated text into out (cleared first): " & ' < > become
// &quot; &amp; &apos; &lt; &gt;.
bool xmlEscape(const char* text, QrvString* out);
// The one XML escaping of the system, for plumbing in std::string: appends text to out with
// " & ' < > written &quot; &amp; &apos; &lt; &gt;; every other byte is copied.
void AppendXmlEscaped(std::string& out, std::string_view text);
// Length of text once escaped as above.
size_t XmlEscapedLength(std::string_view text);
// Replaces, from the first '&' on, "&amp;", "&lt;", "&gt;", "&apos;", "&quot;" in that order
// (each over the whole rest), then "&#x5C;" by '\' if an '&' remains. So "&amp;lt;" gives
// "<" (kept: stored files rely on this order). out is cleared first.
bool xmlUnescape(const char* text, QrvString* out);
// Byte-array form: "&amp;", "&lt;", "&gt;", "&apos;", "&#39;", "&quot;" in that order.
bool xmlUnescape(const char* bytes, int32_t length, QrvString* out);

}  // namespace Utils
