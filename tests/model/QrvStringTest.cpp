/*
 * Checks the byte string's storage rules: short texts live inside the object, and growth adds a
 * slack picked from the capacity before the append. It also checks the string's neutral answers to
 * null, negative and out-of-range arguments. Other tests cover searching, editing, splitting,
 * number parsing, trailing path slashes, the two byte conversions between Latin-1 and UTF-8, and
 * the string vector's sort modes. Failed allocations are forced with QrvFailNextAllocations, and a
 * test must set it back to 0 before it ends.
 */
#include "model/QrvString.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/QrvAlloc.h"
#include "model/QrvVector.h"

namespace {

// Copies Length() bytes rather than stopping at the first zero, so embedded zero bytes take part
// in comparisons.
std::string Bytes(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

TEST(QrvStringGrowth, DefaultIsEmptyWithSmallBuffer) {
  QrvString s;
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Capacity(), 15);
  EXPECT_STREQ(s.CStr(), "");
  QrvString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull.CStr(), "");
}

TEST(QrvStringGrowth, AssignThenAppendCharFollowsTheSlackTable) {
  QrvString s;
  std::string thousand(1000, 'x');
  ASSERT_TRUE(s.Assign(thousand.c_str()));
  EXPECT_EQ(s.Capacity(), 1012);
  int32_t capacity = s.Capacity();
  std::vector<std::pair<int32_t, int32_t>> reallocations;  // length before append, new capacity
  while (s.Length() < 1300) {
    int32_t before = s.Length();
    ASSERT_TRUE(s.AppendChar('y'));
    if (s.Capacity() != capacity) {
      reallocations.emplace_back(before, s.Capacity());
      capacity = s.Capacity();
    }
  }
  // Assigning 1,000 bytes gives capacity 1,012, which is room for 1,011 bytes plus the terminator.
  // The append at 1,011 grows to 1,012 + 1 + 256 = 1,269, since the old capacity is under 1,024.
  // The append at 1,268 grows to 1,269 + 1 + 1,024 = 2,294.
  ASSERT_EQ(reallocations.size(), 2u);
  EXPECT_EQ(reallocations[0], std::make_pair(1011, 1269));
  EXPECT_EQ(reallocations[1], std::make_pair(1268, 2294));
}

TEST(QrvStringGrowth, AppendSlackRisesWithCapacity) {
  struct Case { int32_t start; int32_t appended; int32_t capacity; };
  // capacity after assigning `start` bytes and then appending `appended` more.
  const Case cases[] = {
      {3, 30, 34 + 256},                    // 26 < 1,024: +256
      {2000, 20, 2021 + 1024},              // 2,012 < 10,240: +1,024
      {20000, 20, 20021 + 102400},          // < 409,600: +102,400
      {500000, 20, 500021 + 1048576},       // < 10,485,760: +1,048,576
      {10485760, 20, 10485781 + 10485760},  // beyond: +10,485,760
  };
  for (const Case& c : cases) {
    QrvString s;
    ASSERT_TRUE(s.Assign(std::string(c.start, 'a').c_str()));
    ASSERT_TRUE(s.Append(std::string(c.appended, 'b').c_str()));
    EXPECT_EQ(s.Capacity(), c.capacity) << c.start;
    EXPECT_EQ(s.Length(), c.start + c.appended);
  }
}

// QrvFailNextAllocations(1) makes the next allocation fail. The append then leaves the string
// empty with capacity 0, but CStr stays valid, and "hello" is not kept.
TEST(QrvStringGrowth, FailedAllocationEmptiesTheString) {
  QrvString s("hello");
  QrvFailNextAllocations(1);
  EXPECT_FALSE(s.Append(std::string(100, 'z').c_str()));
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  ASSERT_NE(s.CStr(), nullptr);
  EXPECT_STREQ(s.CStr(), "");
  // Still usable: reading operations are neutral and the next append allocates again.
  EXPECT_EQ(s.Find('a'), -1);
  EXPECT_EQ(s.CharAt(0), 0);
  s.Trim();
  s.ToLower();
  EXPECT_TRUE(s.Append("again"));
  EXPECT_STREQ(s.CStr(), "again");

  QrvFailNextAllocations(1);
  // A text longer than the room inside the object.
  QrvString failed(std::string(200, 'x').c_str());
  EXPECT_STREQ(failed.CStr(), "");
  // Resets the failure count so later tests allocate normally.
  QrvFailNextAllocations(0);
}

