// Windows code pages for the message property store and the RTF de-encapsulation: code-page
// conversion (to UTF-16 through the message model's QrvCodePage where it knows the code
// page, otherwise and in the other direction through glibc iconv directly), the default ANSI code page of a locale identifier, and
// UTF-16/UTF-8 helpers. Nothing here allocates per character or logs; every function is
// reentrant (each call opens its own iconv descriptor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MessageCodePages {

// The iconv name of a Windows code page, or null when there is no converter for it.
const char* IconvName(int codePage);

// Converts bytes in a code page to UTF-16. strict: any byte sequence the code page does not
// define fails the whole conversion (like MB_ERR_INVALID_CHARS); otherwise such bytes become
// U+FFFD. False for an unknown code page (out emptied).
bool ToUtf16(int codePage, const char* bytes, size_t length, std::u16string* out,
             bool strict = false);
// Converts UTF-16 to a code page; characters the code page lacks become '?'.
bool FromUtf16(int codePage, const std::u16string& text, std::string* out);

// False for the code pages that the platform's conversion rejects together with the
// "precomposed" flag (UTF-7, UTF-8, GB18030, the ISO-2022 family, ISCII, symbol).
bool AcceptsPrecomposedFlag(int codePage);

// The default ANSI code page of a Windows locale identifier (LCID): 1252 for Western
// European languages, 1251 for Cyrillic ones, 932 for Japanese and so on; 0 for locales that
// have only Unicode (Hindi, Armenian, Georgian...); -1 for an identifier that names no locale.
int DefaultAnsiCodePage(int lcid);

// UTF-16 (unpaired surrogates become U+FFFD) to UTF-8, and UTF-8 (invalid bytes become
// U+FFFD) to UTF-16.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
// The units of little-endian UTF-16 bytes (a property stream), up to the first zero unit;
// an odd last byte is dropped.
std::u16string Utf16LeUntilZero(const std::string& bytes);
// Appends the UTF-8 form of a code point from 1 to 0x1FFFFF (1 to 4 bytes); other values
// append nothing. Returns the number of bytes written.
int AppendUtf8(uint32_t codePoint, std::string* out);

}  // namespace MessageCodePages
