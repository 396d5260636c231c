// JSON string literals of arbitrary message bytes: always valid JSON, valid UTF-8 kept.
#include "model/JsonString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct JsonCase {
  std::string in;
  std::string out;
};

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsValidUtf8) {
  const JsonCase cases[] = {
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"t\tn\nr\r", "\"t\\tn\\nr\\r\""},                   // the three common controls, short
      {std::string("\0x\x01\x1f", 4), "\"\\u0000x\\u0001\\u001f\""},  // other controls
      {"del\x7f", "\"del\x7f\""},                          // DEL is valid JSON as it is
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"caf\xe9!", "\"caf\\u00e9!\""},                     // a lone Latin-1 byte
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},       // no surrogates
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},                  // no overlong forms
      {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // nothing past U+10FFFF
      {"\xe2\x82", "\"\\u00e2\\u0082\""},                  // a sequence cut by the end
      {"\x80x", "\"\\u0080x\""},                           // a stray continuation byte
      {"", "\"\""},
  };
  for (const JsonCase& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
  std::string appended = "[";
  AppendJsonString(appended, "x");
  EXPECT_EQ(appended, "[\"x\"");
}

}  // namespace