TEST(QrvStringGrowth, AppendingItselfSurvivesReallocation) {
  QrvString s("abcdefghijklmn");  // capacity 26: appending itself must reallocate
  ASSERT_TRUE(s.Append(s));
  // Appends the string's own last two bytes, "mn", read from offsets 26 and 27 of the 28-byte
  // text.
  ASSERT_TRUE(s.Append(s.CStr() + 26, 2));
  EXPECT_STREQ(s.CStr(), "abcdefghijklmnabcdefghijklmnmn");
  // Inserts the string's own tail from offset 20, "ghijklmnmn", after its first byte. The source
  // lies inside the string being edited.
  ASSERT_TRUE(s.Insert(1, s.CStr() + 20));
  EXPECT_EQ(Bytes(s), "aghijklmnmnbcdefghijklmnabcdefghijklmnmn");
}

// Short texts are kept inside the object: moving, copying and growing out of that room keep
// the text and the capacity figures of a heap buffer.
TEST(QrvStringGrowth, ShortTextsMoveCopyAndGrowOutOfTheObject) {
  QrvString a("short");
  EXPECT_EQ(a.Capacity(), 26);
  QrvString b(std::move(a));
  EXPECT_STREQ(b.CStr(), "short");
  EXPECT_EQ(b.Capacity(), 26);
  EXPECT_EQ(a.Length(), 0);  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_STREQ(a.CStr(), "");
  QrvString c;
  c = std::move(b);
  EXPECT_STREQ(c.CStr(), "short");
  // The copy owns its storage: growing d leaves c as it was.
  QrvString d(c);
  ASSERT_TRUE(d.Append(" and now long enough for a heap block"));
  EXPECT_STREQ(d.CStr(), "short and now long enough for a heap block");
  EXPECT_EQ(d.Capacity(), 42 + 1 + 256);  // appended past 26: length + 1 + slack 256
  EXPECT_STREQ(c.CStr(), "short");
  std::vector<QrvString> many(100, QrvString("x"));
  many.emplace_back("y");  // the vector moves every element
  EXPECT_STREQ(many[42].CStr(), "x");
  EXPECT_STREQ(many.back().CStr(), "y");
}

