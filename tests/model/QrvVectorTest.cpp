/*
 * Tests QrvStringVector and QrvPtrVector, which hold pointers to items and delete them on removal.
 * QrvStringVector owns heap QrvStrings, while QrvPtrVector frees through the function given to its
 * constructor and leaves items alone when it has none. Helpers count those frees in g_freed, build
 * heap ints, compare through pointers to element slots and join strings for easy checks. The tests
 * cover index bounds, clamped removal, ownership handed back by Take, growth past the first
 * blocks, sorting, and a failed growth that empties the vector without freeing anything.
 */
#include "model/QrvVector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/QrvAlloc.h"
#include "model/QrvString.h"

namespace {

int g_freed = 0;
void CountingFree(void* item) {
  ++g_freed;
  std::free(item);
}

int CompareInts(const void* a, const void* b) {
  // Sort passes pointers to the slots, and the slots hold int*, hence the double dereference; (x >
  // y) - (x < y) yields -1, 0 or 1 without the overflow a subtraction could hit.
  int x = **static_cast<int* const*>(a), y = **static_cast<int* const*>(b);
  return (x > y) - (x < y);
}

int* NewInt(int v) {
  auto* p = static_cast<int*>(std::malloc(sizeof(int)));
  *p = v;
  return p;
}

std::string Join(const QrvStringVector& v) {
  std::string out;
  for (int32_t i = 0; i < v.Count(); ++i) out += std::string(v.At(i)->CStr()) + ",";
  return out;
}

TEST(QrvVector, PushInsertTakeRemove) {
  QrvStringVector v;
  EXPECT_TRUE(v.IsEmpty());
  for (const char* t : {"a", "b", "c", "d"}) ASSERT_TRUE(v.PushCopy(t));
  EXPECT_TRUE(v.InsertAt(new QrvString("x"), 0));
  EXPECT_TRUE(v.InsertAt(new QrvString("y"), 5));  // at count: a push
  auto* rejected = new QrvString("z");
  // Valid positions run from 0 to the count, which is 6 here; a rejected item stays with the
  // caller, so the test deletes it.
  EXPECT_FALSE(v.InsertAt(rejected, 7));
  delete rejected;
  EXPECT_EQ(Join(v), "x,a,b,c,d,y,");
  EXPECT_EQ(v.At(-1), nullptr);
  EXPECT_EQ(v.At(6), nullptr);
  // Take removes the item without deleting it and hands ownership to the caller.
  std::unique_ptr<QrvString> taken(v.Take(1));
  EXPECT_STREQ(taken->CStr(), "a");
  EXPECT_EQ(v.Take(99), nullptr);
  v.RemoveRange(3, 100);  // clamped: deletes d and y
  EXPECT_EQ(Join(v), "x,b,c,");
  // A negative start or a zero count removes nothing.
  v.RemoveRange(-1, 1);
  v.RemoveRange(0, 0);
  EXPECT_EQ(v.Count(), 3);
  v.DeleteAll();
  EXPECT_EQ(v.Count(), 0);
}

TEST(QrvVector, GrowsPastTheFirstBlocks) {
  QrvStringVector v;
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(v.PushCopy(std::to_string(i).c_str()));
  // Inserting at the front of 400 items shifts every one of them, so the last string lands at
  // index 400.
  ASSERT_TRUE(v.InsertAt(new QrvString("first"), 0));
  EXPECT_EQ(v.Count(), 401);
  EXPECT_STREQ(v.At(0)->CStr(), "first");
  EXPECT_STREQ(v.At(400)->CStr(), "399");
}

TEST(QrvVector, PtrVectorFreesThroughItsFunctionAndSorts) {
  g_freed = 0;
  {
    QrvPtrVector v(CountingFree);
    for (int x : {5, 3, 9, 1}) v.Push(NewInt(x));
    v.Sort();  // no comparison yet: unchanged
    EXPECT_EQ(*static_cast<int*>(v.At(0)), 5);
    v.SetCompare(CompareInts);
    v.Sort();
    EXPECT_EQ(*static_cast<int*>(v.At(0)), 1);
    EXPECT_EQ(*static_cast<int*>(v.At(3)), 9);
    v.RemoveRange(0, 1);
    // Removal frees through CountingFree at once; the three items left are freed when v is
    // destroyed, which gives the 4 checked below.
    EXPECT_EQ(g_freed, 1);
  }
  EXPECT_EQ(g_freed, 4);
  int onStack = 7;
  QrvPtrVector unowned;  // no free function: items are left alone
  unowned.Push(&onStack);
  unowned.DeleteAll();
  ColorStack colours(CountingFree);
  colours.Push(NewInt(1));
}

TEST(QrvVector, FailedGrowthEmptiesWithoutDeleting) {
  g_freed = 0;
  int items[60];
  {
    QrvPtrVector v(CountingFree);
    // These stack addresses must never reach CountingFree, and g_freed confirms that the failed
    // growth dropped them without freeing.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(v.Push(&items[i]));
    QrvFailNextAllocations(1);
    EXPECT_FALSE(v.Push(&items[50]));  // the 51st needs a larger block
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(g_freed, 0);  // lost, not deleted
    int* one = NewInt(1);
    // After the failure the vector accepts items again, and this heap int is the only item freed
    // when v goes out of scope.
    EXPECT_TRUE(v.Push(one));
  }
  EXPECT_EQ(g_freed, 1);
}

}  // namespace
