// Subject decoding (encoded words, the Q decoder, ISO-2022-JP runs), the mail date parser,
// QrvDateTime, QrvDateFormat and the timestamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/QrvDateFormat.h"
#include "model/QrvDateTime.h"
#include "model/QrvMimeUtil.h"

namespace {

// Copies by length, so embedded zero bytes survive.
std::string Str(const QrvString& s) { return std::string(s.CStr(), s.Length()); }

std::string Decode(const std::string& subject) {
  QrvString out;
  QrvMimeUtil::DecodeSubjectLine(subject.data(), static_cast<int32_t>(subject.size()), out);
  return Str(out);
}

TEST(DecodeSubject, EncodedWords) {
  // The cases show that a bad encoding letter, an empty charset, empty text or a missing closing
  // "?=" leave the text literal; decoded bytes are kept even as an incomplete UTF-8 sequence; and
  // a tab becomes one blank, while CR and LF each become one, so an unfolded CR LF gives two
  // blanks.
  struct { const char* in; const char* out; } cases[] = {
      {"=?utf-8?Q?Hello_World?=", "Hello World"},
      {"=?iso-8859-1?B?4Q==?=", "\xc3\xa1"},
      {"plain subject", "plain subject"},
      // A blank between two words stays; a folded line break between them goes.
      {"=?utf-8?Q?a?= =?utf-8?Q?b?=", "a b"},
      {"=?utf-8?Q?a?=\r\n =?utf-8?Q?b?=", "ab"},
      {"pre\r\n text =?utf-8?Q?x?=", "pre text x"},
      {"Re: =?UTF-8?b?w6k=?= end", "Re: \xc3\xa9 end"},
      {"=?utf-8?X?bad?= ok", "=?utf-8?X?bad?= ok"},
      {"=??Q?x?=", "=??Q?x?="},
      {"=?utf-8?Q?" "?= z", "=?utf-8?Q?" "?= z"},  // empty text
      {"open =?utf-8?Q?never closed", "open =?utf-8?Q?never closed"},
      {"=?utf-8?Q?=E2=82?=?=", "\xe2\x82?="},
      {"=?utf-8?Q?=00?=", "=?utf-8?Q?=00?="},  // decodes to nothing: kept as written
      {"tab\there\r\nnow", "tab here  now"},
      {"=?unknown-charset?Q?caf=E9?=", "caf\xc3\xa9"},  // unknown names read as ISO-8859-1
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.in;
  QrvString out("stale");
  // A null subject clears what the output held before.
  QrvMimeUtil::DecodeSubjectLine(nullptr, out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(DecodeSubject, QDecoder) {
  // Underscore gives a blank, "=XX" gives that byte, "=00" gives nothing, and '=' before a non-hex
  // character is dropped; a line break ends the output, as do control and high bytes, which are
  // left out; 600 input bytes give at most 501.
  struct { std::string in; std::string out; } cases[] = {
      {"a_b=41=4a", "a bAJ"},
      {"x=00y", "xy"},
      {"x=zy", "xzy"},
      {"x=\r\ny", "x"},
      {"x\ny", "x"},
      {"a\x01\x80" "b", "ab"},
      {"a?=\x01rest", "a\x01rest"},
      {"=4", "4"},
      {std::string(600, 'q'), std::string(501, 'q')},
  };
  for (const auto& c : cases) {
    char* block = nullptr;
    int32_t count = -1;
    // The callee allocates block, so it is released with std::free.
    ASSERT_TRUE(QrvMimeUtil::DecodeQmodeSubjectLine(c.in.data(), static_cast<int32_t>(c.in.size()), &block, &count));
    EXPECT_EQ(std::string(block, count), c.out) << c.in;
    std::free(block);
  }
}

TEST(DecodeSubject, Iso2022JpRuns) {
  // ESC $ B "日本" ESC ( B in ISO-2022-JP between plain text.
  const std::string jis = "Re: \x1b$BF|K\\\x1b(B!\x01";
  // The text switches back to ASCII after ESC ( B, and the trailing control byte comes out as '?'.
  EXPECT_EQ(Decode(jis), "Re: \xe6\x97\xa5\xe6\x9c\xac!?");
  QrvString out;
  // An ESC $ B run that never returns to ASCII is not converted: only the ESC becomes '?'.
  decodeIso2022JpRuns("\x1b$Bno close", 11, out);
  EXPECT_EQ(Str(out), "?$Bno close");
}

// ---- Dates ------------------------------------------------------------------------------

TEST(ParseMailDate, Values) {
  // 1199181600 is 2008-01-01 10:00:00 UTC; EST, +0100 and no zone all give the same value, so the
  // zone is not applied. Day names must be three letters or the full name, and seconds are
  // required.
  struct { const char* in; bool ok; int64_t seconds; } cases[] = {
      {"Tue, 01 Jan 2008 10:00:00 GMT", true, 1199181600},
      {"Tue, 01 Jan 2008 10:00:00 EST", true, 1199181600},
      {"Tue, 01 Jan 2008 10:00:00 +0100", true, 1199181600},
      {"Tue, 01 Jan 2008 10:00:00", true, 1199181600},
      {"  tuesday, 1 JANUARY 08 10:00:00", true, 1199181600},
      {"Thu, 01 Jan 70 00:00:00", true, 0},
      // Two-digit years below 70 are 20xx, and so, after 1900 is taken off, are 1900-1969.
      {"Wed, 31 Dec 1969 23:59:59", true, 3155759999},
      {"Sat, 29 Feb 2020 12:34:56 GMT", true, 1582979696},
      {"Fri, 31 Dec 99 23:59:59", true, 946684799},
      {"Tue, 01 Jan 2008 10:00 GMT", false, 0},
      {"01 Jan 2008 10:00:00 GMT", false, 0},
      {"Xyz, 01 Jan 2008 10:00:00", false, 0},
      {"Tue, 01 Foo 2008 10:00:00", false, 0},
      {"Tu, 01 Jan 2008 10:00:00", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // 77 shows whether the parser wrote a value; it is checked only on success.
    int64_t seconds = 77;
    EXPECT_EQ(parseMailDate(c.in, &seconds), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.in;
    }
  }
  int64_t seconds = 0;
  EXPECT_FALSE(parseMailDate(nullptr, &seconds));
}

TEST(DateFormat, Directives) {
  QrvDateTime d;
  d.SetFromSecondsUtc(1199181600);
  QrvString out;
  QrvDateFormat("%Y%m%d%H%M%S").format(d, out);
  EXPECT_EQ(Str(out), "20080101100000");
  QrvDateTime e;
  // Months count from 0, so 6 prints as 07.
  e.Set(2009, 6, 4, 15, 7, 9);  // Saturday 4 July 2009
  // %j counts from zero: 181 days before July plus day 4, less one, gives 184. %w gives 6 for
  // Saturday. An unknown %q prints a single '%', and a trailing '%' stays.
  struct { const char* pattern; const char* out; } cases[] = {
      {"%a %A %b %B", "Sat Saturday Jul July"},
      {"%C %y %Y %j %w", "20 09 2009 184 6"},
      {"%d/%m %H:%M:%S", "04/07 15:07:09"},
      {"%I %p|%r|%R|%T", "03 PM|03:07:09 PM|15:07|15:07:09"},
      {"100%% %q done%", "100% % done%"},
  };
  for (const auto& c : cases) {
    QrvString text;
    QrvDateFormat(c.pattern).format(e, text);
    EXPECT_EQ(Str(text), c.out) << c.pattern;
  }
  QrvDateTime noon;
  noon.Set(2009, 0, 1, 12, 0, 0);
  QrvString text;
  QrvDateFormat("%I %p").format(noon, text);
  EXPECT_EQ(Str(text), "12 PM");
  text.Clear();
  // Midnight prints as 00 AM, where noon gave 12 PM.
  noon.Set(2009, 0, 1, 0, 0, 0);
  QrvDateFormat("%I %p").format(noon, text);
  EXPECT_EQ(Str(text), "00 AM");
}

TEST(DateFormat, OperationLimitAndBuffer) {
  // Each literal character is one operation, so 300 of them are cut to kMaxOps.
  const std::string pattern(300, 'x');
  QrvDateTime d;
  QrvString out;
  QrvDateFormat(pattern.c_str()).format(d, out);
  EXPECT_EQ(out.Length(), QrvDateFormat::kMaxOps);
  char buffer[5];
  // Five bytes hold "1970" and its terminator, but not the '-' that follows, so 4 is returned; a
  // default QrvDateTime is the 1970 epoch.
  EXPECT_EQ(QrvDateFormat("%Y-%m").format(d, buffer, sizeof(buffer)), 4);
  EXPECT_STREQ(buffer, "1970");
  EXPECT_EQ(QrvDateFormat("%Y").format(d, buffer, 0), 0);
}

TEST(Timestamps, FormatAndClocks) {
  QrvString out;
  // The 123 milliseconds are dropped; the result is YYYYMMDDHHMMSS.
  Utils::FormatTimeMillis(1199181600123LL, out);
  EXPECT_EQ(Str(out), "20080101100000");
  const int64_t utc = Utils::GetTimeMillisUtc();
  EXPECT_GT(utc, 1199181600000LL);
  // The local clock differs from UTC by a whole zone offset (at most 14 hours).
  const int64_t local = Utils::GetTimeMillisLocal();
  // The extra 1000 ms allows for time passing between the two clock reads.
  EXPECT_LE(std::llabs(local - utc), 14LL * 3600 * 1000 + 1000);
  Utils::GetTimestampUtc(out);
  EXPECT_EQ(out.Length(), 14);
  QrvDateTime d;
  // SetNowUtc overwrites the local epoch just set, so the year comes from the clock.
  d.SetFromSecondsLocal(0);
  d.SetNowUtc();
  EXPECT_GE(d.year, 2008);
}

}  // namespace
