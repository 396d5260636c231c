// The trie image: Save and Open, the documented byte examples, values, and bad images.
#include <gtest/gtest.h>

#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "TrieTestSupport.h"
#include "thumbprints/CTrie.h"
#include "thumbprints/TrieCursor.h"

using trietest::Bytes;
using trietest::OpenEmpty;
using trietest::OpenImage;
using trietest::SaveToBytes;
using trietest::Words;

namespace {

// The three bytes Save writes before the nodes in every image these tests build.
const std::string kHeader = Bytes({0x05, 0x00, 0x08});

// AddWord's result is ignored, and no values are stored.
void AddAll(CTrie& trie, std::initializer_list<const char*> words) {
  for (const char* w : words) trie.AddWord(w, static_cast<int32_t>(std::strlen(w)), nullptr);
}

// Values are NUL-terminated heap strings; in the image a value is its bytes and a NUL.
bool WriteText(void* value, FILE* file, void*) {
  const char* text = static_cast<const char*>(value);
  // Writes the text with its terminating NUL. A short write returns false, which Save turns into
  // error_write, as the failing writer in SaveReportsWriteFailures shows.
  return std::fwrite(text, 1, std::strlen(text) + 1, file) == std::strlen(text) + 1;
}

std::string ReadText(int (*get)(void*), void* source) {
  std::string text;
  // Stops at NUL or EOF; the NUL is consumed but not stored, so a value cut off by EOF yields the
  // bytes read so far.
  for (int c = get(source); c != EOF && c != 0; c = get(source)) text.push_back(static_cast<char>(c));
  return text;
}

void* CopyOf(const std::string& text) {
  // Copies the text together with its NUL into a malloc'ed block that the trie holds as a value.
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void* ReadFromFile(FILE* file, void*) {
  return CopyOf(ReadText([](void* f) { return std::getc(static_cast<FILE*>(f)); }, file));
}

void* ReadFromStream(std::istream& in, void*) {
  return CopyOf(ReadText(
      [](void* s) {
        const int c = static_cast<std::istream*>(s)->get();
        // Maps the stream's end of file to C's EOF, so ReadText stops the same way for both
        // sources.
        return c == std::char_traits<char>::eof() ? EOF : c;
      },
      &in));
}

}  // namespace

TEST(CTrieImageTest, DocumentedExamplesSaveAndLoadBack) {
  struct Case {
    std::vector<const char*> words;
    std::string image;
  } cases[] = {
      {{"ab", "ac"}, kHeader + Bytes({0x00, 'a', 0x80, 'b', 0x20, 0x80, 'c', 0x10})},
      {{"abc", "b"}, kHeader + Bytes({0x00, 'a', 0x00, 'b', 0x80, 'c', 0x20, 0x20, 0x20, 0x80, 'b', 0x10})},
      {{"b", "a", "ab"}, kHeader + Bytes({0x80, 'a', 0x80, 'b', 0x20, 0x20, 0x80, 'b', 0x10})},
  };
  // Each case checks both directions. The built trie saves to exactly the image. Loading that
  // image gives the same word count, node count and words, and saves back identically.
  for (const Case& c : cases) {
    CTrie trie;
    OpenEmpty(trie);
    for (const char* w : c.words) trie.AddWord(w, static_cast<int32_t>(std::strlen(w)), nullptr);
    EXPECT_EQ(SaveToBytes(trie), c.image);

    CTrie loaded;
    OpenImage(loaded, c.image);
    EXPECT_EQ(loaded.WordCount(), static_cast<int32_t>(c.words.size()));
    EXPECT_EQ(loaded.NodeCount(), trie.NodeCount());
    EXPECT_EQ(Words(loaded), Words(trie));
    EXPECT_EQ(SaveToBytes(loaded), c.image);
  }
}

TEST(CTrieImageTest, EmptyTrieSavesHeaderAndEndAndLoadsBack) {
  CTrie trie;
  OpenEmpty(trie);
  const std::string image = SaveToBytes(trie);
  // An empty trie is the header followed only by the 0x10 that ends every image here.
  EXPECT_EQ(image, Bytes({0x05, 0x00, 0x08, 0x10}));
  CTrie loaded;
  OpenImage(loaded, image);
  EXPECT_TRUE(loaded.IsOpen());
  EXPECT_EQ(loaded.WordCount(), 0);
  EXPECT_EQ(loaded.NodeCount(), 0);
  EXPECT_EQ(loaded.LongestKeyLength(), 8);
}

TEST(CTrieImageTest, DataThatIsNoImageGivesAnOpenEmptyTrie) {
  // Empty data, plain text, and a header starting 0x06 instead of 0x05 all open as an empty trie
  // instead of throwing.
  for (const std::string& data : {std::string(), std::string("hello"), Bytes({0x06, 0x00, 0x08, 0x10})}) {
    CTrie trie;
    OpenImage(trie, data);
    EXPECT_TRUE(trie.IsOpen());
    EXPECT_EQ(trie.WordCount(), 0);
    EXPECT_EQ(trie.LongestKeyLength(), 8);
  }
}

TEST(CTrieImageTest, TruncatedImagesRaiseReadErrorAndLeaveTheTrieClosed) {
  const std::string full = kHeader + Bytes({0x00, 'a', 0x00, 'b', 0x80, 'c', 0x20, 0x20, 0x20, 0x80, 'b', 0x10});
  // Every cut from after the first length byte to just before the final 0x10.
  for (size_t cut = 2; cut < full.size(); ++cut) {
    CTrie trie;
    EXPECT_THROW(OpenImage(trie, full.substr(0, cut)), error_read) << cut;
    EXPECT_FALSE(trie.IsOpen());
    OpenImage(trie, full);  // a failed Open can be retried
    EXPECT_EQ(trie.WordCount(), 2);
  }
  // A lone 0x05 is a truncated image and throws, unlike data that does not start like an image.
  CTrie magicOnly;
  EXPECT_THROW(OpenImage(magicOnly, Bytes({0x05})), error_read);
}

TEST(CTrieImageTest, ValuesTravelThroughWriterAndReaders) {
  CTrie trie;
  OpenEmpty(trie);
  trie.AddWord("key", 3, CopyOf("one"), nullptr);
  trie.AddWord("keys", 4, CopyOf(""), nullptr);
  trie.AddWord("ke", 2, nullptr, nullptr);
  const std::string image = SaveToBytes(trie, WriteText);
  // Compared with the writer-less image below, 0xC0 instead of 0x80 marks a word whose value
  // follows, written as text plus NUL. "ke" was added with nullptr and keeps plain 0x80.
  EXPECT_EQ(image, kHeader + Bytes({0x00, 'k', 0x80, 'e', 0xC0, 'y', 'o', 'n', 'e', 0x00, 0xC0, 's', 0x00, 0x10}));

  CTrie fromStream;
  // CompareNoCase is why "KEY" finds the value stored under "key".
  OpenImage(fromStream, image, CompareNoCase, ReadFromStream);
  EXPECT_STREQ(static_cast<char*>(fromStream.FindWord("KEY", 0)), "one");
  EXPECT_STREQ(static_cast<char*>(fromStream.FindWord("keys", 0)), "");
  EXPECT_EQ(fromStream.FindWord("ke", 0), kTrieNoValue);

  CTrie fromFile;
  {
    trietest::BytesFile file(image);
    // The values are read by ReadFromFile during OpenFile, so the lookups below still work after
    // the BytesFile has gone out of scope.
    fromFile.OpenFile(CompareNoCase, file.Get(), FreeValue, nullptr, ReadFromFile);
  }
  EXPECT_STREQ(static_cast<char*>(fromFile.FindWord("key", 0)), "one");
  EXPECT_EQ(SaveToBytes(fromFile, WriteText), image);

  // Without a writer the values are left out; without a reader they cannot be loaded.
  EXPECT_EQ(SaveToBytes(trie), kHeader + Bytes({0x00, 'k', 0x80, 'e', 0x80, 'y', 0x80, 's', 0x10}));
  CTrie noReader;
  // An image with values but no reader throws error_serialization, and the trie stays closed.
  EXPECT_THROW(OpenImage(noReader, image), error_serialization);
  EXPECT_FALSE(noReader.IsOpen());
}

TEST(CTrieImageTest, SaveReportsWriteFailures) {
  CTrie trie;
  OpenEmpty(trie);
  AddAll(trie, {"alpha", "beta"});
  trie.AddWord("gamma", 5, CopyOf("value"), nullptr);
#ifndef _WIN32
  FILE* full = std::fopen("/dev/full", "wb");  // every write fails: no space left
  ASSERT_NE(full, nullptr);
  EXPECT_THROW(trie.Save(full, nullptr, nullptr), error_write);
  std::fclose(full);
#endif
  // A null FILE is also reported as error_write.
  EXPECT_THROW(trie.Save(nullptr, nullptr, nullptr), error_write);
  // A writer that returns false makes Save throw error_write.
  EXPECT_THROW(SaveToBytes(trie, [](void*, FILE*, void*) { return false; }), error_write);
}

// Images the loader accepts although Save never writes them.
TEST(CTrieImageTest, OddButReadableImages) {
  struct Case {
    const char* name;
    std::string image;
    std::vector<std::string> words;
    std::string saved;
  } cases[] = {
      {"reserved flag bits are dropped", kHeader + Bytes({0x00, 'a', 0xB0, 'b', 0x10}), {"ab"},
       kHeader + Bytes({0x00, 'a', 0x80, 'b', 0x10})},
      {"bytes after the end are ignored", kHeader + Bytes({0x80, 'a', 0x10, 'x', 'y'}), {"a"},
       kHeader + Bytes({0x80, 'a', 0x10})},
      {"a header shorter than the words", Bytes({0x05, 0x00, 0x01, 0x00, 'a', 0x00, 'b', 0x80, 'c', 0x10}),
       {"abc"}, Bytes({0x05, 0x00, 0x01, 0x00, 'a', 0x00, 'b', 0x80, 'c', 0x10})},
  };
  for (const Case& c : cases) {
    CTrie trie;
    OpenImage(trie, c.image);
    EXPECT_EQ(Words(trie), c.words) << c.name;
    EXPECT_EQ(SaveToBytes(trie), c.saved) << c.name;
    // The hint follows the real word length plus 4 even when the header gives less. The "abc"
    // case, with 0x01 in its header, still needs at least 7.
    EXPECT_GE(trie.BufferSizeHint(), 3 + 4) << c.name;
  }
}

// A hostile image nested a million levels deep: loading, walking, saving and destruction
// keep their stacks on the heap.
TEST(CTrieImageTest, DeepImageLoadsWithoutRecursion) {
  constexpr int32_t kDepth = 1000000;
  std::string image = Bytes({0x05, 0x00, 0x08});
  // 3 header bytes, 2 bytes per node and the closing 0x10.
  image.reserve(3 + 2 * kDepth + 1);
  // kDepth - 1 non-word 'd' nodes, each the only child of the one before, then the word node 'e'
  // and the end byte.
  for (int32_t i = 0; i < kDepth - 1; ++i) image += Bytes({0x00, 'd'});
  image += Bytes({0x80, 'e', 0x10});
  CTrie trie;
  OpenImage(trie, image);
  EXPECT_EQ(trie.NodeCount(), kDepth);
  EXPECT_EQ(trie.WordCount(), 1);
  // LongestKeyLength keeps the header's 8, while BufferSizeHint (kDepth + 4) follows the actual
  // depth.
  EXPECT_EQ(trie.LongestKeyLength(), 8);
  ASSERT_EQ(trie.BufferSizeHint(), kDepth + 4);

  std::vector<char> buffer(static_cast<size_t>(trie.BufferSizeHint()));
  TrieCursor cursor(trie, TrieCursor::kCaseUpper);
  int32_t length = 0;
  // kCaseUpper turns the stored 'e' into 'E' in the buffer.
  EXPECT_EQ(cursor.NextWord(buffer.data(), static_cast<int32_t>(buffer.size()), length), kTrieNoValue);
  EXPECT_EQ(length, kDepth);
  EXPECT_EQ(buffer[kDepth - 1], 'E');
  EXPECT_EQ(SaveToBytes(trie), image);
  // The chain of kDepth - 1 'd's is a proper prefix of the only word, so it classifies as 1.
  EXPECT_EQ(trie.ClassifyKey(std::string(kDepth - 1, 'd').c_str(), 0), 1);
}
