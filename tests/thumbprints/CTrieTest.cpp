// CTrie: adding, finding, removing, classifying, the release protocol, the cursor.
#include "thumbprints/CTrie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "TrieTestSupport.h"
#include "thumbprints/TrieCursor.h"

using trietest::OpenEmpty;
using trietest::Words;

namespace {

// Distinct non-null pointers used only as identities, never dereferenced.
void* Val(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + n)); }

// Records every release call as (old, new, user argument).
struct ReleaseLog {
  // Static, so the plain function callbacks, which get no test object, can append to it. The
  // release test clears it first.
  static inline std::vector<std::tuple<void*, void*, void*>> calls;
  static void Record(void* oldValue, void* newValue, void* user) {
    calls.emplace_back(oldValue, newValue, user);
  }
  static void Other(void* oldValue, void* newValue, void* user) {
    // Logs -1 in place of user, so the log shows that this override ran and not the trie's
    // callback.
    calls.emplace_back(oldValue, newValue, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
    (void)user;
  }
};

// Passes the full strlen length and returns AddWord's newly-added result.
bool Add(CTrie& trie, const char* word, void* value = nullptr) {
  return trie.AddWord(word, static_cast<int32_t>(std::strlen(word)), value);
}

}  // namespace

TEST(CTrieTest, AddingAPrefixOfAWordMarksTheExistingNode) {
  CTrie trie;
  OpenEmpty(trie);
  EXPECT_TRUE(Add(trie, "abc"));
  // One node per character of "abc". "ab" then only marks the existing 'b' node as a word, and
  // adding it a second time returns false.
  EXPECT_EQ(trie.NodeCount(), 3);
  EXPECT_TRUE(Add(trie, "ab"));
  EXPECT_EQ(trie.NodeCount(), 3);
  EXPECT_EQ(trie.WordCount(), 2);
  EXPECT_FALSE(Add(trie, "ab"));
  EXPECT_EQ(trie.WordCount(), 2);
  EXPECT_EQ(trie.FindWord("ab", 0), kTrieNoValue);
  EXPECT_EQ(Words(trie), (std::vector<std::string>{"ab", "abc"}));
  // The node last marked is 'b', reached through the root's child's child.
  EXPECT_EQ(trie.LastInserted(), trie.Root()->child->child);
}

TEST(CTrieTest, CaseInsensitiveTrieKeepsTheCaseOfTheFirstWord) {
  CTrie trie;
  OpenEmpty(trie, CompareNoCase);
  EXPECT_TRUE(Add(trie, "Abc"));
  // "abc" is a duplicate of "Abc" here, and the first spelling is the one kept. The cursor modes
  // change case only on output.
  EXPECT_EQ(trie.FindWord("aBC", 0), kTrieNoValue);
  EXPECT_FALSE(Add(trie, "abc"));
  EXPECT_EQ(Words(trie, TrieCursor::kCaseAsStored), std::vector<std::string>{"Abc"});
  EXPECT_EQ(Words(trie, TrieCursor::kCaseLower), std::vector<std::string>{"abc"});
  EXPECT_EQ(Words(trie, TrieCursor::kCaseUpper), std::vector<std::string>{"ABC"});

  CTrie exact;
  OpenEmpty(exact, CompareBytes);
  Add(exact, "Abc");
  EXPECT_EQ(exact.FindWord("aBC", 0), nullptr);
  // The compare function passed to FindWord overrides the trie's own for that one call.
  EXPECT_EQ(exact.FindWord("aBC", 0, CompareNoCase), kTrieNoValue);
  EXPECT_TRUE(Add(exact, "abc"));
  EXPECT_EQ(Words(exact), (std::vector<std::string>{"Abc", "abc"}));
}

