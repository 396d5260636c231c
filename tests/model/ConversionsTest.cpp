/*
 * Tests the Utils charset helpers: converting byte buffers in a named charset to UTF-8 and UTF-16,
 * converting among UTF-8, UTF-16 and ISO 8859-1, hexword encoding, and the UTF-8 sequence
 * primitives. Each test checks the returned flag, the output and the exact error text, including
 * the caps set by kCharsetMaxPassThrough, kCharsetMaxUtf16Units and kUtf8ToUtf16MaxUnits. The
 * ToUtf8 and Units helpers turn results into standard types so gtest can compare them.
 */
#include "model/Conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Utf8Sequence.h"

namespace {

// Converts and returns the UTF-8 text; ok and error receive the outcome.
std::string ToUtf8(const char* charset, const std::string& bytes, bool* ok = nullptr,
                   QrvString* error = nullptr) {
  QrvString out;
  bool result = Utils::ConvertBufInCharsetToUtf8(charset, bytes.data(),
                                                 static_cast<int32_t>(bytes.size()), &out, error);
  if (ok != nullptr) *ok = result;
  // The length is passed explicitly, so zero bytes or high bytes in the result are kept in the
  // returned string.
  return std::string(out.CStr(), out.Length());
}

std::vector<uint16_t> Units(const QrvUtf16String& s) {
  // Copies CharCount units from the buffer, so UTF-16 results can be compared as vectors.
  return std::vector<uint16_t>(s.Buffer(), s.Buffer() + s.CharCount());
}

TEST(ConvertBufInCharsetToUtf8, CodePagesThroughTheConverter) {
  // Charset names are matched whatever their case and spelling (ISO-8859-1 and iso_8859-1 both
  // work). Single-byte, multibyte, escape-sequence and UTF-16BE input all convert, and the
  // UTF-16BE surrogate pair becomes one four-byte UTF-8 sequence.
  struct Case { const char* charset; std::string in; std::string out; } cases[] = {
      {"windows-1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"ISO-8859-1", "\xE9", "\xC3\xA9"},
      {"iso_8859-1", "\xE9", "\xC3\xA9"},
      {"koi8-r", "\xC1\xC2", "\xD0\xB0\xD0\xB1"},
      {"ISO-8859-6", "\xC7", "\xD8\xA7"},
      {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},
      {"EUC-JP", "\xA4\xA2", "\xE3\x81\x82"},
      {"iso-2022-jp", "\x1B$B$\"\x1B(B", "\xE3\x81\x82"},  // through code page 50220
      {"EUC-KR", "\xB0\xA1", "\xEA\xB0\x80"},
      {"GB2312", "\xC4\xE3", "\xE4\xBD\xA0"},
      {"Big5", "\xA4\xA4", "\xE4\xB8\xAD"},
      {"big5", "\xA7\x41", "\xE4\xBD\xA0"},
      {"UTF-16BE", std::string("\x00\x41\xD8\x3D\xDE\x00", 6), "A\xF0\x9F\x98\x80"},
      {"windows-1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    QrvString error;
    EXPECT_EQ(ToUtf8(c.charset, c.in, &ok, &error), c.out) << c.charset;
    // Every case must report success; on failure the error text is printed alongside the charset.
    EXPECT_TRUE(ok) << c.charset << " " << error.CStr();
  }
}

TEST(ConvertBufInCharsetToUtf8, Gb18030FallsBackOnTheSimplifiedChineseCodePage) {
  // GB18030 has no converter of its own: its two-byte GBK part still converts through 936.
  bool ok = false;
  // The GB18030 name is recognised whether written in upper or lower case.
  EXPECT_EQ(ToUtf8("GB18030", "\xC4\xE3\xBA\xC3", &ok), "\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_TRUE(ok);
  // Its four-byte form is unknown to 936: each bad lead byte becomes U+FFFD, the rest stays
  // (the Windows converter makes each bad pair its default character, '?').
#ifndef _WIN32
  EXPECT_EQ(ToUtf8("gb18030", "\x81\x30\x81\x30", &ok), "\xEF\xBF\xBD" "0\xEF\xBF\xBD" "0");
#else
  EXPECT_EQ(ToUtf8("gb18030", "\x81\x30\x81\x30", &ok), "??");
#endif
  // Big5-HKSCS has no code page of its own either: its Big5 part converts through 950.
  EXPECT_EQ(ToUtf8("BIG5-HKSCS", "\xA4\xA4", &ok), "\xE4\xB8\xAD");
}

TEST(ConvertBufInCharsetToUtf8, UnknownCharsetReadsAsLatin1) {
  bool ok = false;
  // An unknown name converts each byte as Latin-1 and still reports success.
  EXPECT_EQ(ToUtf8("x-no-such-charset", "\xE9t\xE9", &ok), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(ok);
}

TEST(ConvertBufInCharsetToUtf8, Utf8AndAsciiPassThroughWithoutZeroBytes) {
  std::string in("a\0b\xFF\xFE", 5);  // not validated, only zero bytes removed
  // Each of these names counts as UTF-8 or ASCII. The bytes are copied rather than decoded, so
  // 0xFF and 0xFE pass through unchanged.
  for (const char* cs : {"UTF-8", "utf8", "x-UTF_8J", "us-ascii", "US-ASCII"})
    EXPECT_EQ(ToUtf8(cs, in), std::string("ab\xFF\xFE")) << cs;

  // Pass-through output is capped at kCharsetMaxPassThrough bytes, so the 1000 bytes over the cap
  // are dropped.
  std::string big(Utils::kCharsetMaxPassThrough + 1000, 'x');
  EXPECT_EQ(ToUtf8("utf-8", big).size(), static_cast<size_t>(Utils::kCharsetMaxPassThrough));
}

TEST(ConvertBufInCharsetToUtf8, InvalidArgumentsFailWithoutText) {
  // Both strings start non-empty, to show that a failed call clears out and leaves error empty
  // instead of writing a message into it.
  QrvString out("old"), error("old");
  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf8(nullptr, "a", 1, &out, &error));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf8("utf-8", nullptr, 1, &out, &error));
  // A zero or negative length fails just as a null buffer does.
  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf8("utf-8", "a", 0, &out, &error));
  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf8("utf-8", "a", -5, &out, &error));
  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf8("utf-8", "a", 1, nullptr, &error));
}

