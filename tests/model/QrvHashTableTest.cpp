#include "model/QrvHashTable.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <openssl/sha.h>  // the generator check runs where libcrypto is
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/QrvAlloc.h"
#include "model/QrvVector.h"
#include "model/QrvWriter.h"

namespace {

std::vector<std::string> ToList(const QrvStringVector* v) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < v->Count(); ++i) out.emplace_back(v->At(i)->CStr());
  return out;
}

std::vector<std::string> KeysOf(const QrvSimpleHashTable& table) {
  std::unique_ptr<QrvStringVector> keys(table.Keys());
  return ToList(keys.get());
}

// CRC register values computed independently (Python: zlib.crc32(key) ^ 0xFFFFFFFF).
TEST(QrvHashKey, RegisterWithoutFinalInversion) {
  struct Case { const char* key; uint32_t value; };
  const Case cases[] = {
      {"", 0xFFFFFFFFu},        {"a", 0x174841BCu},   {"TP1", 0x806EFDEFu},
      {"IP1", 0x9490CDCCu},     {"123456789", 0x340BC6D9u},
  };
  for (const Case& c : cases) EXPECT_EQ(QrvHashKey(c.key), c.value) << c.key;
}

TEST(QrvStringMap, IterationOrderFollowsBucketsAndRecency) {
  // Buckets modulo 10: TP1 5, a 8, c 0, TP2 5, PH 0, IP0 6, URL 5, b 4, IP1 6, A 0.
  QrvStringMap map;
  EXPECT_EQ(map.BucketCount(), 10);
  for (const char* key : {"TP1", "a", "c", "TP2", "PH", "IP0", "URL", "b", "IP1", "A"})
    map.Set(key, (std::string("v") + key).c_str());
  const std::vector<std::string> expected = {"A",   "PH",  "c",   "b",   "URL",
                                             "TP2", "TP1", "IP1", "IP0", "a"};
  EXPECT_EQ(KeysOf(map), expected);
  EXPECT_EQ(map.Count(), 10);
  EXPECT_EQ(map.InsertCount(), 10);
  EXPECT_EQ(map.CollisionCount(), 5);

  map.Set("TP2", "again");  // an overwrite keeps the place and the counters
  EXPECT_EQ(KeysOf(map), expected);
  EXPECT_EQ(map.InsertCount(), 10);
  std::unique_ptr<QrvStringVector> values(map.Values());
  EXPECT_EQ(ToList(values.get())[5], "again");
  EXPECT_STREQ(map.Get("URL"), "vURL");

  map.Remove("PH");
  map.Set("PH", "back");  // a new insert goes to the head of its chain
  std::vector<std::string> after = {"PH", "A", "c", "b", "URL", "TP2", "TP1", "IP1", "IP0", "a"};
  EXPECT_EQ(KeysOf(map), after);
  EXPECT_EQ(map.InsertCount(), 11);
}

TEST(QrvStringMap, SizedMapUsesTwiceTheBuckets) {
  QrvStringMap map(3);  // 6 buckets: a 0x174841BC % 6 = 0, b 0x8E411006 % 6 = 4, c 0xF9462090 % 6 = 0
  EXPECT_EQ(map.BucketCount(), 6);
  map.Set("c", "3");
  map.Set("a", "1");
  map.Set("b", "2");
  EXPECT_EQ(KeysOf(map), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(QrvStringMap, NullValuesMissingKeysAndRemoval) {
  QrvStringMap map;
  map.Set("k", nullptr);
  const char* out = "sentinel";
  void* raw = &out;
  EXPECT_TRUE(map.Lookup("k", &raw));
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(map.Get("k"), nullptr);
  EXPECT_FALSE(map.Lookup("K", nullptr));  // case-sensitive
  EXPECT_FALSE(map.Lookup(nullptr, nullptr));
  map.Set(nullptr, "ignored");
  map.Remove("absent");
  map.Remove(nullptr);
  EXPECT_EQ(map.Count(), 1);
  map.Remove("k");
  map.Remove("k");
  EXPECT_EQ(map.Count(), 0);
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_TRUE(KeysOf(map).empty());
  map.Set("", "empty key");
  EXPECT_STREQ(map.Get(""), "empty key");
}

TEST(QrvStringMap, ArenaOverflowGoesToTheHeap) {
  QrvStringMap map;
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back("key-" + std::to_string(i));
  for (const auto& k : keys) map.Set(k.c_str(), k.c_str());
  EXPECT_FALSE(map.AllInArena());
  EXPECT_EQ(map.Count(), 300);
  for (const auto& k : keys) ASSERT_STREQ(map.Get(k.c_str()), k.c_str());
  for (int i = 0; i < 300; i += 2) map.Remove(keys[i].c_str());  // arena and heap nodes
  EXPECT_EQ(map.Count(), 150);
  EXPECT_EQ(map.Get(keys[299].c_str()), keys[299]);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.InsertCount(), 0);
  EXPECT_EQ(map.CollisionCount(), 0);
  EXPECT_TRUE(map.AllInArena());
  map.Set("fresh", "1");
  EXPECT_STREQ(map.Get("fresh"), "1");
}

TEST(QrvSimpleHashTable, AllocationFailures) {
  {
    QrvFailNextAllocations(1);  // the bucket array: retried with a tenth
    QrvSimpleHashTable table(100, nullptr, true);
    EXPECT_EQ(table.BucketCount(), 10);
  }
  {
    QrvFailNextAllocations(2);  // both bucket attempts: the table ignores everything
    QrvStringMap map(50);
    map.Set("a", "1");
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.Lookup("a", nullptr));
    map.Remove("a");
    map.Clear();
    EXPECT_TRUE(KeysOf(map).empty());
  }
  {
    // The arena, taken at the first key after the buckets and the value copy: every node
    // goes to the heap.
    QrvFailNextAllocations(1, 2);
    QrvStringMap map;
    map.Set("a", "1");
    EXPECT_FALSE(map.AllInArena());
    EXPECT_STREQ(map.Get("a"), "1");
  }
  {
    QrvStringMap map;
    for (int i = 0; i < 200; ++i) map.Set(std::to_string(i).c_str(), "x");  // fill the arena
    QrvFailNextAllocations(1, 1);  // value copy succeeds, the heap node fails: dropped
    map.Set("dropped", "y");
    EXPECT_FALSE(map.Lookup("dropped", nullptr));
    EXPECT_EQ(map.Count(), 200);
  }
  QrvFailNextAllocations(0);
}