TEST(CTrieTest, SiblingsStaySortedWhateverTheInsertionOrder) {
  CTrie trie;
  OpenEmpty(trie, CompareBytes);
  for (const char* w : {"m", "z", "a", "\xff", "b", "ma", "\x01", "mb", "m0"}) Add(trie, w);
  // Bytes order as unsigned values: "\x01" comes first and "\xff" last, and '0' (0x30) sorts
  // before 'a', so "m0" precedes "ma".
  EXPECT_EQ(Words(trie), (std::vector<std::string>{"\x01", "a", "b", "m", "m0", "ma", "mb", "z", "\xff"}));
}

TEST(CTrieTest, RemovingAWordFreesItsChainUpToASharedNode) {
  CTrie trie;
  OpenEmpty(trie);
  Add(trie, "abc");
  Add(trie, "b");
  // "abc" and "b" share no node: 3 + 1 = 4. Removing "abc" frees all three of its nodes.
  EXPECT_EQ(trie.NodeCount(), 4);
  EXPECT_TRUE(trie.RemoveWord("abc", 3));
  EXPECT_EQ(trie.NodeCount(), 1);
  EXPECT_EQ(trie.WordCount(), 1);
  EXPECT_EQ(trie.Root()->child->character, 'b');
  // The last sibling points to TrieEndNode(), not to nullptr.
  EXPECT_EQ(trie.Root()->child->sibling, TrieEndNode());
  EXPECT_EQ(trie.FindWord("b", 0), kTrieNoValue);
  EXPECT_FALSE(trie.RemoveWord("abc", 3));

  // A word inside a longer word keeps its nodes; the chain stops at a word or a branch.
  Add(trie, "ab");
  Add(trie, "abcd");
  Add(trie, "abx");
  EXPECT_TRUE(trie.RemoveWord("ab", 2));
  // After "ab" is removed it is no longer a word, but its nodes stay because "abcd" and "abx" pass
  // through them.
  EXPECT_EQ(trie.ClassifyKey("ab", 2), 1);
  EXPECT_TRUE(trie.RemoveWord("abcd", 4));
  EXPECT_EQ(Words(trie), (std::vector<std::string>{"abx", "b"}));
  // Removing "abcd" freed 'c' and 'd' and stopped at 'b', which still leads to 'x'. That leaves b,
  // a, b and x.
  EXPECT_EQ(trie.NodeCount(), 4);
  EXPECT_TRUE(trie.RemoveWord("b", 1));
  // OpenEmpty's default compare ignores case, so "ABX" removes "abx".
  EXPECT_TRUE(trie.RemoveWord("ABX", 3));
  EXPECT_EQ(trie.NodeCount(), 0);
  EXPECT_EQ(trie.WordCount(), 0);
  EXPECT_FALSE(trie.RemoveWord("a", 1));
}

TEST(CTrieTest, FindWordModes) {
  CTrie trie;
  OpenEmpty(trie, CompareBytes, nullptr);
  Add(trie, "ab", Val(1));
  Add(trie, "abcd");
  struct Case {
    const char* key;
    int32_t length;
    bool prefix;
    void* expected;
  } cases[] = {
      {"ab", 0, false, Val(1)},       {"abcd", 0, false, kTrieNoValue}, {"abc", 0, false, nullptr},
      {"abcdef", 0, true, Val(1)},    {"abx", 0, true, Val(1)},         {"a", 0, true, nullptr},
      {"abcdef", 4, false, kTrieNoValue}, {"", 0, false, nullptr},      {"xyz", 0, true, nullptr},
      {"ab", -1, false, nullptr},
  };
  // Length 0 means the whole NUL-terminated key, 4 cuts "abcdef" to "abcd", and -1 or an empty key
  // finds nothing. In prefix mode "abcdef" gives Val(1), the value of "ab", although "abcd" is
  // also a prefix of it.
  for (const Case& c : cases) {
    EXPECT_EQ(trie.FindWord(c.key, c.length, nullptr, c.prefix), c.expected) << c.key;
  }
  EXPECT_EQ(trie.FindWord(nullptr, 3), nullptr);
}

