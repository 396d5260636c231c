// De-encapsulation of HTML from the RTF body of a mail item. Mail clients keep an HTML
// body inside RTF: the markup sits in {\*\htmltag N ...} groups, the text between them is
// ordinary RTF text, and RTF-only material is bracketed by \htmlrtf ... \htmlrtf0. The
// conversion is a single-pass byte scanner over a fixed set of control words, not an RTF
// parser: everything it does not recognise is copied.
//
// Hostile input: every prefix test and every skip is bounded by the given length (a skip
// that would pass the end stops at the end); the text need not be zero-terminated inside
// that length. Output is written in place and never overtakes the read position.
#pragma once

#include <cstdint>

// True when the first "\from" of text[0, length) begins "\fromhtml"; false when it is
// anything else (\fromtext) or when there is none (or text is null).
bool isHtmlRtf(const char* text, int32_t length);

// Rewrites the RTF in buffer[0, *length) in place into its HTML, zero-terminated; buffer
// must have room for *length + 1 bytes. On return *length is the number of HTML bytes plus
// one (the terminator). codePage is the code page of \'hh escapes until a \lang inside a
// \htmlrtf group names another; 0 drops those escapes. Null arguments or a negative length
// do nothing.
void rtfToHtml(char* buffer, int32_t* length, int codePage);
