// Character references of the HTML renderer: what "&name;" and "&#number;" put into the
// rendered text.
#pragma once

#include <cstdint>

constexpr int kMaxEntityName = 7;  // bytes of a reference name; the 8th byte ends it

// The text of one reference (the name without '&' and its terminator, at most
// kMaxEntityName bytes) written into out, which has room for at least 8 bytes.
// Returns the number of bytes written (0 for a reference that renders as nothing).
//  - "#number" (decimal, or hex after "#x"): 153 "(tm)", 160 nothing, other values up to
//    255 that single byte (0 becomes a space), a few typographic marks their ASCII
//    look-alikes, other values up to 0x1FFFFF their UTF-8 form, anything else a space.
//  - names: lt gt quot amp nbsp copy reg, then the Latin-1 names as two UTF-8 bytes; any
//    other name renders as nothing.
int32_t DecodeHtmlEntity(const char* name, int32_t length, char* out);
