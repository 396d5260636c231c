// Language detection: a fast guess of the script of a UTF-16 text from the ranges of its
// characters, and the legacy Windows code page that suits a language. The capture uses it
// to pick a code page for the rich-text body of a message that declares none (or UTF-8).
// Both operations are stateless and reentrant.
#pragma once

#include <cstdint>
#include <string>

class QrvUtf16String;

// A set of languages, one bit each.
enum LanguageFlags : int32_t {
  English = 0x1,
  Japanese = 0x2,
  Korean = 0x4,
  ChineseTraditional = 0x8,
  ChineseSimplified = 0x10,
  German = 0x20,
  French = 0x40,
  Spanish = 0x80,
  Italian = 0x100,
  Portuguese = 0x200,
  Dutch = 0x400,
  Russian = 0x800,
  Swedish = 0x1000,
  Finnish = 0x2000,
  Hebrew = 0x4000,
  OtherLang = 0x8000,
  UnknownLang = 0x10000,
};

// The names of the set bits joined with ',' in bit order; "none" for an empty set.
std::string LanguageFlagsToString(int32_t flags);

// Characters frequent in one written form of Chinese and absent from the other.
bool IsSimplifiedMarker(uint16_t unit);
bool IsTraditionalMarker(uint16_t unit);

// Exactly one of Japanese, ChineseTraditional, ChineseSimplified, Russian, Hebrew or
// UnknownLang. Units below U+0041 are neutral; the share of CJK ideographs, kana, Cyrillic
// and Hebrew among the other units decides (0.35, 0.35, 0.2, 0.35, tested in that order).
LanguageFlags GuessLanguageFromText(const QrvUtf16String& text);
LanguageFlags GuessLanguageFromUnits(const uint16_t* units, int32_t count);

// The code page of the language's customary charset (first matching bit wins); windows-1252
// for anything else.
const char* CharsetNameForLanguage(int32_t flags);
int CharsetForLanguage(int32_t flags);
