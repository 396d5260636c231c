/*
 * Exercises QrvUtf16String, a growable buffer of 16-bit units that keeps a zero terminator after
 * its last unit. The tests cover how capacity grows in bytes, how edits and unit comparisons
 * behave at their edges, and what state a failed allocation leaves behind. QrvFailNextAllocations
 * from QrvAlloc forces the allocator to fail on demand.
 */
#include "model/QrvUtf16String.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/QrvAlloc.h"

namespace {

TEST(QrvUtf16String, GrowthSteps) {
  QrvUtf16String s;
  EXPECT_EQ(s.CharCount(), 0);
  // Capacity is counted in bytes with the terminator included, so 20 bytes hold 9 units plus the
  // 2-byte terminator.
  EXPECT_EQ(s.Capacity(), 20);
  std::vector<uint16_t> units(9, u'a');
  ASSERT_TRUE(s.Append(units.data(), 9));  // 18 bytes and the terminator fit
  EXPECT_EQ(s.Capacity(), 20);
  ASSERT_TRUE(s.AppendChar(u'b'));         // 22 bytes needed: next 20-byte step
  EXPECT_EQ(s.Capacity(), 40);
  EXPECT_EQ(s.Buffer()[9], u'b');
  EXPECT_EQ(s.Buffer()[10], 0);
  struct Step { int32_t request; int32_t capacity; };
  // The growth rule is chosen by the capacity before growing, not by the request: at 4,002 bytes a
  // request for 20,000 units still gets the +1,000 step, and the +100,000 step applies only once
  // capacity has reached 21,002.
  const Step steps[] = {
      {41, 60},        // odd request raised to 42, plus the terminator: 44 > 40
      {1500, 1520},    // below 1,000: ((1502 - 20) / 20 + 1) * 20 + 20
      {3000, 4002},    // below 10,000: need + 1,000
      {20000, 21002},  // still below 10,000 before growing
      {30000, 130002}, // beyond: need + 100,000
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(s.Reserve(step.request));
    EXPECT_EQ(s.Capacity(), step.capacity) << step.request;
  }
  // Reserve only raises capacity; the ten units already stored survive every regrowth.
  EXPECT_EQ(s.CharCount(), 10);
  EXPECT_EQ(s.Buffer()[0], u'a');
}

TEST(QrvUtf16String, EditAndCompareUnits) {
  const uint16_t hello[] = {u'h', u'e', u'l', u'l', u'o'};
  QrvUtf16String s;
  ASSERT_TRUE(s.Assign(hello, 5));
  EXPECT_EQ(s.ByteLength(), 10);
  EXPECT_TRUE(s.StartsWithUnits(hello, 2));
  EXPECT_TRUE(s.EndsWithUnits(hello + 3, 2));
  EXPECT_FALSE(s.EndsWithUnits(hello, 2));
  EXPECT_FALSE(s.StartsWithUnits(hello, 6));
  EXPECT_FALSE(s.StartsWithUnits(nullptr, 1));
  // Erase clamps a count that runs past the end, so "ello" goes and "h" is left; an erase that
  // starts at the count fails.
  EXPECT_TRUE(s.Erase(1, 100));
  EXPECT_EQ(s.CharCount(), 1);
  EXPECT_FALSE(s.Erase(1, 1));
  // Appending from the string's own buffer must still read the unit correctly while the buffer may
  // be reallocated.
  EXPECT_TRUE(s.Append(s.Buffer(), 1));  // from itself
  EXPECT_EQ(s.CharCount(), 2);
  EXPECT_EQ(s.Buffer()[1], u'h');
  QrvUtf16String copy(s);
  EXPECT_EQ(copy.CharCount(), 2);
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.Buffer()[0], 0);
}

TEST(QrvUtf16String, FailedAllocationEmpties) {
  std::vector<uint16_t> units(100, u'x');
  QrvUtf16String s;
  ASSERT_TRUE(s.Append(units.data(), 5));
  QrvFailNextAllocations(1);
  EXPECT_FALSE(s.Append(units.data(), 100));
  // The failure empties the string instead of keeping the five earlier units, yet it still leaves
  // a terminated buffer that later appends can use.
  EXPECT_TRUE(s.IsEmpty());
  ASSERT_NE(s.Buffer(), nullptr);
  EXPECT_EQ(s.Buffer()[0], 0);
  EXPECT_TRUE(s.AppendChar(u'y'));
  EXPECT_EQ(s.CharCount(), 1);
}

}  // namespace
