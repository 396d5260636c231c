/*
 * Tests StartupJournal, a key-value journal kept as one text file per day in a directory. Record
 * appends an escaped "key value" line after a time field to today's file, and Open reloads the
 * files within the window, with later entries replacing earlier ones for the same key. Escape and
 * Unescape make keys and values safe as space-separated fields, and loading skips lines that do
 * not parse.
 */
#include "support/StartupJournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempEnv.h"

namespace fs = std::filesystem;

TEST(StartupJournal, EscapesRoundTrip) {
  struct Case {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain", "plain"},
      {"a b", "a\\sb"},
      {"tab\there", "tab\\there"},
      {"two\nlines", "two\\nlines"},
      {"back\\slash", "back\\\\slash"},
      {"\\s", "\\\\s"},  // a backslash before an s stays two characters
      {"", ""},
  };
  // Space, tab, newline and backslash become \s, \t, \n and \\, and Unescape restores each case
  // exactly.
  for (const Case& c : cases) {
    EXPECT_EQ(StartupJournal::Escape(c.text), c.escaped);
    std::string back;
    EXPECT_TRUE(StartupJournal::Unescape(c.escaped, back));
    EXPECT_EQ(back, c.text);
  }
  std::string out;
  // Unescape fails on an unknown escape and on a trailing lone backslash.
  EXPECT_FALSE(StartupJournal::Unescape("bad\\q", out));
  EXPECT_FALSE(StartupJournal::Unescape("cut\\", out));
}

TEST(StartupJournal, RecordsAndReloadsEntries) {
  TempEnv env;
  StartupJournal journal;
  // Record fails before Open, and Open fails on a missing directory.
  EXPECT_FALSE(journal.Record("k", "v"));  // not open
  EXPECT_FALSE(journal.Open((env.Dir() / "missing").c_str()));
  ASSERT_TRUE(journal.Open(env.Dir().c_str()));
  EXPECT_EQ(journal.Count(), 0);
  ASSERT_TRUE(journal.Record("last url", "http://a b\tc\nd\\e"));
  ASSERT_TRUE(journal.Record("count", "1"));
  ASSERT_TRUE(journal.Record("count", "2"));
  // An empty key is refused.
  EXPECT_FALSE(journal.Record("", "x"));

  std::string file = TempEnv::Slurp(env.Dir() / StartupJournal::DayFileName(0));
  // Both key and value appear escaped, after a space that follows the time field, and the line
  // ends in LF.
  EXPECT_NE(file.find(" last\\surl http://a\\sb\\tc\\nd\\\\e\n"), std::string::npos) << file;

  StartupJournal reopened;
  ASSERT_TRUE(reopened.Open(env.Dir().c_str()));
  QrvString value;
  ASSERT_TRUE(reopened.Lookup("last url", value));
  EXPECT_STREQ(value.CStr(), "http://a b\tc\nd\\e");
  ASSERT_TRUE(reopened.Lookup("count", value));
  EXPECT_STREQ(value.CStr(), "2");
  EXPECT_EQ(reopened.Count(), 2);
  EXPECT_FALSE(reopened.Lookup("absent", value));
  EXPECT_TRUE(value.IsEmpty());
}

TEST(StartupJournal, LoadsTheLastThirtyOneDaysAndSkipsBadLines) {
  TempEnv env;
  TempEnv::Spit(env.Dir() / StartupJournal::DayFileName(31), "20000101000000 old 31\n");
  TempEnv::Spit(env.Dir() / StartupJournal::DayFileName(30),
                "20000101000000 oldest 30\n20000101000000 shared from-30\n");
  // In today's file, CR LF endings, an empty value and a missing final newline all load. A line
  // with no space, a third field, a bad escape or no time field is skipped.
  TempEnv::Spit(env.Dir() / StartupJournal::DayFileName(0),
                "20000101000000 shared from-today\r\n"
                "garbage\n"
                "20000101000000 extra field here\n"
                "20000101000000 escaped bad\\q\n"
                " noTime x\n"
                "20000101000000 empty\n"
                "20000101000000 last no-newline");
  StartupJournal journal;
  ASSERT_TRUE(journal.Open(env.Dir().c_str()));
  QrvString value;
  EXPECT_FALSE(journal.Lookup("old", value));
  ASSERT_TRUE(journal.Lookup("oldest", value));
  EXPECT_STREQ(value.CStr(), "30");
  ASSERT_TRUE(journal.Lookup("shared", value));
  EXPECT_STREQ(value.CStr(), "from-today");
  ASSERT_TRUE(journal.Lookup("empty", value));
  EXPECT_TRUE(value.IsEmpty());
  ASSERT_TRUE(journal.Lookup("last", value));
  EXPECT_STREQ(value.CStr(), "no-newline");
  EXPECT_FALSE(journal.Lookup("extra", value));
  EXPECT_FALSE(journal.Lookup("escaped", value));
  // Four keys: oldest, shared, empty and last.
  EXPECT_EQ(journal.Count(), 4);
}
