/*
 * Checks the obscuring codec through its two entry points. tp_obscure writes text into a QrvString
 * using a mode's symbol alphabet. tp_unobscure decodes it into a caller buffer of a given capacity
 * and returns the decoded length. The helpers wrap each call so the tests can compare std::string
 * values. The tests cover the alphabet data file, round trips in both modes, length cuts,
 * characters outside the alphabets, and decoder errors printed on standard output.
 */
#include "analyzers/ObscuredText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

// Marks the test failed, without stopping it, when tp_obscure refuses the mode or text; the
// returned text is then whatever the QrvString holds.
std::string Obscure(int mode, const std::string& text) {
  QrvString out;
  EXPECT_TRUE(tp_obscure(mode, text.c_str(), out));
  return out.CStr();
}

std::string Unobscure(int mode, const std::string& text, int capacity = 200) {
  // The buffer is prefilled with a non-zero byte, so a decoder that writes no terminator shows up
  // as a length mismatch below.
  std::string out(static_cast<size_t>(capacity), '\x55');
  const int32_t length = tp_unobscure(mode, text.c_str(), out.data(), capacity);
  // The returned count must equal the length up to the first zero byte; a terminator written early
  // or late fails here.
  EXPECT_EQ(static_cast<size_t>(length), std::strlen(out.c_str()));
  return out.c_str();
}

TEST(ObscuredText, AlphabetsFileAgreesWithCompiledTables) {
  // The data file holds one alphabet per line as a name, a tab and the symbols; empty lines and
  // lines starting with '#' are skipped.
  std::ifstream in(QRV_SOURCE_DIR "/data/keytable/alphabets.txt");
  ASSERT_TRUE(in) << "data/keytable/alphabets.txt";
  std::map<std::string, std::string> file;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(std::string::npos, tab) << line;
    file[line.substr(0, tab)] = line.substr(tab + 1);
  }
  // There must be exactly four names, and each list must equal the table ObscuredAlphabet returns
  // for that name.
  ASSERT_EQ(4u, file.size());
  for (const auto& [name, symbols] : file) {
    const char* compiled = ObscuredAlphabet(name.c_str());
    ASSERT_NE(nullptr, compiled) << name;
    EXPECT_EQ(symbols, compiled) << name;
  }
  EXPECT_EQ(64u, file["domain-obscured"].size());
  EXPECT_EQ(39u, file["domain-plain"].size());
  EXPECT_EQ(80u, file["text-obscured"].size());
  // The text-mode obscured alphabet extends the domain one: its first 64 symbols are the whole
  // domain alphabet.
  EXPECT_EQ(file["domain-obscured"], file["text-obscured"].substr(0, 64));
  EXPECT_EQ(69u, file["text-plain"].size());
  for (const char* name : {"domain-obscured", "text-obscured"}) {
    const std::string& symbols = file[name];
    // find returns the first index of a symbol, so it equals i only when that symbol appears
    // nowhere earlier; a repeat would make decoding ambiguous.
    for (size_t i = 0; i < symbols.size(); ++i)
      EXPECT_EQ(i, symbols.find(symbols[i])) << name << ": symbol repeated";
  }
}