TEST(ConvertBufInCharsetToUtf8, UndefinedBytesBecomeReplacementCharacters) {
  bool ok = false;
  // 0xA1, which ISO 8859-8 leaves undefined, is a private-use character in the platform's
  // table; a lone Shift_JIS lead byte at the end is cut off: U+FFFD (the Windows converter
  // gives the code page's default character, the middle dot).
  EXPECT_EQ(ToUtf8("ISO-8859-8", "a\xA1z", &ok), "a\xEF\x9E\x9Cz");
  EXPECT_TRUE(ok);
#ifdef _WIN32
  EXPECT_EQ(ToUtf8("Shift_JIS", "a\x82", &ok), "a\xE3\x83\xBB");
#else
  EXPECT_EQ(ToUtf8("Shift_JIS", "a\x82", &ok), "a\xEF\xBF\xBD");
#endif
}

TEST(ConvertBufInCharsetToUtf8, CodePageStepIsCutAtItsWorkArea) {
  // The input runs 5000 bytes past kCharsetMaxUtf16Units. The UTF-16 step stops at that cap, and
  // each 'q' is one unit and one UTF-8 byte, so the output is exactly the cap long while success
  // is still reported.
  std::string in(Utils::kCharsetMaxUtf16Units + 5000, 'q');
  bool ok = false;
  std::string out = ToUtf8("windows-1252", in, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out.size(), static_cast<size_t>(Utils::kCharsetMaxUtf16Units));
}