TEST(CTrieTest, ClassifyKey) {
  CTrie trie;
  OpenEmpty(trie);
  for (const char* w : {"abc", "abd", "x"}) Add(trie, w);
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"abc", 2}, {"ABD", 2}, {"ab", 1}, {"a", 1}, {"abcd", 0},
               {"q", 0},   {"x", 2},   {"xa", 0}, {"", 0}};
  // 2 for a word, 1 for a proper prefix of a word, 0 otherwise. "abcz" with length 3 is looked up
  // as "abc".
  for (const Case& c : cases) EXPECT_EQ(trie.ClassifyKey(c.key, 0), c.expected) << c.key;
  EXPECT_EQ(trie.ClassifyKey("abcz", 3), 2);
}

TEST(CTrieTest, ValuesFollowTheReleaseProtocol) {
  ReleaseLog::calls.clear();
  void* user = Val(99);
  {
    CTrie trie;
    // Open's user argument is passed only to releases that get no user of their own, as at
    // destruction.
    OpenEmpty(trie, CompareNoCase, ReleaseLog::Record, user);
    Add(trie, "a");
    // This first call, with a null user, is erased at the end of the block, so the expected list
    // starts with the replacement.
    Add(trie, "k", Val(1));  // new word with a value: (null, v1)
    Add(trie, "z");
    const TrieNode* k = trie.Root()->child->sibling;
    ASSERT_EQ(k->character, 'k');
    EXPECT_TRUE(k->HasValue());
    Add(trie, "kx");
    trie.AddWord("k", 1, Val(2), Val(7));  // replaced in place: (v1, v2)
    EXPECT_EQ(trie.Root()->child->sibling, k);
    trie.AddWord("k", 1, nullptr, Val(7));  // the node loses its slot: (v2, null)
    // Fetched again because dropping the value slot may replace the node.
    k = trie.Root()->child->sibling;
    EXPECT_FALSE(k->HasValue());
    EXPECT_TRUE(k->IsWord());
    trie.AddWord("k", 1, Val(3), nullptr, ReleaseLog::Other);  // gains a slot, override used
    EXPECT_TRUE(trie.Root()->child->sibling->HasValue());
    EXPECT_EQ(Words(trie), (std::vector<std::string>{"a", "k", "kx", "z"}));
    EXPECT_EQ(trie.FindWord("kx", 0), kTrieNoValue);
    EXPECT_TRUE(trie.RemoveWord("k", 1, Val(8)));  // (v3, null); the node stays for "kx"
    EXPECT_FALSE(trie.Root()->child->sibling->HasValue());
    Add(trie, "q", Val(4));  // released when the trie is destroyed, with Open's argument
    // The remaining calls must match expected in order, with the destruction release of Val(4)
    // coming last.
    ReleaseLog::calls.erase(ReleaseLog::calls.begin());  // drop (null, v1, null)
  }
  void* none = nullptr;
  void* other = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
  const std::vector<std::tuple<void*, void*, void*>> expected{
      {Val(1), Val(2), Val(7)}, {Val(2), none, Val(7)}, {none, Val(3), other},
      {Val(3), none, Val(8)},   {none, Val(4), none},   {Val(4), none, user}};
  EXPECT_EQ(ReleaseLog::calls, expected);
}

