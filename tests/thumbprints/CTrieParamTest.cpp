// CTrieParam: option pairs, quotes, aliases and the typed getters.
#include "thumbprints/CTrieParam.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(CTrieParamTest, ReadsOptionPairs) {
  // Names may start with -, / or --, and surrounding quotes are removed from values. "--verbose"
  // is last and has no value, so it is not stored, leaving two entries.
  const char* argv[] = {"program", "-mode", "\"fast\"", "/level", "3", "--verbose"};
  CTrieParam params(6, argv, nullptr, true);
  EXPECT_STREQ(params.GetString("mode", "none"), "fast");
  EXPECT_STREQ(params.GetString("level", nullptr), "3");
  EXPECT_STREQ(params.GetString("verbose", "absent"), "absent");
  EXPECT_EQ(params.FindWord("verbose", 0), nullptr);
  EXPECT_EQ(params.GetInt("level", 0), 3);
  // Any value other than a no, false or zero spelling reads as true, so "3" gives true.
  EXPECT_TRUE(params.GetBool("level", false));
  EXPECT_STREQ(params.GetString("MODE", nullptr), "fast");  // ignore case
  EXPECT_EQ(params.WordCount(), 2);
}

TEST(CTrieParamTest, NamesValuesAndRepeats) {
  // Read in pairs after the program name. "--" and "-" give empty names, and their values are
  // dropped. "plain" appears twice. That leaves plain, q, e and Case.
  const char* argv[] = {"p", "plain", "x", "--", "lost", "-", "lost", "q", "\"", "e", "\"\"", "plain", "y",
                        "Case", "1"};
  CTrieParam params(15, argv, nullptr, false);
  EXPECT_STREQ(params.GetString("plain", nullptr), "y");  // a repeated option replaces
  EXPECT_STREQ(params.GetString("q", nullptr), "\"");     // one quote is kept
  EXPECT_STREQ(params.GetString("e", "default"), "");     // an empty value is a value
  EXPECT_EQ(params.GetInt("e", 7), 7);                    // ... but not a number
  EXPECT_EQ(params.GetString("case", nullptr), nullptr);  // exact case
  EXPECT_STREQ(params.GetString("Case", nullptr), "1");
  EXPECT_EQ(params.WordCount(), 4);  // empty names are ignored

  CTrieParam none(0, nullptr, nullptr, true);
  EXPECT_EQ(none.WordCount(), 0);
  EXPECT_EQ(none.GetInt("x", -5), -5);
}

TEST(CTrieParamTest, AliasesReceiveACopy) {
  // The list ends with an all-null entry. Alias names match without case even though this instance
  // compares names exactly, so "-V" meets the "v" entry first and "/log" meets "LOG".
  const CTrieParamAlias aliases[] = {{1, "v", 7, "verbose"}, {1, "V", 5, "other"}, {3, "LOG", 7, "logfile"},
                                     {0, nullptr, 0, nullptr}};
  const char* argv[] = {"p", "-V", "yes", "/log", "\"a b\"", "-logfile", "c"};
  CTrieParam params(7, argv, aliases, false);
  EXPECT_STREQ(params.GetString("V", nullptr), "yes");
  EXPECT_STREQ(params.GetString("verbose", nullptr), "yes");  // first matching entry only
  EXPECT_EQ(params.GetString("other", nullptr), nullptr);
  EXPECT_STREQ(params.GetString("log", nullptr), "a b");
  EXPECT_STREQ(params.GetString("logfile", nullptr), "c");  // given later: replaces the alias copy
}

TEST(CTrieParamTest, GetBoolAndGetInt) {
  struct Case {
    const char* value;
    bool expectedBool;
    int expectedInt;
  } cases[] = {
      {"No", false, 0},  {"nO", false, 0},   {"FALSE", false, 0}, {"false", false, 0},
      {"0", false, 0},   {"00", false, 0},   {"12", true, 12},    {"1abc", true, 1},
      {"yes", true, 0},  {"nope", true, 0},  {"-1", true, -1},    {"99999999999", true, INT_MAX},
  };
  // GetBool gives false only for no, false or all-zero spellings in any case. GetInt reads leading
  // digits, stops at the first non-digit ("1abc" gives 1), clamps overflow to INT_MAX, and gives 0
  // for text like "yes". An empty value still falls back to the default.
  for (const Case& c : cases) {
    const char* argv[] = {"p", "opt", c.value};
    CTrieParam params(3, argv, nullptr, true);
    EXPECT_EQ(params.GetBool("opt", !c.expectedBool), c.expectedBool) << c.value;
    EXPECT_EQ(params.GetInt("opt", 99), c.expectedInt) << c.value;
    EXPECT_TRUE(params.GetBool("missing", true));
    EXPECT_FALSE(params.GetBool("missing", false));
  }
}
