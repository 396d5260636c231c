// Byte-range helpers shared by the MIME message code. Every function works on an explicit
// [bytes, bytes + length) range, so embedded zero bytes and unterminated buffers are safe,
// and never reads outside it.
#pragma once

#include <cstdint>

#include "model/AsciiClass.h"
#include "model/QrvString.h"

namespace mimetext {


// Position of needle (zero-terminated, not empty) in the range, or -1. from is clamped.
int32_t Find(const char* bytes, int32_t length, const char* needle, int32_t from = 0);
int32_t FindNoCase(const char* bytes, int32_t length, const char* needle, int32_t from = 0);
inline int32_t Find(const QrvString& s, const char* needle, int32_t from = 0) {
  return Find(s.CStr(), s.Length(), needle, from);
}
inline int32_t FindNoCase(const QrvString& s, const char* needle, int32_t from = 0) {
  return FindNoCase(s.CStr(), s.Length(), needle, from);
}
// True when the range starts with prefix, ignoring ASCII case.
bool StartsWithNoCase(const char* bytes, int32_t length, const char* prefix);
inline bool StartsWithNoCase(const QrvString& s, const char* prefix) {
  return StartsWithNoCase(s.CStr(), s.Length(), prefix);
}

// The value of parameter name in a header value (';'-separated parameters). False when the
// parameter is absent; an empty value gives true with an empty out.
bool GetHeaderParameter(const QrvString& value, const char* name, QrvString& out);

// The "charset=" text of a header value or body: after the first "charset=" (ignoring
// case) and one optional double quote, up to CR, LF, '"', '\'' or a blank (';' does not end
// it). Empty when absent.
void ExtractCharsetText(const char* bytes, int32_t length, QrvString& out);

// Quoted-printable decoding as the message reads bodies (see MimeText.cpp); replaces out.
void DecodeQuotedPrintable(const char* bytes, int32_t length, QrvString& out);

}  // namespace mimetext
