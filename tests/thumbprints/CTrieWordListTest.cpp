// The plain-text word-list loader: line rules, duplicates, the end byte, files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TrieTestSupport.h"
#include "thumbprints/CTrie.h"

using trietest::OpenEmpty;
using trietest::Words;

namespace {

// One key read back from the trie with its value; a null value stands for kTrieNoValue, so a word
// loaded without a value can be told apart from one whose value is text.
struct Entry {
  std::string key;
  const char* value;  // null: a word without a value
};

// Wraps the text in a trietest::BytesFile and hands its handle to LoadWordList; the ASSERT only
// ends this helper, so a failed open shows up later as missing entries.
void LoadText(CTrie& trie, const std::string& text, const char* separators, const char* comments,
              bool allowDuplicates) {
  trietest::BytesFile file(text);
  ASSERT_NE(file.Get(), nullptr);
  trie.LoadWordList(file.Get(), separators, comments, allowDuplicates);
}

// Walks the words in the order Words gives them, looks each one up again with FindWord, and reads
// any stored value as a C string.
std::vector<Entry> Entries(CTrie& trie) {
  std::vector<Entry> entries;
  for (const std::string& word : Words(trie)) {
    void* value = trie.FindWord(word.data(), static_cast<int32_t>(word.size()));
    entries.push_back({word, value == kTrieNoValue ? nullptr : static_cast<const char*>(value)});
  }
  return entries;
}

// The size check is an ASSERT so the index loop never reads past either vector; values are
// compared by their characters, not by pointer.
void ExpectEntries(CTrie& trie, const std::vector<Entry>& expected, const std::string& label) {
  const std::vector<Entry> actual = Entries(trie);
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].key, expected[i].key) << label;
    if (expected[i].value == nullptr) {
      EXPECT_EQ(actual[i].value, nullptr) << label << " " << actual[i].key;
    } else {
      ASSERT_NE(actual[i].value, nullptr) << label << " " << actual[i].key;
      EXPECT_STREQ(actual[i].value, expected[i].value) << label;
    }
  }
}

}  // namespace

TEST(CTrieWordListTest, LineRules) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Entry> expected;
  } cases[] = {
      {"key alone", "word\n", {{"word", nullptr}}},
      {"value keeps inner separators", "key\tfirst\tsecond\n", {{"key", "first\tsecond"}}},
      {"separators after the key are skipped", "key\t\t\tvalue \t\n", {{"key", "value \t"}}},
      {"key and separator add nothing", "key\t\nother\t\t", {}},
      {"comment line", "#key\tvalue\nk#ey\tv#\n", {{"k#ey", "v#"}}},
      {"empty lines and a leading separator", "\n\n\tkey\tvalue\n", {}},
      {"CR, LF and CRLF end lines", "a\rb\nc\r\nd", {{"a", nullptr}, {"b", nullptr}, {"c", nullptr}, {"d", nullptr}}},
      {"0xFF ends the list", "a\nb\xff" "c\n", {{"a", nullptr}, {"b", nullptr}}},
      {"first value of a repeated key stays", "k\tone\nK\ttwo\nk\n", {{"k", "one"}}},
      {"several separators", "k v\n x\nw\t \tz\n", {{"k", "v"}, {"w", "z"}}},
  };
  // Each case gets a fresh, empty trie, so no words or values carry over from one case to the
  // next.
  for (const Case& c : cases) {
    CTrie trie;
    OpenEmpty(trie);
    // Names beginning with 's' ("separators after the key are skipped" and "several separators")
    // use blank and tab as separators, the others only tab; '#' starts a comment and duplicates
    // are off.
    LoadText(trie, c.text, c.name[0] == 's' ? " \t" : "\t", "#", false);
    ExpectEntries(trie, c.expected, c.name);
  }
}

TEST(CTrieWordListTest, DuplicatesAllowedReplaceTheEarlierValue) {
  CTrie trie;
  OpenEmpty(trie);
  // With duplicates allowed, "K\ttwo" lands on the same word as "k" and replaces "one", and the
  // bare "z" line takes away z's value; the count stays at two words.
  LoadText(trie, "k\tone\nK\ttwo\nz\tzed\nz\n", "\t", nullptr, true);
  ExpectEntries(trie, {{"k", "two"}, {"z", nullptr}}, "duplicates");
  EXPECT_EQ(trie.WordCount(), 2);
}

TEST(CTrieWordListTest, NoSetsGiveWholeLinesAsKeys) {
  CTrie trie;
  // With null separator and comment sets, each whole line is a key, including '#', the blank and a
  // zero byte; CompareBytes sorts "\0x" before "#a b".
  OpenEmpty(trie, CompareBytes);
  // The explicit length 8 keeps the zero byte that a C string would end at.
  LoadText(trie, std::string("#a b\n\0x\n", 8), nullptr, nullptr, false);
  EXPECT_EQ(Words(trie), (std::vector<std::string>{std::string("\0x", 2), "#a b"}));
}

TEST(CTrieWordListTest, LoadWordListFile) {
  TestTempDir temp("trie_wordlist");
  ASSERT_FALSE(temp.Path().empty());
  const std::string dir = temp.Path();
  const std::string path = dir + "/list.txt";
  std::ofstream(path) << "# a comment\nalpha\t1\nbeta\nalpha\t2\n";
  CTrie trie;
  OpenEmpty(trie);
  // A missing file must leave the trie empty; the test expects no exception here.
  trie.LoadWordListFile((std::string(dir) + "/missing.txt").c_str(), "\t");
  EXPECT_EQ(trie.WordCount(), 0);
  // With only separators given, the "#" line is still dropped, and the second "alpha" line leaves
  // the first value "1" in place.
  trie.LoadWordListFile(path.c_str(), "\t");
  ExpectEntries(trie, {{"alpha", "1"}, {"beta", nullptr}}, "file");

  CTrie closed;
  // A trie that was never opened throws error_initialization instead of loading.
  EXPECT_THROW(closed.LoadWordListFile(path.c_str(), "\t"), error_initialization);
}
