// HTML-in-RTF de-encapsulation: the rules of the scanner, one small case each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/RtfHtml.h"

namespace {

// Runs rtfToHtml in place on a copy with a trailing NUL. Length goes in as the RTF size and comes
// out as the HTML size plus the terminator, which is checked and then dropped.
std::string Convert(const std::string& rtf, int codePage = 1252) {
  std::vector<char> buffer(rtf.begin(), rtf.end());
  buffer.push_back('\0');
  int32_t length = static_cast<int32_t>(rtf.size());
  rtfToHtml(buffer.data(), &length, codePage);
  EXPECT_GE(length, 1);
  EXPECT_EQ(buffer[length - 1], '\0');
  return std::string(buffer.data(), length - 1);
}

// Only the first \from word counts: \fromtext before \fromhtml1 marks the text as not HTML.
TEST(IsHtmlRtf, FirstFromDecides) {
  const std::string html = "{\\rtf1\\ansi\\fromhtml1 \\deff0{...}}";
  const std::string text = "{\\rtf1\\ansi\\fromtext \\fromhtml1}";
  EXPECT_TRUE(isHtmlRtf(html.data(), static_cast<int32_t>(html.size())));
  EXPECT_FALSE(isHtmlRtf(text.data(), static_cast<int32_t>(text.size())));
  // 17 is the length of the literal, so the whole text is searched.
  EXPECT_FALSE(isHtmlRtf("{\\rtf1 no marker}", 17));
  EXPECT_FALSE(isHtmlRtf("\\fromht", 7));  // cut before "html" ends
  // A null buffer is rejected whatever the length.
  EXPECT_FALSE(isHtmlRtf(nullptr, 5));
}

// One scanner rule per case: a name for the test listing, the RTF input, the code page for \'
// escapes, and the expected output.
struct Case {
  const char* name;
  std::string rtf;
  int codePage;
  std::string html;
};

// The test listing shows the case's name, not the bytes of the structure.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RtfToHtml : public testing::TestWithParam<Case> {};

TEST_P(RtfToHtml, Converts) {
  const Case& c = GetParam();
  EXPECT_EQ(Convert(c.rtf, c.codePage), c.html);
}

// A common RTF header with \fromhtml1; most cases append their body to it.
const std::string kHead = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl}\r\n";

