/*
 * Tests a matcher for phone-like numbers. In patterns '#' stands for a digit, '+' and the digits
 * '0'–'9' each match only themselves, and other bytes stand for byte classes. A pattern node holds
 * up to kMaxNumericOutputsPerNode output templates. NumericMatchScan walks a text, and each
 * NextNumericMatch call yields one expanded, uppercased output with its matched region. The file
 * also covers template expansion, loading obscured records from the analyzer data directory, and
 * that the shipped XML is exactly what its source file builds.
 */
#include "analyzers/NumericMatcher.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../TestTempDir.h"
#include "analyzers/AnalyzerDataFiles.h"
#include "analyzers/DataFileSources.h"
#include "analyzers/NumericMatchScan.h"
#include "analyzers/ObscuredText.h"

namespace {

// Pairs an expanded output with the text it was matched in, so tests check both.
struct Found {
  std::string text;
  std::string region;
  bool operator==(const Found& o) const { return text == o.text && region == o.region; }
};
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{" << f.text << " @ '" << f.region << "'}";
}

// Pulls matches until the scan ends, checking that each region lies inside the text. Stopping
// after 101 matches keeps a scan that never ends from hanging the test.
std::vector<Found> ScanAll(const NumericMatcher* matcher, const std::string& text) {
  NumericMatchScan scan(matcher, text.data(), text.data() + text.size());
  std::vector<Found> found;
  char out[kNumericMatchTextSize];
  const char* start = nullptr;
  int32_t length = 0;
  while (NextNumericMatch(scan, out, &start, &length)) {
    EXPECT_TRUE(start >= text.data() && start + length <= text.data() + text.size());
    found.push_back({out, std::string(start, static_cast<size_t>(length))});
    if (found.size() > 100) break;
  }
  return found;
}

std::vector<std::string> Texts(const NumericMatcher* matcher, const std::string& text) {
  std::vector<std::string> out;
  for (const Found& f : ScanAll(matcher, text)) out.push_back(f.text);
  return out;
}

using Strings = std::vector<std::string>;

// Slot 0 means no slot. Slot 1 is '+', and slots 2–11 are the digits '0' to '9'. Classes take
// slots 12–43: six punctuation groups, then the letters, with case folded, so 'a'→18 and 'z'→43.
// The bytes in the last loop belong to no class.
TEST(NumericMatcher, SlotNumberingOfTheEngineFlags) {
  NumericMatcher m;
  EXPECT_EQ(44, m.SlotCount());  // 1 + 11 exact bytes + 32 classes
  EXPECT_EQ(1, m.ExactSlot('+'));
  EXPECT_EQ(2, m.ExactSlot('0'));
  EXPECT_EQ(11, m.ExactSlot('9'));
  EXPECT_EQ(0, m.ExactSlot('a'));
  EXPECT_EQ(12, m.ClassSlot('\t'));  // the blank class: its lowest byte is the tab
  EXPECT_EQ(12, m.ClassSlot('-'));
  EXPECT_EQ(13, m.ClassSlot('5'));
  EXPECT_EQ(13, m.ClassSlot('#'));
  EXPECT_EQ(14, m.ClassSlot('{'));
  EXPECT_EQ(15, m.ClassSlot('>'));
  EXPECT_EQ(16, m.ClassSlot('*'));
  EXPECT_EQ(17, m.ClassSlot('|'));
  EXPECT_EQ(18, m.ClassSlot('A'));
  EXPECT_EQ(18, m.ClassSlot('a'));
  EXPECT_EQ(43, m.ClassSlot('z'));
  for (unsigned char b : {'@', '!', '$', '%', '=', '"', '\'', '~', '+', '\x80', '\xff'})
    EXPECT_EQ(0, m.ClassSlot(b)) << b;
}

