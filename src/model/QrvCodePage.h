// Conversion of bytes in a Windows code page to UTF-16: the platform's MultiByteToWideChar
// in the Windows build (windows/QrvCodePage.cpp), glibc iconv corrected to the platform's
// tables elsewhere (posix/). The alias table names, for each code page it knows, the iconv
// encoding that decodes it; a code page without an entry cannot be converted on either.
#pragma once

#include <cstdint>

namespace QrvCodePage {

// The iconv name of a code page, or null when there is none (the code page is then not
// converted by either build).
const char* IconvName(int codePage);

// The 256 UTF-16 units of the bytes of a single-byte code page, as the platform's converter
// maps them (U+FFFD where neither defines the byte), or null for any other code page.
const uint16_t* SingleByteTable(int codePage);

// Converts length bytes to UTF-16 units (host byte order) written to out[0..maxUnits): the
// text is cut when the area is full. Bytes that are not valid in the code page
// become U+FFFD, one per bad byte (as the platform does without flags), and conversion goes
// on. Returns the number of units written; 0 when the code page has no converter, the
// input is empty or nothing could be converted.
int32_t ToUtf16(int codePage, const char* bytes, int32_t length, uint16_t* out,
                int32_t maxUnits);

}  // namespace QrvCodePage
