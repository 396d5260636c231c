// Language detection by character ranges; see LanguageDetection.h.
#include "analyzers/LanguageDetection.h"

#include <algorithm>
#include <iterator>

#include "model/QrvUtf16String.h"

namespace {

// Each share is taken over the non-neutral units only, and the tests run in a fixed order, so a
// text that passes the ideograph threshold is Chinese even when its kana share also passes.
constexpr double kCjkThreshold = 0.35;       // ideographs: Chinese (tested first)
constexpr double kKanaThreshold = 0.35;      // hiragana and katakana: Japanese
constexpr double kCyrillicThreshold = 0.2;   // Cyrillic letters: Russian
constexpr double kHebrewThreshold = 0.35;    // Hebrew block

// Units below this count as neutral and leave the denominator: in "12 ab" only 'a' and 'b' are
// weighed.
constexpr uint16_t kFirstExamined = 0x41;    // controls, digits and most punctuation are neutral

// Sorted, for binary search.
constexpr uint16_t kSimplifiedMarkers[] = {
    0x4E2A, 0x4E3A, 0x4E48, 0x4E8E, 0x4EEC, 0x4F1A, 0x53D1, 0x540E, 0x56FD, 0x5B66,
    0x5BF9, 0x65F6, 0x6765, 0x6CA1, 0x8BF4, 0x8FC7, 0x8FD9, 0x91CC, 0x95EE};
// Both marker tables must stay in ascending order, or the binary searches below miss entries.
constexpr uint16_t kTraditionalMarkers[] = {
    0x4F86, 0x500B, 0x5011, 0x554F, 0x570B, 0x5B78, 0x5C0D, 0x5F8C, 0x65BC, 0x6642,
    0x6703, 0x6C92, 0x70BA, 0x767C, 0x88E1, 0x8AAA, 0x9019, 0x904E, 0x9EBC};

// Index i names bit i, so this order must follow the bit values of LanguageFlags, from English
// (0x1) to UnknownLang (0x10000).
constexpr const char* kFlagNames[] = {
    "English", "Japanese", "Korean", "ChineseTraditional", "ChineseSimplified", "German",
    "French", "Spanish", "Italian", "Portuguese", "Dutch", "Russian", "Swedish", "Finnish",
    "Hebrew", "OtherLang", "UnknownLang"};

}  // namespace

std::string LanguageFlagsToString(int32_t flags) {
  std::string out;
  for (size_t bit = 0; bit < std::size(kFlagNames); ++bit) {
    if (!(flags & (1 << bit))) continue;
    if (!out.empty()) out += ',';
    out += kFlagNames[bit];
  }
  return out.empty() ? "none" : out;
}

bool IsSimplifiedMarker(uint16_t unit) {
  return std::binary_search(std::begin(kSimplifiedMarkers), std::end(kSimplifiedMarkers), unit);
}

bool IsTraditionalMarker(uint16_t unit) {
  return std::binary_search(std::begin(kTraditionalMarkers), std::end(kTraditionalMarkers), unit);
}

LanguageFlags GuessLanguageFromUnits(const uint16_t* units, int32_t count) {
  if (!units || count <= 0) return UnknownLang;
  int32_t neutral = 0, cjk = 0, simplified = 0, traditional = 0, kana = 0, cyrillic = 0, hebrew = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint16_t u = units[i];
    if (u < kFirstExamined) {
      ++neutral;
      continue;
    }
    // The ranges are disjoint, so each unit adds to at most one script count; the markers are
    // looked up only for ideographs.
    if (u >= 0x4E00 && u <= 0x9F9F) {
      ++cjk;
      if (IsSimplifiedMarker(u)) ++simplified;
      if (IsTraditionalMarker(u)) ++traditional;
    }
    if (u >= 0x3041 && u <= 0x30FF) ++kana;
    if (u >= 0x0410 && u <= 0x044F) ++cyrillic;
    if (u >= 0x0590 && u <= 0x05FF) ++hebrew;
  }
  // Example: 10 units, 4 neutral and 3 ideographs give 3/6 = 0.5, at least 0.35, so the result is
  // Chinese.
  int32_t total = count - neutral;
  if (total <= 0) return UnknownLang;
  double t = total;
  // A tie between marker counts, including none of either, gives ChineseSimplified.
  if (cjk / t >= kCjkThreshold) return traditional > simplified ? ChineseTraditional : ChineseSimplified;
  if (kana / t >= kKanaThreshold) return Japanese;
  if (cyrillic / t >= kCyrillicThreshold) return Russian;
  if (hebrew / t >= kHebrewThreshold) return Hebrew;
  // Latin text lands here too: English is never returned.
  return UnknownLang;
}

LanguageFlags GuessLanguageFromText(const QrvUtf16String& text) {
  return GuessLanguageFromUnits(text.Buffer(), text.CharCount());
}

const char* CharsetNameForLanguage(int32_t flags) {
  // A set with several bits gets the first match in this order, so Japanese plus Russian gives
  // windows-31j.
  if (flags & Japanese) return "windows-31j";
  if (flags & Korean) return "ks_c_5601-1987";
  if (flags & ChineseTraditional) return "cp950";
  if (flags & ChineseSimplified) return "windows-936";
  if (flags & Russian) return "koi8-r";
  if (flags & Hebrew) return "windows-1255";
  return "windows-1252";
}