TEST(NumericMatcher, OutputsOfANode) {
  NumericMatcher m;
  // Adding an output that the node already has, even with different case, is refused. The same
  // text under another pattern is a new node and is accepted.
  EXPECT_TRUE(m.AddPattern("###", "out_a"));
  EXPECT_FALSE(m.AddPattern("###", "OUT_A"));  // the same output, case ignored
  EXPECT_TRUE(m.AddPattern("000", "out_a"));  // exact digits: another node
  // The first add plus these k−1 fill the node to kMaxNumericOutputsPerNode, so one more is
  // refused. Patterns may be up to 63 bytes long.
  for (int k = 1; k < kMaxNumericOutputsPerNode; ++k)
    EXPECT_TRUE(m.AddPattern("###", ("o" + std::to_string(k)).c_str()));
  EXPECT_FALSE(m.AddPattern("###", "ninth"));
  EXPECT_FALSE(m.AddPattern(std::string(64, '#').c_str(), "long"));
  EXPECT_TRUE(m.AddPattern(std::string(63, '#').c_str(), "fits"));
}

// Brackets, blanks and dashes match through their classes, so "[415]\t555_1234" fits "(###)
// ###-####". Each '#' in the output takes the next matched digit, and the result is uppercased.
// The leading "x " is not part of the region.
TEST(NumericMatcher, ExpandsTheExampleLayout) {
  NumericMatcher m;
  m.AddPattern("(###) ###-####", "phone_full_###_###_####");
  EXPECT_EQ(Strings{"PHONE_FULL_415_555_1234"}, Texts(&m, "(415) 555-1234 "));
  EXPECT_EQ(Strings{"PHONE_FULL_415_555_1234"}, Texts(&m, "call [415]\t555_1234."));
  EXPECT_EQ((std::vector<Found>{{"PHONE_FULL_415_555_1234", "(415) 555-1234"}}),
            ScanAll(&m, "x (415) 555-1234"));
}

