/*
 * Checks BuildPhoneTokens, which reads a number of a leading 1 and ten digits from text bounded by
 * an end pointer. It reports how many characters it consumed and writes "PHONE_FULL_" and
 * "PHONE_AREA_" tokens into fixed buffers. The case table records which spacings and endings are
 * accepted.
 */
#include "analyzers/PhoneTokens.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BuildPhoneTokens, TheRuleAndItsFailures) {
  const struct {
    const char* text;
    int consumed;  // -1: the rule fails
  } cases[] = {
      {"14155551234", 11},
      {"1 415 555 1234", 14},
      {"1 415 555 1234 next", 15},  // the blank after the number belongs to it
      {"14155551234, more", 11},    // ends at the comma
      {"1415 5551234x", 12},
      {"1-415-555-1234", -1},
      {"141555512345", -1},
      {"1 415 555 1234 5", -1},     // an eleventh digit after a blank
      {"1415555123", -1},           // nine digits after the 1
      {"1415555123,4", -1},
      {"24155551234", -1},
      {"1", -1},
  };
  for (const auto& c : cases) {
    PhoneTokenBuffers buffers;
    // consumed starts at 99 so a failure is seen to reset it to 0, and the buffers must then hold
    // only their prefixes.
    int32_t consumed = 99;
    const char* end = c.text + std::string(c.text).size();
    const bool ok = BuildPhoneTokens(buffers, c.text, &consumed, end);
    if (c.consumed < 0) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(0, consumed) << c.text;
      EXPECT_STREQ("PHONE_FULL_", buffers.full) << c.text;
      EXPECT_STREQ("PHONE_AREA_", buffers.area) << c.text;
    } else {
      ASSERT_TRUE(ok) << c.text;
      EXPECT_EQ(c.consumed, consumed) << c.text;
      EXPECT_STREQ("PHONE_FULL_415_555_1234", buffers.full) << c.text;
      EXPECT_STREQ("PHONE_AREA_415", buffers.area) << c.text;
    }
  }
}

TEST(BuildPhoneTokens, StopsAtTheTextEnd) {
  const std::string text = "14155551234999";
  PhoneTokenBuffers buffers;
  int32_t consumed = 0;
  // The end pointer bounds the read: ending right after eleven digits succeeds though more digits
  // follow, while ten digits, an empty range or a null text fail.
  EXPECT_TRUE(BuildPhoneTokens(buffers, text.data(), &consumed, text.data() + 11));
  EXPECT_EQ(11, consumed);
  EXPECT_FALSE(BuildPhoneTokens(buffers, text.data(), &consumed, text.data() + 10));
  EXPECT_FALSE(BuildPhoneTokens(buffers, text.data(), &consumed, text.data()));
  EXPECT_FALSE(BuildPhoneTokens(buffers, nullptr, &consumed, nullptr));
}

}  // namespace
