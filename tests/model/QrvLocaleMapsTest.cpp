#include "model/QrvLocaleMaps.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <string>

#include "model/QrvCodePage.h"

namespace {

TEST(QrvLocaleMaps, TellingRowsOfTheAliasTable) {
  struct Case { const char* name; int codePage; int family; } cases[] = {
      {"ASMO-708", 708, 1256},      {"ASMO_449", 0, 1256},        {"ISO-8859-6", 28596, 1256},
      {"Big5", 950, 950},           {"GB2312", 936, 936},         {"GB18030", 0, 936},
      {"EUC-CN", 51936, 936},       {"ISO-2022-CN", 50227, 936},  {"EUC-JP", 51932, 932},
      {"ISO-2022-JP", 50220, 932},  {"ISO-2022-JP-2", 50221, 932}, {"Shift_JIS", 932, 932},
      {"EUC-KR", 51949, 949},       {"ISO-2022-KR", 50225, 949},  {"KOI8-U", 21866, 1251},
      {"UTF-16BE", 1201, 1200},     {"UTF-16LE", 0, 1200},        {"UTF-32", 0, 1200},
      {"UTF-7", 65000, 1200},       {"UTF-8", 65001, 1200},       {"latin1-2-5", 0, 1252},
  };
  const QrvLocaleMaps& maps = QrvLocaleMaps::Instance();
  for (const auto& c : cases) {
    const QrvCharsetRow* row = maps.FindAlias(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->codePage, c.codePage) << c.name;
    EXPECT_EQ(row->family, c.family) << c.name;
  }
}

TEST(QrvLocaleMaps, CharsetToCodePage) {
  EXPECT_EQ(charsetToCodePage("GB18030"), 936);  // code page 0: the family is used
  EXPECT_EQ(charsetToCodePage("gb18030"), 936);  // names are compared ignoring case
  EXPECT_EQ(charsetToCodePage("shift_jis"), 932);
  EXPECT_EQ(charsetToCodePage("latin10"), 1250);
  EXPECT_EQ(charsetToCodePage("x-not-a-charset"), 0);
  EXPECT_EQ(charsetToCodePage(""), 0);
  EXPECT_EQ(charsetToCodePage(nullptr), 0);
  std::string longName(300, 'a');
  EXPECT_EQ(charsetToCodePage(longName.c_str()), 0);
}

TEST(QrvLocaleMaps, CodePageToCharset) {
  EXPECT_STREQ(codePageToCharset(1252), "windows-1252");
  EXPECT_STREQ(codePageToCharset(65001), "utf-8");
  EXPECT_STREQ(codePageToCharset(949), "ks_c_5601-1987");
  EXPECT_STREQ(codePageToCharset(437), "windows-1252");
  EXPECT_STREQ(codePageToCharset(0), "windows-1252");
}

TEST(QrvLocaleMaps, TablesAreConsistent) {
  int32_t n = 0;
  const QrvCharsetRow* cpRows = QrvLocaleMaps::CodePageRows(&n);
  ASSERT_EQ(n, 20);
  for (int32_t i = 0; i < n; ++i) {
    // Every preferred name maps back to its own code page and can be converted.
    EXPECT_EQ(charsetToCodePage(cpRows[i].name), cpRows[i].codePage) << cpRows[i].name;
    EXPECT_NE(QrvCodePage::IconvName(cpRows[i].codePage), nullptr) << cpRows[i].name;
  }
  const QrvCharsetRow* rows = QrvLocaleMaps::AliasRows(&n);
  EXPECT_GT(n, 700);
  int zero = 0;
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_NE(rows[i].name, nullptr);
    // A non-zero code page always has a converter; every family has one too.
    if (rows[i].codePage != 0)
      EXPECT_NE(QrvCodePage::IconvName(rows[i].codePage), nullptr) << rows[i].name;
    else
      ++zero;
    EXPECT_NE(QrvCodePage::IconvName(rows[i].family), nullptr) << rows[i].name;
    // The first row of a name wins: later duplicates must not exist to be shadowed.
    EXPECT_EQ(QrvLocaleMaps::Instance().FindAlias(rows[i].name), &rows[i]) << rows[i].name;
  }
  EXPECT_GT(zero, n / 2);
}

}  // namespace

// A thread keeps its converters between calls: a stateful decoder left shifted by a text cut
// at the output limit must not carry that shift into the next text, and the same text
// converts alike every time.
TEST(QrvCodePage, ReusedConvertersStartFresh) {
  constexpr int kIso2022Jp = 50220;
  const std::string shifted = "\x1B$B$3$s\x1B(B";  // two kana between the shifts
  uint16_t out[16] = {};
  ASSERT_EQ(QrvCodePage::ToUtf16(kIso2022Jp, shifted.data(), static_cast<int32_t>(shifted.size()), out, 16), 2);
  EXPECT_EQ(out[0], 0x3053);
  EXPECT_EQ(out[1], 0x3093);
  const std::string open = "\x1B$B$3$s";  // shifted in, never shifted back, cut after one unit
  EXPECT_EQ(QrvCodePage::ToUtf16(kIso2022Jp, open.data(), static_cast<int32_t>(open.size()), out, 1), 1);
  ASSERT_EQ(QrvCodePage::ToUtf16(kIso2022Jp, "$3", 2, out, 16), 2);  // ASCII again
  EXPECT_EQ(out[0], '$');
  EXPECT_EQ(out[1], '3');
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(QrvCodePage::ToUtf16(1252, "A\x80", 2, out, 16), 2);
    EXPECT_EQ(out[1], 0x20AC);
  }
  // A byte-order mark rules its own text only: UTF-16 without one is little-endian.
  constexpr int kUtf16 = 1200;
  const struct { std::string bytes; uint16_t first; } texts[] = {
      {std::string("A\0", 2), 0x0041},
      {std::string("\xFE\xFF\0B", 4), 0x0042},
      {std::string("C\0", 2), 0x0043},
      {std::string("\xFF\xFE" "D\0", 4), 0x0044},
      {std::string("E\0", 2), 0x0045},
  };
  for (const auto& t : texts) {
    ASSERT_EQ(QrvCodePage::ToUtf16(kUtf16, t.bytes.data(), static_cast<int32_t>(t.bytes.size()), out, 16), 1);
    EXPECT_EQ(out[0], t.first);
  }
}