// A match is dropped when it is followed by a digit, by '-', space or '_' and then a digit, by
// '@', or by the look-alikes 'O', 'o', 'i' and 'l'. It is kept when followed by 'I', by a plain
// letter, or by '-' and a letter.
TEST(NumericMatcher, ANumberMustNotContinue) {
  NumericMatcher m;
  m.AddPattern("###-####", "local_###_####");
  const struct {
    const char* text;
    bool matches;
  } cases[] = {
      {"555-1234", true},   {"555-1234 x", true}, {"555-1234-x", true}, {"555-1234I", true},
      {"555-12345", false}, {"555-1234-5", false}, {"555-1234 5", false}, {"555-1234_5", false},
      {"555-1234@", false}, {"555-1234O", false},  {"555-1234o", false}, {"555-1234i", false},
      {"555-1234l", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.matches, !Texts(&m, c.text).empty()) << c.text;
}

// "199-…" first takes the exact '1', then fails on '9', and falls back to the '#' class path. In
// the long output, '?' skips the leading 1, which gives LONG_800.
TEST(NumericMatcher, BacktracksFromExactDigitsToTheClass) {
  NumericMatcher m;
  m.AddPattern("1-###-###-####", "?long_###_###_####");
  m.AddPattern("###-###-####", "short_###_###_####");
  EXPECT_EQ(Strings{"LONG_800_555_1234"}, Texts(&m, "1-800-555-1234"));
  EXPECT_EQ(Strings{"SHORT_123_456_7890"}, Texts(&m, "123-456-7890"));
  EXPECT_EQ(Strings{"SHORT_199_456_7890"}, Texts(&m, "199-456-7890"));
}

// A match is written only past the recorded end of the last accepted one, which every
// accepted match moves, also back after a backtrack: a longer match replaces every output
// of a shorter one only when it ends two bytes or more after it.
TEST(NumericMatcher, WhichAcceptedMatchWritesTheOutputs) {
  NumericMatcher m;
  m.AddPattern("12", "short_a");
  m.AddPattern("12", "short_b");
  m.AddPattern("12x", "next");
  m.AddPattern("56", "five");
  m.AddPattern("56xy", "long");
  m.AddPattern("3", "one_byte");
  m.AddPattern("45a", "abc");
  m.AddPattern("4#", "back");
  const struct {
    const char* text;
    std::vector<Found> found;
  } cases[] = {
      {"56xy", {{"LONG", "56xy"}}},
      {"12x", {{"SHORT_A", "12x"}, {"SHORT_B", "12x"}}},  // one byte longer: outputs kept
      {"12y", {{"SHORT_A", "12"}, {"SHORT_B", "12"}}},
      {"3 ", {}},                                       // a match at index 0 writes nothing
      {"45ab", {{"ABC", "45"}}},                        // the backtrack moves the end back
  };
  // In "56xy" the long match ends at index 3, two past the short one's end at 1, so only LONG
  // remains. "12x" ends only one byte later, so both short outputs stay, reported with the longer
  // region. In "45ab" the "4#" path is taken after the backtrack.
  for (const auto& c : cases) EXPECT_EQ(c.found, ScanAll(&m, c.text)) << c.text;
}

TEST(NumericMatcher, LabelsGluedToNumbers) {
  NumericMatcher m;
  m.AddPattern("##########", "phone_full_###_###_####");
  const Strings one{"PHONE_FULL_415_555_1234"};
  EXPECT_EQ(one, Texts(&m, "Tel:4155551234"));
  EXPECT_EQ(one, Texts(&m, "call Phone=4155551234 now"));
  EXPECT_EQ(one, Texts(&m, "a\"4155551234"));   // the word ends at the quote
  EXPECT_EQ(Strings{}, Texts(&m, "http:4155551234"));
  EXPECT_EQ(Strings{}, Texts(&m, "xhref=4155551234"));
  EXPECT_EQ(Strings{}, Texts(&m, "www.4155551234"));
  EXPECT_EQ(Strings{}, Texts(&m, "Tel: "));
  EXPECT_EQ(Strings{}, Texts(&m, std::string(300, 'a') + "4155551234"));
  EXPECT_EQ((Strings{"PHONE_FULL_415_555_1234", "PHONE_FULL_212_555_0000"}),
            Texts(&m, "##4155551234 and 2125550000"));
}

// A label run with slashes is read again behind each slash: the run from there is the label
// in front of the number, with its own length limit and link test.
TEST(NumericMatcher, LabelRunsWithSlashes) {
  NumericMatcher m;
  m.AddPattern("##########", "phone_full_###_###_####");
  m.AddPattern("tel#", "t_???#");
  std::string slashes;
  // Five thousand "a/" pairs make a 10,000-byte run. Its last segment is only "a", so the number
  // still matches.
  for (int i = 0; i < 5000; ++i) slashes += "a/";
  const struct {
    std::string text;
    std::vector<Found> found;
  } cases[] = {
      {"a/b/c/d/e/f4155551234", {{"PHONE_FULL_415_555_1234", "4155551234"}}},
      {"http://x/Tel:4155551234", {{"PHONE_FULL_415_555_1234", "4155551234"}}},  // "x/Tel:"
      {"www.a/b4155551234", {{"PHONE_FULL_415_555_1234", "4155551234"}}},        // "b"
      {std::string(300, 'a') + "/b4155551234", {{"PHONE_FULL_415_555_1234", "4155551234"}}},
      {slashes + "4155551234", {{"PHONE_FULL_415_555_1234", "4155551234"}}},
      {slashes + "tel1 ", {{"T_1", "tel1"}}},
      {"x/tel5/tel6 ", {{"T_5", "tel5"}, {"T_6", "tel6"}}},  // matches inside the run
      {"a/b/" + std::string(300, 'c') + "4155551234", {}},   // every label too long
  };
  // Only the first 40 bytes of a failing text are printed, which keeps the 10,000-byte cases
  // readable.
  for (const auto& c : cases) EXPECT_EQ(c.found, ScanAll(&m, c.text)) << c.text.substr(0, 40);
}

// The first-byte test is a table kept with the patterns: every member of a class counts.
TEST(NumericMatcher, BytesThatMayStartAMatch) {
  NumericMatcher m;
  // An empty matcher accepts no first byte at all.
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(m.MayStartWith(static_cast<unsigned char>(b)));
  m.AddPattern("###", "digits");
  m.AddPattern("+##", "plus");
  m.AddPattern("(##", "bracket");
  m.AddPattern("ab", "letters");
  // '#' shares the digit class, '<', '[' and '{' share the class of '(', and letters match in
  // either case. Only first bytes count, so 'b' from "ab" stays false.
  for (unsigned char b : {'0', '9', '#', '+', '(', '<', '[', '{', 'a', 'A'})
    EXPECT_TRUE(m.MayStartWith(b)) << b;
  for (unsigned char b : {')', '-', ' ', 'b', 'B', '@', '\0', '\xff'}) EXPECT_FALSE(m.MayStartWith(b)) << b;
}

// In templates, '#' copies the next digit of the match and '?' skips one digit. '@' copies the
// next byte unless it is a digit, and '!' skips punctuation and copies the next byte. Other bytes
// are literal. The third argument is the index of the last input byte (strlen − 1).
TEST(NumericMatcher, ExpansionTemplateBytes) {
  const struct {
    const char* tpl;
    const char* input;
    const char* out;
  } cases[] = {
      {"D_###", "1-2-3", "D_123"},
      {"@@!!", "ab12", "ab12"},  // input bytes are copied as they are
      {"@#", "1a", "1"},         // '@' meets a digit: nothing copied, the template goes on
      {"?##", "123", "23"},
      {"X###Y", "12", "X12"},    // past the match end a '#' ends the expansion
      {"A!B!", "-x-1", "AxB1"},  // punctuation of the match is passed over
      {"Q??#", "1-2", "Q"},
      {"#-#", "1 2", "1-2"},
  };
  char out[kNumericResultSize];
  for (const auto& c : cases) {
    ExpandNumericOutput(c.tpl, c.input, static_cast<int32_t>(std::strlen(c.input)) - 1, out,
                        sizeof out);
    EXPECT_STREQ(c.out, out) << c.tpl << " over " << c.input;
  }
  // A two-byte buffer holds one byte plus the terminator, so "###" over "12" gives "1".
  ExpandNumericOutput("###", "12", 1, out, 2);
  EXPECT_STREQ("1", out);
  // A null template yields an empty string instead of failing.
  ExpandNumericOutput(nullptr, "12", 1, out, sizeof out);
  EXPECT_STREQ("", out);
}

// A null matcher, empty text, and an end before the start all give no match. Null start and length
// pointers are accepted when nothing is found.
TEST(NumericMatchScan, WithoutMatcherOrText) {
  const std::string text = "415-555-1234";
  EXPECT_TRUE(ScanAll(nullptr, text).empty());
  NumericMatcher m;
  m.AddPattern("###-###-####", "x");
  EXPECT_TRUE(ScanAll(&m, "").empty());
  NumericMatchScan scan(&m, text.data(), text.data() - 1);  // end before start
  char out[kNumericMatchTextSize];
  EXPECT_FALSE(NextNumericMatch(scan, out, nullptr, nullptr));
}

// A 79-byte output comes back uppercased and cut to 63 bytes.
TEST(NumericMatchScan, OutputsAreCutTo63Bytes) {
  NumericMatcher m;
  m.AddPattern("###", std::string(79, 'q').c_str());
  const std::vector<Found> found = ScanAll(&m, "123");
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(std::string(63, 'Q'), found[0].text);
}

class NumericMatchFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_temp.Path().empty());
    m_dir = m_temp.Path();
  }
  // Clearing the data directory keeps later tests from loading from this temporary path.
  void TearDown() override { SetAnalyzerDataDir(nullptr); }
  TestTempDir m_temp{"qrv_numeric"};
  std::string m_dir;
};