TEST(ObscuredText, RoundTripsInBothModes) {
  const struct {
    int mode;
    const char* plain;
    const char* decoded;
  } cases[] = {
      {kObscureModeText, "(###) ###-####", "(###) ###-####"},
      {kObscureModeText, "PHONE_FULL_###_###_####", "phone_full_###_###_####"},
      {kObscureModeText, " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {kObscureModeText, "", ""},
      {kObscureModeDomain, "Example.COM", "example.com"},
      {kObscureModeDomain, "my-host9.example", "my-host9.example"},
      {kObscureModeDomain, "a_b", "a_b"},
      {kObscureModeDomain, "", ""},
  };
  // The decoded text is compared with the expected form rather than the input, because letters
  // come back lowercased, e.g. "Example.COM" gives "example.com".
  for (const auto& c : cases) {
    const std::string obscured = Obscure(c.mode, c.plain);
    EXPECT_EQ(c.decoded, Unobscure(c.mode, obscured)) << c.plain;
  }
}

TEST(ObscuredText, SymbolCountsAndCuts) {
  // Domain values are always 27 symbols long, for an empty input as for 26 characters; a longer
  // text is cut to its first 26 characters, as the "tail" case shows.
  EXPECT_EQ(27u, Obscure(kObscureModeDomain, "a.b").size());
  EXPECT_EQ(27u, Obscure(kObscureModeDomain, "").size());
  const std::string d26(26, 'z');
  EXPECT_EQ(27u, Obscure(kObscureModeDomain, d26).size());
  EXPECT_EQ(d26, Unobscure(kObscureModeDomain, Obscure(kObscureModeDomain, d26 + "tail")));

  // Text values grow with the input: 3 characters give 3 + 5 = 8 symbols, and 66 characters are
  // cut to 64, giving 64 + 5 = 69.
  EXPECT_EQ(3u + 5u, Obscure(kObscureModeText, "abc").size());
  const std::string t64(64, '7');
  EXPECT_EQ(69u, Obscure(kObscureModeText, t64 + "89").size());
  EXPECT_EQ(t64, Unobscure(kObscureModeText, Obscure(kObscureModeText, t64 + "89")));
}

TEST(ObscuredText, OtherCharacters) {
  // Mode 0 writes them as '_'; mode 1 as a zero byte, which ends the decoded text.
  EXPECT_EQ("a_b", Unobscure(kObscureModeDomain, Obscure(kObscureModeDomain, "a*b")));
  EXPECT_EQ("a", Unobscure(kObscureModeText, Obscure(kObscureModeText, "a\tb")));
  // ObscurableText reports false for a character outside the alphabet, for '_' in domain mode even
  // though it round-trips, for a non-ASCII byte, for more than 64 characters and for an unknown
  // mode.
  EXPECT_FALSE(ObscurableText(kObscureModeDomain, "a*b"));
  EXPECT_FALSE(ObscurableText(kObscureModeDomain, "a_b"));
  EXPECT_FALSE(ObscurableText(kObscureModeText, "a\xe9"));
  EXPECT_TRUE(ObscurableText(kObscureModeText, "Tel: (###)"));
  EXPECT_FALSE(ObscurableText(kObscureModeText, std::string(65, 'a').c_str()));
  EXPECT_FALSE(ObscurableText(7, "a"));
  QrvString out;
  // tp_obscure returns false for an unknown mode and for a null text.
  EXPECT_FALSE(tp_obscure(7, "a", out));
  EXPECT_FALSE(tp_obscure(kObscureModeText, nullptr, out));
}

TEST(ObscuredText, DecoderEdges) {
  const std::string value = Obscure(kObscureModeText, "12345");
  // Capacity 1: the count error at once, and the empty text.
  testing::internal::CaptureStdout();
  // With capacity 1 only the terminator fits, so the decoder prints its count error at once and
  // yields empty text.
  EXPECT_EQ("", Unobscure(kObscureModeText, value, 1));
  EXPECT_EQ("error in tp_unobscure count=1\n", testing::internal::GetCapturedStdout());
  // A small capacity keeps what fits.
  testing::internal::CaptureStdout();
  // Capacity 4 holds three characters plus the terminator, so "123" of "12345" is kept while the
  // same message is printed with count=4.
  EXPECT_EQ("123", Unobscure(kObscureModeText, value, 4));
  EXPECT_EQ("error in tp_unobscure count=4\n", testing::internal::GetCapturedStdout());
  // A value of only a first symbol, an empty or null text, an unknown mode: empty.
  EXPECT_EQ("", Unobscure(kObscureModeText, value.substr(0, 1)));
  EXPECT_EQ("", Unobscure(kObscureModeText, ""));
  char out[8] = "xxxxxxx";
  EXPECT_EQ(0, tp_unobscure(kObscureModeText, nullptr, out, sizeof out));
  EXPECT_STREQ("", out);
  // An unknown mode and a zero capacity both make tp_unobscure return 0.
  EXPECT_EQ(0, tp_unobscure(5, value.c_str(), out, sizeof out));
  EXPECT_EQ(0, tp_unobscure(kObscureModeText, value.c_str(), out, 0));
  // Without end symbols the value ends with the text.
  EXPECT_EQ("12345", Unobscure(kObscureModeText, value.substr(0, 6)));
}

TEST(ObscuredText, ValuePastTheEndValueStops) {
  // Find a symbol that decodes past the end value after the first one of a value.
  const std::string value = Obscure(kObscureModeText, "9");
  const std::string symbols = ObscuredAlphabet("text-obscured");
  // Every alphabet symbol is tried as the third symbol of the value for "9"; the first one that
  // makes the decoder print ends the search.
  for (char s : symbols) {
    std::string bad = value.substr(0, 2) + s;
    testing::internal::CaptureStdout();
    const std::string decoded = Unobscure(kObscureModeText, bad);
    const std::string printed = testing::internal::GetCapturedStdout();
    // A symbol that decodes without printing is inside the accepted range, so the loop moves on to
    // the next one.
    if (printed.empty()) continue;
    // The "9" already read must survive the stop, and the message must begin with the val= form.
    EXPECT_EQ("9", decoded);
    EXPECT_EQ(0u, printed.find("error in tp_unobscure val="));
    return;
  }
  // Reached only when no symbol of the alphabet triggered the message.
  FAIL() << "no symbol decoded past the end value";
}

}  // namespace
