// The shared byte classes against the C library in the "C" locale, over every byte value:
// the scanners that used isspace, isdigit, tolower and friends keep their exact sets, and
// no byte above 0x7F (a plain char of either sign) falls into a class.
#include "model/AsciiClass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

namespace {

TEST(AsciiClass, EveryByteMatchesTheCLocale) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(b);
    const auto c = static_cast<char>(b);  // the same byte as a plain char, negative above 0x7F
    EXPECT_EQ(ascii::IsCBlank(c), std::isspace(u) != 0) << b;
    EXPECT_EQ(ascii::IsMailBlank(c), u == ' ' || u == '\t' || u == '\r' || u == '\n') << b;
    EXPECT_EQ(ascii::IsDigit(c), std::isdigit(u) != 0) << b;
    EXPECT_EQ(ascii::IsAlpha(c), std::isalpha(u) != 0) << b;
    EXPECT_EQ(ascii::IsAlnum(c), std::isalnum(u) != 0) << b;
    EXPECT_EQ(ascii::IsHexDigit(c), std::isxdigit(u) != 0) << b;
    EXPECT_EQ(ascii::ToLower(u), std::tolower(u)) << b;
    EXPECT_EQ(ascii::ToUpper(u), std::toupper(u)) << b;
    EXPECT_EQ(ascii::ToLower(c), static_cast<char>(std::tolower(u))) << b;
    const int hex = std::isxdigit(u) ? (std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10) : -1;
    EXPECT_EQ(ascii::HexValue(c), hex) << b;
  }
}

}  // namespace