// Produces the obscured text form that the loader decodes from the XML.
std::string Obscured(const char* text) {
  QrvString out;
  tp_obscure(kObscureModeText, text, out);
  return out.CStr();
}

// With no file, the loader returns null. A record becomes a pattern only when it has both a match
// and an output1, so "555/1234" finds nothing.
TEST_F(NumericMatchFileTest, LoadsRecordsWithBothValues) {
  SetAnalyzerDataDir(m_dir.c_str());
  EXPECT_EQ(nullptr, LoadNumericMatcher(NumericMatchPath()));  // no file: no matcher
  std::filesystem::create_directory(m_dir + "/common");
  std::ofstream(m_dir + "/common/numeric_match.xml")
      << "<numeric_match>"
      << "<r><match>" << Obscured("###.####") << "</match><output1>" << Obscured("dot_###_####")
      << "</output1></r>"
      << "<r><match>" << Obscured("###/####") << "</match></r>"
      << "<r><output1>" << Obscured("nothing") << "</output1></r>"
      << "</numeric_match>";
  auto matcher = LoadNumericMatcher(NumericMatchPath());
  ASSERT_NE(nullptr, matcher);
  EXPECT_EQ(Strings{"DOT_555_1234"}, Texts(matcher.get(), "555.1234"));
  EXPECT_EQ(Strings{}, Texts(matcher.get(), "555/1234"));
}

