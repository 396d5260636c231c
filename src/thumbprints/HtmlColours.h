// Colours of the HTML renderer: the named-colour table, the attribute and style colour
// parsers and the closeness test that decides when text is drawn in (nearly) the colour of
// its background.
//
// Colours are 32-bit 0xRRGGBB values. Every parser takes a byte range that need not be
// zero-terminated, reads only inside it and reports failure by its result (the output is
// then untouched). The tables are constant; any thread.
#pragma once

#include <cstdint>

constexpr uint32_t kDefaultForeground = 0x000000;  // black text ...
constexpr uint32_t kDefaultBackground = 0xFFFFFF;  // ... on white, when nothing says otherwise

// The 139 colour keywords (lightgrey with its e, no alice blue), compared without regard
// to ASCII case. False when text[0, length) is not one of them.
bool LookupNamedColour(const char* text, int32_t length, uint32_t* colour);

// An attribute colour value: "rgb(r,g,b)", "#rgb", "#rrggbb" (further bytes ignored) or a
// colour name. Bytes that are not hex digits count as 0 once the name lookup of the whole
// text has failed. False only when a short text is no colour name.
bool ParseColourValue(const char* text, int32_t length, uint32_t* colour);

// The colour a style or attribute keyword at position keyword of text[0, length) sets:
// a '#' form of exactly 3 or 6 hex digits, an rgb() form, or the name of letters that
// follows the keyword, whichever comes first. False when none of them parses.
bool ScanStyleColour(const char* text, int32_t length, int32_t keyword, uint32_t* colour);

// The "rgb(" form starting at text[0]: three numbers (a number followed by '%' is a
// percentage of 255) with separators of up to 14 bytes of '%', blanks and ','. Each
// component is clamped to 0-255. False when fewer than three numbers are found.
bool ParseRgbColour(const char* text, int32_t length, uint32_t* colour);

// True when the two colours are close enough for text of one to vanish on the other
// (weighted red/green/blue distance below 2,500).
bool ColoursClose(uint32_t c1, uint32_t c2);