// Some rules the cases fix: nothing is output without an htmltag group; an mhtmltag replaces the
// htmltag of the same number; \par gives CR LF, \tab gives three spaces, and \pard is read as \par
// followed by d; \' escapes follow the code page, or the \lang set in the first \htmlrtf block,
// and are dropped at 0 and 65001; text after \htmlrtf is skipped up to \htmlrtf0 or the end. The
// last argument names each instance after its Case.
INSTANTIATE_TEST_SUITE_P(
    Rules, RtfToHtml,
    testing::Values(
        Case{"tags_and_text", kHead + "{\\*\\htmltag84 <b>}Hello{\\*\\htmltag92 </b>}}", 1252, "<b>Hello</b>"},
        Case{"no_htmltag_gives_nothing", "{\\rtf1\\fromhtml1 just text}", 1252, ""},
        Case{"mhtmltag_replaces_htmltag",
             kHead + "{\\*\\htmltag0 }{\\*\\mhtmltag5 <a href=\"cid:x\">}{\\*\\htmltag5 <a href=\"y\">}z",
             1252, "<a href=\"cid:x\">z"},
        Case{"mhtmltag_other_number", kHead + "{\\*\\htmltag0 }{\\*\\mhtmltag5 <i>}{\\*\\htmltag6 <u>}", 1252, "<i><u>"},
        Case{"par_tab", kHead + "{\\*\\htmltag0 x}a\\par b\\tab c\\pard d", 1252, "xa\r\nb   c\r\nd d"},
        Case{"li_fi", kHead + "{\\*\\htmltag0 }\\li720 a\\fi-360 b", 1252, "ab"},
        Case{"hex_1252", kHead + "{\\*\\htmltag0 }caf\\'e9!", 1252, "caf\xC3\xA9!"},
        Case{"hex_run_932", kHead + "{\\*\\htmltag0 }\\'82\\'a0", 932, "\xE3\x81\x82"},
        Case{"hex_cp0_dropped", kHead + "{\\*\\htmltag0 }caf\\'e9!", 0, "caf!"},
        Case{"hex_utf8_dropped", kHead + "{\\*\\htmltag0 }caf\\'c3\\'a9!", 65001, "caf!"},
        Case{"hex_bad_digits_repeat", kHead + "{\\*\\htmltag0 }\\'41\\'zz", 1252, "AA"},
        // The two characters are read as "%x" reads them: a sign, and blanks before one digit.
        Case{"hex_minus_sign", kHead + "{\\*\\htmltag0 }\\'-5", 1252, "\xC3\xBB"},
        Case{"hex_blanks_before_digit", kHead + "{\\*\\htmltag0 }\\'e9\\'\t9\\'\v9\\'\f9\\'\r9\\'\n9\\' 9\\'+9", 1252,
             "\xC3\xA9\t\t\t\t\t\t\t"},
        Case{"hex_sign_or_blank_alone_repeats", kHead + "{\\*\\htmltag0 }\\'41\\'-z\\' -\\'\t ", 1252, "AAAA"},
        Case{"unicode_escape", kHead + "{\\*\\htmltag0 }\\u8364?x|", 1252, "\xE2\x82\xAC|"},
        Case{"unicode_negative", kHead + "{\\*\\htmltag0 }\\u-3908?y|", 1252, "\xEF\x82\xBCy|"},
        Case{"unicode_surrogates", kHead + "{\\*\\htmltag0 }\\u-10179?\\u-8694?", 1252, "\xF0\x9F\x98\x8A"},
        Case{"unicode_at_end", kHead + "{\\*\\htmltag0 }\\u66", 1252, "B"},
        Case{"pntext", kHead + "{\\*\\htmltag0 }{\\pntext 1.\\tab}item", 1252, "item"},
        Case{"htmlrtf_skipped", kHead + "{\\*\\htmltag0 }a\\htmlrtf {\\b junk}\\htmlrtf0 b", 1252, "ab"},
        Case{"htmlrtf_unclosed", kHead + "{\\*\\htmltag0 }a\\htmlrtf junk", 1252, "a"},
        Case{"lang_1049", kHead + "{\\*\\htmltag0 }\\htmlrtf \\lang1049 \\htmlrtf0 \\'e4\\'e0", 1252,
             "\xD0\xB4\xD0\xB0"},
        Case{"lang_only_first",
             kHead + "{\\*\\htmltag0 }\\htmlrtf \\lang1049 \\htmlrtf0 \\htmlrtf \\lang1032 \\htmlrtf0 \\'e4", 1252,
             "\xD0\xB4"},
        Case{"lang_not_a_number", kHead + "{\\*\\htmltag0 }\\htmlrtf \\lang\\f1\\htmlrtf0 \\'e9", 1251, "\xC3\xA9"},
        Case{"lang_unicode_only_locale", kHead + "{\\*\\htmltag0 }\\htmlrtf \\lang1081 \\htmlrtf0 \\'e9", 1252, ""},
        Case{"escaped_braces", kHead + "{\\*\\htmltag0 }\\{x\\}", 1252, "{x}"},
        Case{"direction_words", kHead + "{\\*\\htmltag0 }\\rtlch\\ltrch a", 1252, " a"},
        Case{"other_words_copied", kHead + "{\\*\\htmltag0 }\\b bold\r\n", 1252, "\\b bold"},
        Case{"skips_stop_at_end", kHead + "{\\*\\htmltag0 }\\'e", 1252, "\x0E"},
        Case{"tag_number_at_end", kHead + "{\\*\\htmltag12", 1252, ""}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// An empty buffer with length 0 comes back with length 1, just the terminator. A null buffer or a
// null length pointer must simply return, and a negative length is left unchanged.
TEST(RtfToHtml, NullAndEmptyArguments) {
  int32_t length = 0;
  char empty[1] = {'\0'};
  rtfToHtml(empty, &length, 1252);
  EXPECT_EQ(length, 1);
  rtfToHtml(nullptr, &length, 1252);
  rtfToHtml(empty, nullptr, 1252);
  length = -4;
  rtfToHtml(empty, &length, 1252);
  EXPECT_EQ(length, -4);
}

}  // namespace