TEST(CTrieTest, ClosedTrieRaisesAndOpenIsOnce) {
  CTrie trie;
  EXPECT_FALSE(trie.IsOpen());
  EXPECT_THROW(Add(trie, "a"), error_initialization);
  EXPECT_THROW(trie.FindWord("a", 1), error_initialization);
  EXPECT_THROW(trie.RemoveWord("a", 1), error_initialization);
  EXPECT_THROW(trie.WordCount(), error_initialization);
  EXPECT_THROW(trie.BufferSizeHint(), error_initialization);
  EXPECT_THROW(trie.ClassifyKey("a", 1), error_initialization);
  EXPECT_THROW(trie.WalkNodes(), error_initialization);
  EXPECT_THROW(TrieCursor(trie, 0), error_initialization);
  // Open with no compare function throws error_no_compare_func and leaves the trie closed.
  EXPECT_THROW(trie.Open(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
               error_no_compare_func);
  EXPECT_FALSE(trie.IsOpen());
  OpenEmpty(trie);
  EXPECT_TRUE(trie.IsOpen());
  EXPECT_EQ(trie.LongestKeyLength(), 8);
  // An empty trie's hint is the default longest length 8 plus 4.
  EXPECT_EQ(trie.BufferSizeHint(), 12);
  EXPECT_THROW(OpenEmpty(trie), error_initialization);
  // A null key or a zero length adds nothing and returns false.
  EXPECT_FALSE(trie.AddWord(nullptr, 3, nullptr));
  EXPECT_FALSE(trie.AddWord("a", 0, nullptr));
}

TEST(CTrieTest, CursorWalksNodesAndWordsAndCanRestart) {
  CTrie trie;
  OpenEmpty(trie);
  for (const char* w : {"abc", "b", "ab"}) Add(trie, w);
  TrieCursor cursor(trie, TrieCursor::kCaseAsStored);
  std::string nodes;
  // NextNode returns the root once the preorder walk is over, and keeps returning it.
  for (const TrieNode* n = cursor.NextNode(); n != trie.Root(); n = cursor.NextNode()) {
    nodes.push_back(static_cast<char>(n->character));
  }
  EXPECT_EQ(nodes, "abcb");
  EXPECT_EQ(cursor.NextNode(), trie.Root());  // stays over

  cursor.Reset();
  char buffer[3];
  int32_t length = -1;
  // The 3-byte buffer holds two characters and a NUL, so "abc" comes out cut to "ab" with length
  // 2.
  EXPECT_EQ(cursor.NextWord(buffer, sizeof buffer, length), kTrieNoValue);
  EXPECT_EQ(std::string(buffer, length), "ab");
  EXPECT_EQ(cursor.NextWord(buffer, sizeof buffer, length), kTrieNoValue);  // cut to fit
  EXPECT_EQ(std::string(buffer), "ab");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(cursor.NextWord(buffer, sizeof buffer, length), kTrieNoValue);
  EXPECT_EQ(std::string(buffer), "b");
  // After the last word, NextWord returns nullptr and sets length to 0.
  EXPECT_EQ(cursor.NextWord(buffer, sizeof buffer, length), nullptr);
  EXPECT_EQ(length, 0);

  CTrie empty;
  OpenEmpty(empty);
  TrieCursor none(empty, 0);
  EXPECT_EQ(none.NextNode(), empty.Root());
  EXPECT_TRUE(Words(empty).empty());
}

TEST(CTrieTest, WalkNodesVisitsInPreorderWithDepths) {
  CTrie trie;
  OpenEmpty(trie);
  for (const char* w : {"abc", "b", "ad"}) Add(trie, w);
  std::string seen;
  trie.WalkNodes(
      [](const TrieNode& node, int32_t depth, void* arg) {
        auto* out = static_cast<std::string*>(arg);
        out->push_back(static_cast<char>(node.character));
        out->push_back(static_cast<char>('0' + depth));
      },
      &seen);
  // The root's children are at depth 1, and each node's children come before its later siblings.
  EXPECT_EQ(seen, "a1b2c3d2b1");
}

TEST(CTrieTest, VeryLongWordNeedsNoRecursion) {
  constexpr int32_t kLength = 300000;
  const std::string key(kLength, 'q');
  CTrie trie;
  OpenEmpty(trie);
  EXPECT_TRUE(trie.AddWord(key.data(), kLength, nullptr));
  // The hint is the stored length plus 4, as in the empty case.
  EXPECT_EQ(trie.BufferSizeHint(), kLength + 4);
  const std::vector<std::string> words = Words(trie);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].size(), static_cast<size_t>(kLength));
  EXPECT_THROW(trietest::SaveToBytes(trie), error_serialization);  // the header holds 65,535
  EXPECT_TRUE(trie.RemoveWord(key.data(), kLength));
  EXPECT_EQ(trie.NodeCount(), 0);
  EXPECT_TRUE(trie.AddWord(key.data(), kLength, nullptr));  // freed again by the destructor
}