TEST(QrvSimpleHashTable, UnownedValuesAreLeftAlone) {
  static int a = 1, b = 2;
  QrvSimpleHashTable table(4, nullptr, false);
  table.Set("k", &a);
  table.Set("k", &b);
  EXPECT_EQ(table.Get("k"), &b);
  int visited = 0;
  table.ForEach([](const char*, void*, void* user) { ++*static_cast<int*>(user); }, &visited);
  EXPECT_EQ(visited, 1);
}

// A slot places a new key exactly as Set does (same order and counters), keeps an existing
// key's place, and is null for a null key.
TEST(QrvSimpleHashTable, SlotAddsLikeSetAndUpdatesInPlace) {
  QrvSimpleHashTable bySet(10, nullptr, false), bySlot(10, nullptr, false);
  static int marks[4];
  const char* keys[] = {"TP1", "a", "TP2", "URL"};  // TP1, TP2 and URL share bucket 5
  for (int i = 0; i < 4; ++i) {
    bySet.Set(keys[i], &marks[i]);
    void** slot = bySlot.Slot(keys[i]);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, nullptr);
    *slot = &marks[i];
  }
  EXPECT_EQ(KeysOf(bySlot), KeysOf(bySet));
  EXPECT_EQ(bySlot.CollisionCount(), bySet.CollisionCount());
  EXPECT_EQ(bySlot.InsertCount(), 4);
  void** again = bySlot.Slot("TP1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again, &marks[0]);
  *again = &marks[3];
  EXPECT_EQ(bySlot.Get("TP1"), &marks[3]);
  EXPECT_EQ(KeysOf(bySlot), KeysOf(bySet));
  EXPECT_EQ(bySlot.Count(), 4);
  EXPECT_EQ(bySlot.Slot(nullptr), nullptr);
}

std::string WriteToString(const QrvStringMap& map, const char* name, int indent) {
  QrvStringWriter w;
  map.WriteXml(w, name, indent);
  return std::string(w.String().CStr(), w.String().Length());
}

TEST(QrvStringMap, WriteXmlExactBytes) {
  QrvStringMap map;
  map.Set("", "t");
  map.Set("a", "1");
  map.Set(".v", "2");
  EXPECT_EQ(WriteToString(map, "r", 0), "<r v=\"2\">t\n  <a>1</a>\n</r>\n");

  QrvStringMap nested;  // no text: children follow the tag directly, the end tag is indented
  nested.Set("x", "<&>");
  nested.Set("x.id", "q\"'");
  nested.Set("y.only", "attribute of a missing element");
  EXPECT_EQ(WriteToString(nested, "rec", 2),
            "  <rec>    <x id=\"q&quot;&apos;\">&lt;&amp;&gt;</x>\n  </rec>\n");

  QrvStringMap empty;
  EXPECT_EQ(WriteToString(empty, "e", 100), std::string(40, ' ') + "<e>" + std::string(40, ' ') + "</e>\n");
  QrvStringMap textOnly;
  textOnly.Set("", "only");
  EXPECT_EQ(WriteToString(textOnly, "t", 0), "<t>only</t>\n");
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The data file, the compiled table and the documented generator agree.
TEST(QrvXorKeyTable, MatchesDataFileAndGenerator) {
  std::vector<uint8_t> file = ReadFile(std::string(QRV_DATA_DIR) + "/keytable/keytable.bin");
  ASSERT_EQ(file.size(), static_cast<size_t>(kXorKeyTableSize));
  EXPECT_EQ(std::memcmp(file.data(), QrvXorKeyTable(), file.size()), 0);
#ifndef _WIN32
  const std::string seed = "Quorvane exclusive-or key table, version 1";
  std::vector<uint8_t> generated;
  for (uint32_t counter = 0; generated.size() < file.size(); ++counter) {
    std::string block = seed;
    for (int shift = 24; shift >= 0; shift -= 8) block.push_back(static_cast<char>(counter >> shift));
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(block.data()), block.size(), digest);
    generated.insert(generated.end(), digest, digest + SHA256_DIGEST_LENGTH);
  }
  generated.resize(file.size());
  EXPECT_EQ(generated, file);
#endif
}

}  // namespace