TEST(ConvertBufInCharsetToUtf16, WrapsTheUtf8ConversionAndItsErrors) {
  QrvUtf16String out;
  QrvString error;
  // Byte 0xE9 in windows-1252 becomes unit 0xE9 after passing through the UTF-8 step.
  ASSERT_TRUE(Utils::ConvertBufInCharsetToUtf16("windows-1252", "A\xE9", 2, &out, &error));
  EXPECT_EQ(Units(out), (std::vector<uint16_t>{0x41, 0xE9}));

  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf16("utf-8", "A", 1, nullptr, &error));
  EXPECT_STREQ(error.CStr(), "ERROR: Utils::ConvertBufInCharsetToUtf16, bad NULL retStr arg");

  EXPECT_FALSE(Utils::ConvertBufInCharsetToUtf16("utf-8", "A", 0, &out, &error));
  // A failed UTF-8 step adds its own error after this prefix. Here that error is empty, because a
  // zero length fails without any error text.
  EXPECT_STREQ(error.CStr(), "ERROR: Utils::ConvertBufInCharsetToUtf16, failed to utf8: ");
  // The output is left empty when the call fails.
  EXPECT_EQ(out.CharCount(), 0);
}

TEST(ConvertUtf8QrvStringToUtf16, ValidTextAndLatin1Fallback) {
  QrvString utf8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  QrvUtf16String out;
  QrvString error;
  ASSERT_TRUE(Utils::ConvertUtf8QrvStringToUtf16(&utf8, &out, &error));
  // The four-byte sequence becomes a surrogate pair of two units; the shorter sequences give one
  // unit each.
  EXPECT_EQ(Units(out), (std::vector<uint16_t>{0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_TRUE(error.IsEmpty());

  // Not UTF-8 (a lone 0xE9, an overlong form, an encoded surrogate, a truncated sequence):
  // every byte becomes one unit, with an error text, and the result is still success.
  for (const char* bad : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "ok\xE2\x82"}) {
    QrvString in(bad);
    // Invalid input still returns true. The fallback maps each byte to a unit of the same value,
    // and the error text records that the fallback was used.
    ASSERT_TRUE(Utils::ConvertUtf8QrvStringToUtf16(&in, &out, &error)) << bad;
    ASSERT_EQ(out.CharCount(), in.Length());
    for (int32_t i = 0; i < in.Length(); ++i)
      EXPECT_EQ(out.Buffer()[i], static_cast<unsigned char>(in.CStr()[i]));
    EXPECT_STREQ(error.CStr(),
                 "ERROR Utils::ConvertUtf8QrvStringToUtf16, ConvertUTF8toUTF16 failed on invalid sequence");
  }
  EXPECT_FALSE(Utils::ConvertUtf8QrvStringToUtf16(&utf8, nullptr, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertUtf8QrvStringToUtf16, NULL src arg");
}

TEST(ConvertUtf8QrvStringToUtf16, LongTextsAreCutAtTheWorkArea) {
  // The input is ten ASCII bytes over kUtf8ToUtf16MaxUnits. Each byte is one unit, so the result
  // is cut to exactly the cap.
  std::string big(Utils::kUtf8ToUtf16MaxUnits + 10, 'a');
  QrvString in(big.data(), static_cast<int32_t>(big.size()));
  QrvUtf16String out;
  ASSERT_TRUE(Utils::ConvertUtf8QrvStringToUtf16(&in, &out));
  EXPECT_EQ(out.CharCount(), Utils::kUtf8ToUtf16MaxUnits);
  // The fallback reading is cut at the same size.
  big[5] = '\xFF';
  QrvString bad(big.data(), static_cast<int32_t>(big.size()));
  ASSERT_TRUE(Utils::ConvertUtf8QrvStringToUtf16(&bad, &out));
  EXPECT_EQ(out.CharCount(), Utils::kUtf8ToUtf16MaxUnits);
}

TEST(ConvertUtf16QrvStringToUtf8, LenientWithUnpairedSurrogates) {
  QrvUtf16String in;
  // A valid pair, followed by a lone low surrogate 0xDC00 and a lone high surrogate 0xD800 at the
  // end.
  const uint16_t units[] = {0x41, 0xD83D, 0xDE00, 0xDC00, 0x42, 0xD800};
  in.Assign(units, 6);
  QrvString out, error;
  ASSERT_TRUE(Utils::ConvertUtf16QrvStringToUtf8(&in, &out, &error));
  // Each lone surrogate is written as a three-byte sequence of its own value instead of failing
  // the conversion.
  EXPECT_STREQ(out.CStr(), "A\xF0\x9F\x98\x80\xED\xB0\x80" "B\xED\xA0\x80");
  EXPECT_FALSE(Utils::ConvertUtf16QrvStringToUtf8(nullptr, &out, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertUtf16QrvStringToUtf8, NULL src arg");
}

TEST(ConvertToIso8859_1, FromUtf8AndUtf16) {
  QrvString utf8("caf\xC3\xA9 \xE2\x82\xAC"), latin1, error;
  ASSERT_TRUE(Utils::ConvertUtf8QrvStringToIso8859_1(&utf8, &latin1, &error));
  EXPECT_STREQ(latin1.CStr(), "caf\xE9   ");  // the euro sign gives two blanks
  EXPECT_FALSE(Utils::ConvertUtf8QrvStringToIso8859_1(nullptr, &latin1, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertUtf8QrvStringToIso8859_1, invalid NULL src arg");
  EXPECT_FALSE(Utils::ConvertUtf8QrvStringToIso8859_1(&utf8, nullptr, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertUtf8QrvStringToIso8859_1, invalid NULL dst arg");

  QrvUtf16String utf16;
  const uint16_t units[] = {0x41, 0xFF, 0x100, 0x20AC};
  utf16.Assign(units, 4);
  ASSERT_TRUE(Utils::ConvertUtf16QrvStringToIso8859_1(&utf16, &latin1, &error));
  // From UTF-16, each unit above 0xFF becomes one blank, so 0x100 and 0x20AC give the two trailing
  // blanks.
  EXPECT_EQ(std::string(latin1.CStr(), latin1.Length()), "A\xFF  ");
  EXPECT_FALSE(Utils::ConvertUtf16QrvStringToIso8859_1(nullptr, &latin1, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertUtf16QrvStringToIso8859_1, invalid NULL src arg");
  EXPECT_FALSE(Utils::ConvertUtf16QrvStringToIso8859_1(&utf16, nullptr, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertUtf16QrvStringToIso8859_1, invalid NULL dst arg");
}

TEST(Hexwords, BothFormsAndTheirErrors) {
  // charForm selects the char-pointer form, where every four-digit group starts with '_'.
  // Otherwise the QrvString form is used, where groups are joined by '_'.
  struct Case {
    bool charForm;
    const char* in;
    bool ok;
    std::vector<uint16_t> units;
    const char* error;
  } cases[] = {
      {false, "0041_00e9", true, {0x41, 0xE9}, ""},
      {false, "0041", true, {0x41}, ""},
      {false, "0041_00", true, {0x41}, ""},  // incomplete trailing group
      {false, "004", false, {}, "ERROR: hexword must be at least 4 bytes long"},
      {false, "00410042", false, {}, "ERROR: 5th byte of hexword must be '_'"},
      {false, "0041_00e9-0042", false, {}, "ERROR: bad str at: -0042"},
      {true, "_0041_00e9", true, {0x41, 0xE9}, ""},
      {true, "_0041_0", true, {0x41}, ""},
      {true, "_004", false, {}, "ERROR: hexword must be at least 5 bytes long"},
      {true, "00041", false, {}, "ERROR: 1st byte of hexword must be '_'"},
      {true, "_0041x0042", false, {}, "ERROR: bad str at: x0042"},
  };
  for (const auto& c : cases) {
    QrvUtf16String out;
    QrvString error;
    QrvString text(c.in);
    // A trailing group shorter than four digits is dropped without error. A wrong separator fails,
    // the message quotes the text from that point on, and out stays empty.
    bool ok = c.charForm ? Utils::ConvertHexwordCharStringToUtf16(c.in, &out, &error)
                         : Utils::ConvertHexwordQrvStringToUtf16(&text, &out, &error);
    EXPECT_EQ(ok, c.ok) << c.in;
    EXPECT_EQ(Units(out), c.units) << c.in;
    EXPECT_STREQ(error.CStr(), c.error) << c.in;
  }
  QrvString error;
  QrvUtf16String out;
  EXPECT_FALSE(Utils::ConvertHexwordQrvStringToUtf16(nullptr, &out, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertHexwordQrvStringToUtf16, NULL src arg");
  EXPECT_FALSE(Utils::ConvertHexwordCharStringToUtf16(nullptr, &out, &error));
  EXPECT_STREQ(error.CStr(), "ERROR Utils::ConvertHexwordCharStringToUtf16, NULL src arg");

  // Encoding writes lowercase four-digit groups joined by '_', with a lone high surrogate written
  // like any other unit; decoding the result gives the same units back.
  const uint16_t units[] = {0x41, 0xE9, 0xD83D};
  out.Assign(units, 3);
  QrvString hex;
  ASSERT_TRUE(Utils::convertUtf16ToHexword(&out, &hex));
  EXPECT_STREQ(hex.CStr(), "0041_00e9_d83d");
  QrvUtf16String back;
  ASSERT_TRUE(Utils::ConvertHexwordQrvStringToUtf16(&hex, &back));
  EXPECT_EQ(Units(back), Units(out));
}

TEST(Utf8Sequence, LengthsDecodingAndEncoding) {
  struct Lead { unsigned char b; int n; } leads[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2},
      {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
  // The lead byte alone decides the length. Bytes 0x80-0xBF and 0xF8-0xFF are not lead bytes and
  // give 0.
  for (const auto& l : leads) EXPECT_EQ(Utils::Utf8SequenceLength(l.b), l.n) << int(l.b);

  // Byte offsets: 0 'a', 1 a two-byte sequence, 3 a three-byte sequence, 6 a four-byte sequence,
  // 10 a lead byte followed by '(', and 12 a three-byte lead with only one byte after it.
  QrvString text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3(\xE2\x82");
  uint32_t cp = 0;
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 0, &cp), 1);
  EXPECT_EQ(cp, 0x61u);
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 1, &cp), 2);
  EXPECT_EQ(cp, 0xE9u);
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 3, &cp), 3);
  EXPECT_EQ(cp, 0x20ACu);
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 6, &cp), 4);
  EXPECT_EQ(cp, 0x1F600u);
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 10, &cp), 0);  // continuation byte '('
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 12, &cp), 0);  // runs past the end
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, 2, &cp), 0);   // starts on a continuation byte
  // An offset below zero or at the end returns 0 rather than reading outside the text.
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, -1, &cp), 0);
  EXPECT_EQ(Utils::DecodeUtf8Sequence(text, text.Length(), &cp), 0);

  // Code point 0 encodes to zero bytes and anything above 0x1FFFFF also gives 0. 0x1FFFFF itself
  // still takes four bytes, so no Unicode upper bound is applied.
  struct Cp { uint32_t cp; int n; } cps[] = {
      {0, 0}, {1, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3},
      {0xFFFF, 3}, {0x10000, 4}, {0x1FFFFF, 4}, {0x200000, 0}};
  for (const auto& c : cps) {
    EXPECT_EQ(Utils::Utf8EncodedLength(c.cp), c.n) << c.cp;
    char buf[4];
    int n = Utils::EncodeUtf8(c.cp, buf);
    ASSERT_EQ(n, c.n) << c.cp;
    if (n == 0) continue;
    uint32_t back = 0;
    // The four-argument form decodes from a raw buffer of n bytes, so each encoding must decode
    // back to the same code point and consume the same byte count.
    EXPECT_EQ(Utils::DecodeUtf8Sequence(buf, n, 0, &back), n);
    EXPECT_EQ(back, c.cp);
  }
}

}  // namespace