// Null or negative-length appends fail. CharAt outside 0..length-1 gives 0, and SetCharAt there is
// ignored. EqualsNoCase needs equal lengths. Assign(nullptr) succeeds and empties the string.
TEST(QrvStringAccess, NullAndOutOfRangeArgumentsAreNeutral) {
  QrvString s("abc");
  EXPECT_FALSE(s.Append(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(s.Append(nullptr, 3));
  EXPECT_FALSE(s.Append("x", -1));
  EXPECT_EQ(s.CharAt(-1), 0);
  EXPECT_EQ(s.CharAt(3), 0);
  s.SetCharAt(3, 'z');
  s.SetCharAt(1, 'B');
  EXPECT_STREQ(s.CStr(), "aBc");
  EXPECT_FALSE(s.Equals(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(s.EqualsNoCase(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(s.EqualsNoCase("ABC"));
  EXPECT_FALSE(s.EqualsNoCase("ABCD"));
  EXPECT_FALSE(s.EqualsNoCase("AB"));
  EXPECT_FALSE(s.EqualsNoCase(""));
  EXPECT_FALSE(QrvString("ab\0c", 4).EqualsNoCase("AB"));  // the zero byte is no end
  EXPECT_TRUE(QrvString().EqualsNoCase(""));
  EXPECT_TRUE(s.Assign(nullptr));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(QrvStringAccess, EmbeddedZeroBytes) {
  QrvString s("a\0b", 3);
  EXPECT_EQ(s.Length(), 3);
  EXPECT_TRUE(s.Equals(QrvString("a\0b", 3)));
  EXPECT_FALSE(s.Equals("a"));     // lengths differ
  EXPECT_EQ(s.Find('b'), -1);      // strchr stops at the zero byte
  EXPECT_EQ(s.Find('\0'), 1);
  EXPECT_EQ(s.FindLast('\0'), -1);
  EXPECT_TRUE(s == QrvString("a"));  // strcmp order sees "a"
}

// AssignInt replaces the contents and AppendInt adds to them, so "-42", "7" and the 64-bit value
// run together.
TEST(QrvStringAccess, AppendAndAssignNumbers) {
  QrvString s;
  s.AssignInt(-42);
  s.AppendInt(7);
  s.AppendInt(static_cast<int64_t>(-9000000000LL));
  EXPECT_STREQ(s.CStr(), "-427-9000000000");
  // The extremes and zero, as "%d" and PRId64 print them.
  for (int64_t v : {int64_t{0}, int64_t{9}, int64_t{10}, int64_t{-1}, int64_t{INT32_MAX},
                    int64_t{INT32_MIN}, INT64_MAX, INT64_MIN}) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%" PRId64, v);
    QrvString wide;
    wide.AppendInt(v);
    EXPECT_STREQ(wide.CStr(), expected);
    // The int overloads are only tried on values that fit in 32 bits. Every form is compared with
    // snprintf's output, including zero and both extremes.
    if (v < INT32_MIN || v > INT32_MAX) continue;
    QrvString narrow("x");
    narrow.AssignInt(static_cast<int>(v));
    EXPECT_STREQ(narrow.CStr(), expected);
    narrow.AppendInt(static_cast<int>(v));
    EXPECT_EQ(std::string(narrow.CStr()), std::string(expected) + expected);
  }
}

// An empty or null prefix matches at any offset, even past the end. A non-empty prefix never
// matches at or past the end or at a negative offset. EndsWith counts null as a match.
TEST(QrvStringCompare, PrefixSuffixAndOrder) {
  QrvString s("Hello World");
  EXPECT_TRUE(s.StartsWithAt(6, "World"));
  EXPECT_FALSE(s.StartsWithAt(6, "Worlds"));
  EXPECT_TRUE(s.StartsWithAt(99, nullptr));
  EXPECT_TRUE(s.StartsWithAt(99, ""));
  EXPECT_FALSE(s.StartsWithAt(11, "x"));
  EXPECT_FALSE(s.StartsWithAt(-1, "H"));
  EXPECT_TRUE(s.StartsWithNoCaseAt(0, "hELLO"));
  EXPECT_FALSE(s.StartsWithNoCaseAt(6, "worldwide"));
  EXPECT_TRUE(s.StartsWithChar('H'));
  EXPECT_FALSE(QrvString().StartsWithChar(0));
  EXPECT_TRUE(s.EndsWith("World"));
  EXPECT_TRUE(s.EndsWith(nullptr));
  EXPECT_FALSE(s.EndsWith("xHello World"));
  EXPECT_TRUE(QrvString("abc") < QrvString("abd"));
  EXPECT_TRUE(QrvString("b") > QrvString("abc"));
  EXPECT_TRUE(QrvString("x") != QrvString("y"));
}

// Searches starting at or past the length, or at a negative index, give -1. FindNoCase is the
// exception: it treats -7 as 0 and finds "two" at 4. An empty or null needle is never found.
TEST(QrvStringSearch, FindForms) {
  QrvString s("one two one Two");
  EXPECT_EQ(s.Find('o'), 0);
  EXPECT_EQ(s.Find('o', 1), 6);
  EXPECT_EQ(s.Find('o', 15), -1);
  EXPECT_EQ(s.Find('o', -1), -1);
  EXPECT_EQ(s.Find("one", 1), 8);
  EXPECT_EQ(s.Find(""), -1);
  EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(QrvString().Find("a"), -1);
  EXPECT_EQ(s.FindNoCase("TWO", 5), 12);
  EXPECT_EQ(s.FindNoCase("two", -7), 4);
  EXPECT_EQ(s.FindNoCase("twox"), -1);
  EXPECT_EQ(s.FindLast('o'), 14);
  EXPECT_EQ(s.FindLast('z'), -1);
  // FindLastBefore clamps an index past the end, so it finds the last 'o' at 14. With -1 it finds
  // nothing.
  EXPECT_EQ(s.FindLastBefore('o', 9), 8);
  EXPECT_EQ(s.FindLastBefore('o', 100), 14);
  EXPECT_EQ(s.FindLastBefore('o', -1), -1);
  EXPECT_EQ(s.FindAnyOf("wT", 0), 5);
  EXPECT_EQ(s.FindAnyOf("xyz", 0), -1);
  EXPECT_EQ(s.FindAnyOf("o", 15), -1);
}

// Insert accepts an index equal to the length, which appends, but not one beyond it, and not an
// empty text. Erase clamps its count to the end, and fails at the length or with a count of 0.
TEST(QrvStringEdit, InsertEraseReplace) {
  QrvString s;
  EXPECT_TRUE(s.Insert(0, "mid"));
  EXPECT_TRUE(s.Insert(0, "<"));
  EXPECT_TRUE(s.Insert(4, ">"));
  EXPECT_FALSE(s.Insert(6, "x"));
  EXPECT_FALSE(s.Insert(0, ""));
  EXPECT_STREQ(s.CStr(), "<mid>");
  EXPECT_TRUE(s.Erase(1, 100));
  EXPECT_STREQ(s.CStr(), "<");
  EXPECT_FALSE(s.Erase(1, 1));
  EXPECT_FALSE(s.Erase(0, 0));
  s.Assign("abcdef");
  // Replace(1, 2, ...) swaps the two bytes "bc" for "XYZ". A null replacement just deletes.
  EXPECT_TRUE(s.Replace(1, 2, "XYZ"));
  EXPECT_STREQ(s.CStr(), "aXYZdef");
  EXPECT_TRUE(s.Replace(0, 1, nullptr));
  EXPECT_STREQ(s.CStr(), "XYZdef");
  int32_t at = 0;
  // The case-insensitive search finds "Zd" at 2 and reports that index through the last argument.
  // A failed search writes -1 there.
  EXPECT_TRUE(s.ReplaceFirstNoCase(0, "zd", "-", &at));
  EXPECT_EQ(at, 2);
  EXPECT_STREQ(s.CStr(), "XY-ef");
  EXPECT_FALSE(s.ReplaceFirst(0, "q", "r", &at));
  EXPECT_EQ(at, -1);
  EXPECT_TRUE(s.ReplaceFirst(0, "-", "", &at));
  EXPECT_STREQ(s.CStr(), "XYef");
}

// ReplaceAll resumes after each inserted replacement, so "aaaa" with "aa" to "aaa" makes exactly
// two replacements. Matches don't overlap, which is why "aaa" gives "ba". It returns false when
// nothing changes, including for out-of-range starts and an empty search text.
TEST(QrvStringEdit, ReplaceAll) {
  struct Case { const char* text; int32_t from; const char* search; const char* repl;
                bool replaced; const char* result; };
  const Case cases[] = {
      {"aaaa", 0, "aa", "aaa", true, "aaaaaa"},  // growing: exactly two replacements
      {"abab", 0, "a", "aa", true, "aabaab"},
      {"a.b.c", 0, ".", "", true, "abc"},
      {"x--y--z", 2, "--", "+", true, "x--y+z"},
      {"aaa", 0, "aa", "b", true, "ba"},
      {"abc", 0, "zz", "y", false, "abc"},
      {"abc", 3, "a", "b", false, "abc"},
      {"abc", -1, "a", "b", false, "abc"},
      {"abc", 0, "", "b", false, "abc"},
      {"", 0, "a", "b", false, ""},
  };
  for (const Case& c : cases) {
    QrvString s(c.text);
    EXPECT_EQ(s.ReplaceAll(c.from, c.search, c.repl), c.replaced) << c.text << " " << c.search;
    EXPECT_STREQ(s.CStr(), c.result) << c.text << " " << c.search;
  }
  QrvString s("abc");
  EXPECT_FALSE(s.ReplaceAll(0, nullptr, "x"));
  EXPECT_FALSE(s.ReplaceAll(0, "a", nullptr));
}

// A negative start is moved to 0 with the count unchanged, and a count past the end stops there. A
// start equal to the length gives an empty string, not null.
TEST(QrvStringPieces, SubstringRules) {
  QrvString s("hello world");
  std::unique_ptr<QrvString> piece(s.Substring(-3, 5));
  EXPECT_STREQ(piece->CStr(), "hello");
  piece.reset(s.Substring(6, 100));
  EXPECT_STREQ(piece->CStr(), "world");
  piece.reset(s.Substring(11, 1));
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(piece->IsEmpty());
  // The form that writes into an existing string empties it and returns false for a count of 0. It
  // may take the source string itself as the target.
  QrvString out("old");
  EXPECT_FALSE(s.Substring(out, 2, 0));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(s.Substring(out, 4, 3));
  EXPECT_STREQ(out.CStr(), "o w");
  EXPECT_TRUE(s.Substring(s, 6, 5));  // into itself
  EXPECT_STREQ(s.CStr(), "world");
}

// Every byte in the range must be a digit, so the count of 5 that reaches 'x' fails. A start past
// the end also gives -1.
TEST(QrvStringPieces, SubstringToInt) {
  QrvString s("ab1234x99999999999");
  EXPECT_EQ(s.SubstringToInt(2, 4), 1234);
  EXPECT_EQ(s.SubstringToInt(2, 5), -1);
  EXPECT_EQ(s.SubstringToInt(7, 100), -1);  // too large for 32 bits
  EXPECT_EQ(s.SubstringToInt(7, 3), 999);
  EXPECT_EQ(s.SubstringToInt(50, 1), -1);
}

// Split clears the output first, so "stale" never shows. Empty items at the start or between
// delimiters are kept, but not one after the last delimiter, so ";" gives one empty item. Trimming
// strips blanks around every item.
TEST(QrvStringPieces, Split) {
  struct Case { const char* source; char delimiter; bool trim; std::vector<std::string> items; };
  const Case cases[] = {
      {"a,,b,", ',', false, {"a", "", "b"}},
      {",a", ',', false, {"", "a"}},
      {"", ',', false, {}},
      {"  whole  ", ',', true, {"whole"}},
      {"  whole  ", ',', false, {"  whole  "}},
      {" a , b ,c", ',', true, {"a", "b", "c"}},
      {"x;", ';', false, {"x"}},
      {";", ';', false, {""}},
  };
  for (const Case& c : cases) {
    QrvStringVector out;
    out.PushCopy("stale");
    QrvString::Split(c.source, c.delimiter, c.trim, out);
    std::vector<std::string> got;
    for (int32_t i = 0; i < out.Count(); ++i) got.push_back(out.At(i)->CStr());
    EXPECT_EQ(got, c.items) << '"' << c.source << '"';
  }
  QrvStringVector out;
  QrvString::Split(static_cast<const char*>(nullptr), ',', false, out);
  EXPECT_EQ(out.Count(), 0);
}

// Trim removes spaces, tabs, CR and LF at both ends. StripQuotes removes one leading and one
// trailing quote of either kind, each on its own, so a lone quote leaves nothing.
TEST(QrvStringCase, LowerUpperTrimQuotes) {
  QrvString s(" \t\"Mixed Case\"\r\n");
  s.Trim();
  EXPECT_STREQ(s.CStr(), "\"Mixed Case\"");
  s.StripQuotes();
  EXPECT_STREQ(s.CStr(), "Mixed Case");
  EXPECT_STREQ(s.ToLowerCopy().CStr(), "mixed case");
  s.ToUpper();
  EXPECT_STREQ(s.CStr(), "MIXED CASE");
  QrvString lone("'");
  lone.StripQuotes();
  EXPECT_STREQ(lone.CStr(), "");
  QrvString mixedQuotes("\"it'");
  mixedQuotes.StripQuotes();
  EXPECT_STREQ(mixedQuotes.CStr(), "it");
  QrvString blanks(" \t \r\n");
  blanks.Trim();
  EXPECT_TRUE(blanks.IsEmpty());
}

// IsDigits is false on an empty text. DigitRunLength counts digits from the index and gives 0 on a
// non-digit or past the end. ToInt accepts one sign, and falls back to its argument on a lone
// sign, a trailing blank, hex or overflow.
TEST(QrvStringNumbers, DigitsAndToInt) {
  EXPECT_TRUE(QrvString("0123").IsDigits());
  EXPECT_FALSE(QrvString("").IsDigits());
  EXPECT_FALSE(QrvString("12a").IsDigits());
  EXPECT_EQ(QrvString("ab123c").DigitRunLength(2), 3);
  EXPECT_EQ(QrvString("ab123c").DigitRunLength(0), 0);
  EXPECT_EQ(QrvString("ab123c").DigitRunLength(9), 0);
  EXPECT_EQ(QrvString("a,b,,c").CountChar(','), 3);
  struct Case { const char* text; int value; };
  const Case cases[] = {{"42", 42}, {"+7", 7}, {"-13", -13}, {"", -1}, {"-", -1},
                        {"1 ", -1}, {"0x10", -1}, {"99999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(QrvString(c.text).ToInt(-1), c.value) << c.text;
}

// A single trailing slash or backslash is kept, a run of two or more becomes one '/', and a text
// with none, even an empty one, gets '/'. Removal strips the whole trailing run of either kind.
TEST(QrvStringPaths, EnsureAndRemoveTrailingSlashes) {
  struct Case { const char* in; const char* ensured; const char* removed; };
  const Case cases[] = {
      {"", "/", ""},
      {"C:\\dir\\", "C:\\dir\\", "C:\\dir"},
      {"a/", "a/", "a"},
      {"C:\\dir", "C:\\dir/", "C:\\dir"},
      {"x\\/", "x/", "x"},
      {"/srv//", "/srv/", "/srv"},
      {"//", "/", ""},
  };
  for (const Case& c : cases) {
    QrvString s(c.in);
    s.EnsureTrailingSlash();
    EXPECT_STREQ(s.CStr(), c.ensured) << c.in;
    QrvString r(c.in);
    r.RemoveTrailingSlashes();
    EXPECT_STREQ(r.CStr(), c.removed) << c.in;
  }
}

// Each byte from 0x80 up becomes a two-byte sequence, e.g. 0xE9 becomes C3 A9 and 0xFF becomes C3
// BF. Zero bytes are dropped.
TEST(QrvStringConvert, Latin1AsUtf8) {
  struct Case { std::string in; std::string out; };
  const Case cases[] = {
      {std::string("\xE9\x00\x41", 3), "\xC3\xA9\x41"},
      {"plain", "plain"},
      {"\x80\xBF\xC0\xFF", "\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF"},
  };
  for (const Case& c : cases) {
    QrvString s(">");
    ASSERT_TRUE(s.AppendLatin1AsUtf8(c.in.data(), static_cast<int32_t>(c.in.size())));
    EXPECT_EQ(Bytes(s), ">" + c.out);
  }
  // At most 101 zero bytes are dropped; the rest stay.
  std::string zeros(105, '\0');
  QrvString s;
  ASSERT_TRUE(s.AppendLatin1AsUtf8(zeros.data(), 105));
  EXPECT_EQ(s.Length(), 4);
  EXPECT_FALSE(s.AppendLatin1AsUtf8(nullptr, 1));

  // Zero bytes that reached the string by any route before the conversion go as well.
  struct Route { const char* name; void (*put)(QrvString&); };
  const Route routes[] = {
      {"counted append", [](QrvString& t) { t.Append("a\0b", 3); }},
      {"assign", [](QrvString& t) { t.Assign("a\0b", 3); }},
      {"append char", [](QrvString& t) { t.Assign("ab"); t.AppendChar(0); }},
      {"set char", [](QrvString& t) { t.Assign("ab"); t.SetCharAt(1, 0); }},
      {"buffer", [](QrvString& t) { t.Assign("ab"); t.Buffer()[0] = 0; }},
      {"utf8 as latin1", [](QrvString& t) { t.AppendUtf8AsLatin1("a\0", 2); }},
  };
  // Both a copy and the original are converted, so the removal holds for a string copied after the
  // zero byte went in, not only for the one it went into.
  for (const Route& route : routes) {
    QrvString t;
    route.put(t);
    QrvString copy(t);
    ASSERT_TRUE(copy.AppendLatin1AsUtf8("\xE9", 1));
    EXPECT_EQ(std::string(copy.CStr()).find('\0'), std::string::npos) << route.name;
    EXPECT_EQ(copy.CountChar(0), 0) << route.name;
    ASSERT_TRUE(t.AppendLatin1AsUtf8("\xE9", 1));
    EXPECT_EQ(t.CountChar(0), 0) << route.name;
  }
}

// C2 or C3 followed by a continuation byte gives one Latin-1 byte. DEL becomes a blank. A lead
// byte whose sequence is cut short gives a blank, and a following byte that is no continuation,
// such as 'z', is kept.
TEST(QrvStringConvert, Utf8AsLatin1) {
  struct Case { std::string in; std::string out; };
  const Case cases[] = {
      {"\xC3\xA9", "\xE9"},
      {"\xE2\x80\x99", "  "},          // E2 takes 80 with it; 99 is a blank of its own
      {"\xC2\xA0x", "\xA0x"},
      {"\xC3", " "},                   // truncated pair
      {"\xC3z", " z"},
      {"\x7F", " "},
      {"\xF0\xF1\xF2", " "},           // a run of lead bytes at the end
      {"\xF0\x9F\x98\x80!", "   !"},   // F0 takes 9F; 98 and 80 are blanks
  };
  for (const Case& c : cases) {
    QrvString s;
    ASSERT_TRUE(s.AppendUtf8AsLatin1(c.in.data(), static_cast<int32_t>(c.in.size())));
    EXPECT_EQ(Bytes(s), c.out);
  }
}

// Long ASCII texts are converted eight bytes at a time: a byte that needs converting, a
// zero byte or DEL at any offset, and at the end, still takes its own rule.
TEST(QrvStringConvert, SpecialBytesAtEveryOffsetOfALongText) {
  struct Case {
    std::string in;
    std::string latin1AsUtf8;
    std::string utf8AsLatin1;
    bool takesNextByte;  // a UTF-8 lead byte without its sequence takes the byte after it
  };
  // A lone 0xE9 is a UTF-8 lead byte without its sequence. A zero byte is dropped by one
  // conversion and kept by the other. DEL is kept going to UTF-8 but blanked going to Latin-1.
  const Case cases[] = {
      {"\xE9", "\xC3\xA9", " ", true},
      {"\xC3\xA9", "\xC3\x83\xC2\xA9", "\xE9", false},
      {"\x7F", "\x7F", " ", false},
      {"\x80", "\xC2\x80", " ", false},
      {std::string("\0", 1), "", std::string("\0", 1), false},
  };
  const std::string ascii = "The quick brown fox jumps over the lazy dog 0123456789";
  for (const Case& c : cases) {
    // The special bytes sit between a head of 0 to 24 bytes and the rest of the 24 ASCII bytes.
    // This puts them at every position within the eight-byte steps, and after the last full step.
    for (size_t at = 0; at <= 24; ++at) {
      const std::string in = ascii.substr(0, at) + c.in + ascii.substr(at, 24 - at);
      const std::string head = ascii.substr(0, at), tail = ascii.substr(at, 24 - at);
      QrvString utf8;
      ASSERT_TRUE(utf8.AppendLatin1AsUtf8(in.data(), static_cast<int32_t>(in.size())));
      EXPECT_EQ(Bytes(utf8), head + c.latin1AsUtf8 + tail) << "latin1 as utf8, offset " << at;
      QrvString latin1;
      ASSERT_TRUE(latin1.AppendUtf8AsLatin1(in.data(), static_cast<int32_t>(in.size())));
      // The lead byte swallows the first tail byte, except at the end, where there is none.
      const std::string kept = c.takesNextByte && !tail.empty() ? tail.substr(1) : tail;
      EXPECT_EQ(Bytes(latin1), head + c.utf8AsLatin1 + kept) << "utf8 as latin1, offset " << at;
    }
  }
}

TEST(QrvStringVectorTest, SortStringsOrders) {
  QrvStringVector v;
  for (const char* t : {"beta", "", "Alpha", "alpha", "\xE9t\xE9", "Beta"}) v.PushCopy(t);
  v.Push(nullptr);
  auto order = [&v](int o) {
    v.SortStrings(o);
    std::string joined;
    for (int32_t i = 0; i < v.Count(); ++i)
      joined += (v.At(i) == nullptr ? std::string("<null>") : std::string(v.At(i)->CStr())) + "|";
    return joined;
  };
  // The first byte compares signed, so the accented word sorts before every ASCII one.
  EXPECT_EQ(order(0), "<null>||\xE9t\xE9|Alpha|Beta|alpha|beta|");
  EXPECT_EQ(order(2), "beta|alpha|Beta|Alpha|\xE9t\xE9||<null>|");
  std::string ci = order(1);
  // Mode 1 ignores case, so only its first three entries are checked, since they don't depend on
  // how case ties fall.
  EXPECT_EQ(ci.substr(0, 12), "<null>||\xE9t\xE9|");
  EXPECT_EQ(order(7), order(0));
  // ContainsString is case-sensitive and finds nothing for null.
  EXPECT_TRUE(v.ContainsString("Beta"));
  EXPECT_FALSE(v.ContainsString("BETA"));
  EXPECT_FALSE(v.ContainsString(nullptr));
}

}  // namespace
