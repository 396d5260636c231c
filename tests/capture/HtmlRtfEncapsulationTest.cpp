// Encapsulated HTML comes back out of rtfToHtml unchanged, whatever the code page.
#include <gtest/gtest.h>

#include <string>

#include "capture/HtmlRtfEncapsulation.h"
#include "capture/RtfHtml.h"

namespace {

// Each HTML text, wrapped by EncapsulateHtmlInRtf, must be recognized as HTML-in-RTF and come back
// out of rtfToHtml.
TEST(HtmlRtfEncapsulation, RoundTripsThroughTheScanner) {
  const std::string cases[] = {
      "",
      "text before any tag <b>bold</b>",
      "<html><body><p>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x8A \xE6\x97\xA5\xE6\x9C\xAC</p></body></html>",
      "<a href=\"x\\y\">\\par \\li20 \\'e9 \\u8364 \\htmlrtf \\{</a>",
      "{braces} and } { alone",
      "tabs\tand\x01" "controls\x7F",
      "<pre>line one\nline two\r\nline three</pre>",
      "<br><p>para</p><BR/>",
      "unclosed <tag",
  };
  // Equal to the inputs except in the pre case, where the lone line break comes back as CR LF and
  // the one already written as CR LF stays as it is.
  const std::string expected[] = {
      "",
      "text before any tag <b>bold</b>",
      "<html><body><p>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x8A \xE6\x97\xA5\xE6\x9C\xAC</p></body></html>",
      "<a href=\"x\\y\">\\par \\li20 \\'e9 \\u8364 \\htmlrtf \\{</a>",
      "{braces} and } { alone",
      "tabs\tand\x01" "controls\x7F",
      "<pre>line one\r\nline two\r\nline three</pre>",
      "<br><p>para</p><BR/>",
      "unclosed <tag",
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string rtf = EncapsulateHtmlInRtf(cases[i]);
    ASSERT_TRUE(isHtmlRtf(rtf.data(), static_cast<int32_t>(rtf.size())));
    // The result must not depend on the code page, including 0 and 65001, for any text, multi-byte
    // UTF-8 included.
    for (int codePage : {0, 1252, 932, 65001}) {
      // rtfToHtml works in place and ends its output with a NUL counted in length, so the buffer
      // gets room for that NUL and the comparison drops it.
      std::string buffer = rtf + '\0';
      int32_t length = static_cast<int32_t>(rtf.size());
      rtfToHtml(buffer.data(), &length, codePage);
      EXPECT_EQ(buffer.substr(0, length - 1), expected[i]) << i << " at code page " << codePage;
    }
  }
}

}  // namespace
