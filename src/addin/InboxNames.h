// The localized names of the Inbox, kept escaped in the source and decoded before use, and
// the comparison of a folder's name with them in the system's code page.
#pragma once

#include <string>
#include <string_view>

// Decodes the escaped form: characters other than '=' are copied; "=XX" (upper-case hex)
// gives a number a: a <= 0x7E is that byte; 0xC0-0xDF, 0xE0-0xEF, 0xF0-0xF7, 0xF8-0xFB,
// 0xFC-0xFD take 1 to 5 more "=XX" escapes and give one byte, (last + 64 * the one before
// - 128) modulo 256; any other a gives nothing and only the '=' is consumed. A form cut by
// the end of the text (or by a character that is not an escape) ends the decoding there.
std::string DecodeEscapedName(std::string_view text);

// The system code page: 932 when the locale ($LC_ALL, $LC_CTYPE, $LANG) is Japanese, else
// 1252.
int SystemCodePage();

// True when a folder name (UTF-8) converted to codePage equals one of the localized Inbox
// names, ignoring case (double-byte characters of code page 932 compare exactly).
bool IsInboxName(const std::string& folderNameUtf8, int codePage);
