#include "model/QrvCharsetGuess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The guess as defined on the whole text: when more than a tenth of the first 500 bytes are
// 8-bit, the first charset, in the order tried, whose score over the whole conversion
// exceeds 0.01.
std::string GuessOnWholeText(const std::string& body) {
  const size_t window = body.size() < 500 ? body.size() : 500;
  size_t high = 0;
  for (size_t i = 0; i < window; ++i) high += (static_cast<unsigned char>(body[i]) & 0x80) != 0;
  if (window == 0 || high * 10 <= window) return "";
  static constexpr const char* kTries[][2] = {
      {"big5", "zh_TW"}, {"gb18030", "zh_CN"}, {"shift_jis", "ja_JP"}};
  for (const auto& attempt : kTries)
    if (QrvCharsetScore(attempt[0], attempt[1], body.data(), static_cast<int32_t>(body.size())) >
        0.01)
      return attempt[0];
  return "";
}

// pad ASCII bytes, then unit repeated and cut to length bytes, then tail.
std::string Body(size_t pad, const std::string& unit, size_t length, const std::string& tail = "") {
  std::string body(pad, 'x');
  while (body.size() < length) body += unit;
  body.resize(length);
  return body + tail;
}

const std::string kGbText = "\xb5\xc4\xca\xc7";          // two common simplified characters
const std::string kBig5Text = "\xaa\xba\xac\x4f";        // the same two, traditional
const std::string kSjisText = "\x82\xcc\x82\xa0\x83\x4a";  // hiragana and katakana
const std::string kLatin1Text = "caf\xe9 cr\xe8me ";     // 8-bit, but no CJK text

// Long bodies are scored from a converted prefix; the result must be the whole text's in
// every case: texts cut in the middle of a character at the prefix's end, texts whose CJK
// part starts beyond the window, zero bytes, and texts that only look 8-bit at the start.
TEST(CharsetGuess, LongBodiesGuessAsTheWholeTextDoes) {
  struct Case {
    std::string body;
    const char* expected;
  };
  std::vector<Case> cases;
  for (size_t pad : {0, 1, 2, 3}) {
    for (size_t length : {300, 2013, 2015, 2016, 2017, 2018, 2019, 2032, 2033, 5000, 70001}) {
      cases.push_back({Body(pad, kGbText, length), "gb18030"});
      cases.push_back({Body(pad, kBig5Text, length), "big5"});
      cases.push_back({Body(pad, kSjisText, length), "shift_jis"});
    }
  }
  // The window holds Latin-1 text only: CJK text further on does not count.
  cases.push_back({Body(0, kLatin1Text, 3000, Body(0, kGbText, 4000)), ""});
  cases.push_back({Body(0, kLatin1Text, 600, Body(0, kGbText, 4000)), ""});
  // Zero bytes between the characters, and a run of them before the text.
  cases.push_back({Body(0, std::string("\xb5\xc4\0\0", 4), 6000), "gb18030"});
  cases.push_back({Body(0, std::string("\xaa\xba\0", 3), 6000), "big5"});
  cases.push_back({std::string(1500, '\0') + Body(0, kGbText, 6000), ""});
  // A character cut off by the end of the text.
  cases.push_back({Body(0, kSjisText, 4999), "shift_jis"});
  cases.push_back({Body(0, kGbText, 5000, "\x81\x30\x81"), "gb18030"});

  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& body = cases[i].body;
    QrvString out("stale");
    const bool guessed = QrvGuessCjkCharset(body.data(), static_cast<int32_t>(body.size()), out);
    EXPECT_EQ(out.CStr(), std::string(cases[i].expected)) << "case " << i;
    EXPECT_EQ(out.CStr(), GuessOnWholeText(body)) << "case " << i;
    EXPECT_EQ(guessed, !out.IsEmpty()) << "case " << i;
  }
}

}  // namespace