// Rebuilding the XML from its .src file must give the shipped file byte for byte. The loaded
// matcher must then cover US layouts, UK forms with "(0)" and "0044", and a French number. A local
// number with extra trailing digits must not match.
TEST(NumericMatchShippedFile, MatchesItsSourceAndTheUsualLayouts) {
  std::ifstream sourceFile(QRV_SOURCE_DIR "/data/common/numeric_match.src");
  std::ifstream xmlFile(QRV_SOURCE_DIR "/data/common/numeric_match.xml");
  ASSERT_TRUE(sourceFile && xmlFile);
  std::stringstream source, shipped;
  source << sourceFile.rdbuf();
  shipped << xmlFile.rdbuf();
  std::string xml, error;
  ASSERT_TRUE(BuildNumericMatchXml(source.str(), xml, error)) << error;
  EXPECT_EQ(xml, shipped.str()) << "regenerate with qrv datafile numeric";

  auto matcher = LoadNumericMatcher(QrvString(QRV_SOURCE_DIR "/data/common/numeric_match.xml"));
  ASSERT_NE(nullptr, matcher);
  const Strings us{"PHONE_FULL_415_555_1234"};
  for (const char* text : {"(415) 555-1234", "(415)555-1234", "415-555-1234", "415.555.1234",
                           "415 555 1234", "415/555-1234", "1-415-555-1234", "1 (415) 555-1234",
                           "+1 415-555-1234", "+1 (415) 555-1234", "+1.415.555.1234",
                           "Tel:415-555-1234", "call 1.415.555.1234, now"}) {
    EXPECT_EQ(us, Texts(matcher.get(), text)) << text;
  }
  EXPECT_EQ(Strings{"PHONE_FULL_+44_20_7946_0958"}, Texts(matcher.get(), "+44 20 7946 0958"));
  EXPECT_EQ(Strings{"PHONE_FULL_+44_20_7946_0958"}, Texts(matcher.get(), "+44 (0)20 7946 0958"));
  EXPECT_EQ(Strings{"PHONE_FULL_+44_20_7946_0958"}, Texts(matcher.get(), "0044 20 7946 0958"));
  EXPECT_EQ(Strings{"PHONE_FULL_+33_1_23_45_67_89"}, Texts(matcher.get(), "+33 1 23 45 67 89"));
  EXPECT_EQ(Strings{"PHONE_LOCAL_555_1234"}, Texts(matcher.get(), "555-1234"));
  EXPECT_EQ(Strings{}, Texts(matcher.get(), "555-1234-5"));
  EXPECT_EQ(Strings{}, Texts(matcher.get(), "415-555-12345"));
}

// A source line is a pattern, a tab, then an output. "555" with no tab fails. Lines starting with
// '#' are comments. A non-ASCII byte such as 0xE9 is rejected. A pattern one byte over
// kMaxSourcePattern fails, and the error names the line.
TEST(DataFileSources, NumericRecordsMustSurviveTheObscuredFormat) {
  std::string xml, error;
  EXPECT_FALSE(BuildNumericMatchXml("555\n", xml, error));
  ASSERT_TRUE(BuildNumericMatchXml("# comment\n###\tx\n", xml, error)) << error;
  EXPECT_NE(std::string::npos, xml.find("<rule>"));
  EXPECT_FALSE(BuildNumericMatchXml("###\tout\xe9\n", xml, error));
  EXPECT_FALSE(BuildNumericMatchXml(std::string(kMaxSourcePattern + 1, '#') + "\tx\n", xml, error));
  EXPECT_NE(std::string::npos, error.find("line 1")) << error;
  EXPECT_TRUE(BuildNumericMatchXml(std::string(kMaxSourcePattern, '#') + "\tx\n", xml, error));
}

}  // namespace
