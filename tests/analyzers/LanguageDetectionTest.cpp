// Language detection by character ranges.
#include <gtest/gtest.h>

#include <string>

#include "analyzers/LanguageDetection.h"
#include "model/QrvUtf16String.h"

namespace {

// Passes the string's char16_t units as uint16_t code units, together with their count.
LanguageFlags Guess(const std::u16string& text) {
  return GuessLanguageFromUnits(reinterpret_cast<const uint16_t*>(text.data()),
                                static_cast<int32_t>(text.size()));
}

std::u16string Repeat(char16_t unit, int n) { return std::u16string(n, unit); }

// The percentages are shares of non-neutral units. Kana at 7 of 20 (35%) gives Japanese, while 17
// of 50 (34%) does not. Cyrillic at 2 of 10 (20%) wins over Hebrew at 40%, but 19 of 100 does not.
// Three traditional markers against two simplified ones give Traditional, and an equal count of
// two each gives Simplified. Eight ideographs with ten kana give Simplified.
TEST(LanguageDetection, Thresholds) {
  struct Case {
    const char* name;
    std::u16string text;
    LanguageFlags expected;
  } cases[] = {
      {"empty", u"", UnknownLang},
      {"only neutral", u"12 34, 56!", UnknownLang},
      {"latin", u"Hello world", UnknownLang},
      // 10 ideographs (3 traditional, 2 simplified markers) and 5 Latin letters.
      {"traditional", u"\u570B\u5B78\u6642\u56FD\u4E2A\u4E00\u4E8C\u4E09\u56DB\u4E94abcde", ChineseTraditional},
      {"markers equal", u"\u570B\u5B78\u56FD\u4E2A\u4E00\u4E8C\u4E09\u56DB\u4E94\u516Dabcde", ChineseSimplified},
      {"kana 35%", Repeat(u'\u3042', 7) + Repeat(u'a', 13), Japanese},
      {"kana 34%", Repeat(u'\u3042', 17) + Repeat(u'a', 33), UnknownLang},
      {"kanji before kana", Repeat(u'\u65E5', 8) + Repeat(u'\u3042', 10), ChineseSimplified},
      {"cyrillic 20% before hebrew 40%", Repeat(u'\u0434', 2) + Repeat(u'\u05D0', 4) + Repeat(u'a', 4), Russian},
      {"cyrillic 19%", Repeat(u'\u0434', 19) + Repeat(u'a', 81), UnknownLang},
      {"hebrew", u"\u05E9\u05DC\u05D5\u05DD 1", Hebrew},
      {"neutral units do not count", u"\u05E9\u05DC\u05D5\u05DD ...!!! 12345 (((", Hebrew},
  };
  for (const auto& c : cases) EXPECT_EQ(Guess(c.text), c.expected) << c.name;
  // A null buffer with a nonzero length gives UnknownLang instead of being read.
  EXPECT_EQ(GuessLanguageFromUnits(nullptr, 3), UnknownLang);
}

TEST(LanguageDetection, Markers) {
  EXPECT_TRUE(IsSimplifiedMarker(0x4E2A));
  EXPECT_TRUE(IsSimplifiedMarker(0x95EE));
  EXPECT_FALSE(IsSimplifiedMarker(0x4F86));
  EXPECT_TRUE(IsTraditionalMarker(0x9EBC));
  EXPECT_FALSE(IsTraditionalMarker(0x4E2A));
}

// Names are joined with commas, and zero prints "none". Japanese together with Russian picks the
// Japanese charset.
TEST(LanguageDetection, FlagNamesAndCharsets) {
  EXPECT_EQ(LanguageFlagsToString(0), "none");
  EXPECT_EQ(LanguageFlagsToString(English | Russian | UnknownLang), "English,Russian,UnknownLang");
  EXPECT_STREQ(CharsetNameForLanguage(Japanese | Russian), "windows-31j");
  EXPECT_STREQ(CharsetNameForLanguage(Korean), "ks_c_5601-1987");
  EXPECT_STREQ(CharsetNameForLanguage(ChineseTraditional), "cp950");
  EXPECT_STREQ(CharsetNameForLanguage(ChineseSimplified), "windows-936");
  EXPECT_STREQ(CharsetNameForLanguage(Russian), "koi8-r");
  EXPECT_STREQ(CharsetNameForLanguage(Hebrew), "windows-1255");
  EXPECT_STREQ(CharsetNameForLanguage(UnknownLang), "windows-1252");
}

// The code pages pair with the charset names above, for example Russian with 20866 for koi8-r.
TEST(LanguageDetection, CodePagesAndUtf16Strings) {
  EXPECT_EQ(CharsetForLanguage(UnknownLang), 1252);
  EXPECT_EQ(CharsetForLanguage(Japanese), 932);
  EXPECT_EQ(CharsetForLanguage(ChineseTraditional), 950);
  EXPECT_EQ(CharsetForLanguage(ChineseSimplified), 936);
  EXPECT_EQ(CharsetForLanguage(Russian), 20866);
  EXPECT_EQ(CharsetForLanguage(Hebrew), 1255);
  QrvUtf16String text;
  // Six Cyrillic units and one Latin letter, so Cyrillic is well above its 20% share.
  const uint16_t units[] = {0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, 'x'};
  text.Assign(units, 7);
  EXPECT_EQ(GuessLanguageFromText(text), Russian);
  EXPECT_EQ(GuessLanguageFromText(QrvUtf16String()), UnknownLang);
}

}  // namespace
