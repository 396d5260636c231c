// The built-in word lists and the gzip loading of trie images.
#include "thumbprints/TrieBuiltinLists.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "TrieTestSupport.h"
#include "thumbprints/CTrie.h"

using trietest::Bytes;
using trietest::SaveToBytes;
using trietest::Words;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins QRV_DATA_DIR and the list's file name with a slash.
std::string ListPath(TrieWordList which) { return std::string(QRV_DATA_DIR) + "/" + TrieWordListFile(which); }

// The generator's figures for one list: words, longest, image, gzip.
std::map<std::string, long> Manifest(const char* name) {
  // Each manifest line is a file name followed by key=value fields. Only lines whose first field
  // equals name are read. The key is the text before the first '=', and the rest is parsed with
  // stol. A later matching line overwrites the same keys.
  std::istringstream lines(ReadFile(std::string(QRV_DATA_DIR) + "/trie/manifest.txt"));
  std::map<std::string, long> figures;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string file, field;
    fields >> file;
    if (file != name) continue;
    while (fields >> field) {
      const size_t eq = field.find('=');
      figures[field.substr(0, eq)] = std::stol(field.substr(eq + 1));
    }
  }
  return figures;
}

std::string Gzip(const std::string& data, gz_header* header = nullptr) {
  z_stream zs{};
  // windowBits 15 + 16 makes zlib write a gzip wrapper instead of a zlib one; 9 is the compression
  // level and 8 the memory level.
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (header != nullptr) {
    EXPECT_EQ(deflateSetHeader(&zs, header), Z_OK);
  }
  // The buffer is sized so that a single deflate call with Z_FINISH can finish the stream. It is
  // then trimmed to total_out.
  std::string out(deflateBound(&zs, data.size()) + 1024, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void OpenGzip(CTrie& trie, const std::string& gz) {
  OpenGzipImage(trie, reinterpret_cast<const uint8_t*>(gz.data()), gz.size());
}

void CheckList(TrieWordList which, const char* name) {
  const std::string gz = ReadFile(ListPath(which));
  const std::map<std::string, long> figures = Manifest(name);
  // The manifest must give exactly four figures. ASSERT stops here otherwise, so the later
  // figures.at calls find their keys.
  ASSERT_EQ(figures.size(), 4u) << name;
  EXPECT_EQ(static_cast<long>(gz.size()), figures.at("gzip"));
  const std::string image = InflateTrieImage(reinterpret_cast<const uint8_t*>(gz.data()), gz.size());
  EXPECT_EQ(static_cast<long>(image.size()), figures.at("image"));

  CTrie trie;
  OpenWordList(trie, which);
  EXPECT_EQ(trie.WordCount(), figures.at("words"));
  EXPECT_EQ(trie.LongestKeyLength(), figures.at("longest"));
  // Loading the list and saving it again must reproduce the inflated image byte for byte.
  EXPECT_EQ(SaveToBytes(trie), image) << name << ": save after load differs";
}

}  // namespace

TEST(CTrieBuiltinListsTest, GeneralListLoadsAndSavesByteIdentical) {
  CheckList(TrieWordList::kGeneral, "words.gz");
  CTrie trie;
  OpenWordList(trie, TrieWordList::kGeneral);
  // The list compares without case, so every spelling finds the word, with no value
  // (kTrieNoValue). Near misses give nullptr.
  for (const char* word : {"a", "house", "HOUSE", "Zebra", "abbreviations"}) {
    EXPECT_EQ(trie.FindWord(word, 0), kTrieNoValue) << word;
  }
  for (const char* word : {"xqzv", "house1", "housez"}) EXPECT_EQ(trie.FindWord(word, 0), nullptr) << word;
  EXPECT_EQ(trie.Compare(), CompareNoCase);
  EXPECT_LE(trie.LongestKeyLength(), 31);
}

TEST(CTrieBuiltinListsTest, CodesListHoldsUpperCaseLetterCodes) {
  CheckList(TrieWordList::kCodes, "codes.gz");
  CTrie trie;
  OpenWordList(trie, TrieWordList::kCodes);
  size_t fourOrFive = 0;
  const std::vector<std::string> words = Words(trie);
  for (const std::string& word : words) {
    for (char c : word) ASSERT_TRUE(std::isupper(static_cast<unsigned char>(c))) << word;
    if (word.size() == 4 || word.size() == 5) ++fourOrFive;
  }
  EXPECT_EQ(static_cast<int32_t>(words.size()), trie.WordCount());
  // Requires more than nine tenths of the codes to be four or five letters long; 1000 codes need
  // more than 900.
  EXPECT_GT(fourOrFive * 10, words.size() * 9);
  EXPECT_EQ(trie.FindWord("nasa", 0), kTrieNoValue);
}

TEST(CTrieBuiltinListsTest, OptionalGzipHeaderFieldsAreSkipped) {
  // This is the "ab","ac" image of the documented examples in the image tests.
  const std::string image = Bytes({0x05, 0x00, 0x08, 0x00, 'a', 0x80, 'b', 0x20, 0x80, 'c', 0x10});
  char name[] = "list.img";
  char comment[] = "comment";
  unsigned char extra[] = {'X', 'Y', 2, 0, 1, 2};
  gz_header header{};
  header.name = reinterpret_cast<Bytef*>(name);
  header.comment = reinterpret_cast<Bytef*>(comment);
  header.extra = extra;
  header.extra_len = sizeof extra;
  // With hcrc, name, comment and extra all set, the loader has to skip every optional header part
  // before it reaches the deflate data.
  header.hcrc = 1;
  CTrie trie;
  OpenGzip(trie, Gzip(image, &header));
  EXPECT_EQ(Words(trie), (std::vector<std::string>{"ab", "ac"}));
}

TEST(CTrieBuiltinListsTest, BadStreamsFailCleanly) {
  const std::string image = Bytes({0x05, 0x00, 0x08, 0x80, 'a', 0x10});
  const std::string good = Gzip(image);
  // Returns a copy of the good stream with the byte at pos overwritten.
  auto with = [&](size_t pos, int byte) {
    std::string s = good;
    s[pos] = static_cast<char>(byte);
    return s;
  };
  // In gzip, byte 1 ends the magic, byte 2 is the method (8 for deflate), byte 3 holds the flags
  // (0x08 name, 0x04 extra, 0x20 reserved), and the last 8 bytes are CRC32 and size.
  const size_t n = good.size();
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"a plain image", image},
      {"wrong magic", with(1, 0x8C)},
      {"not deflate", with(2, 7)},
      {"reserved flag", with(3, 0x20)},
      {"name without its end", good.substr(0, 10).replace(3, 1, 1, '\x08') + "name"},
      {"extra field past the end", good.substr(0, 10).replace(3, 1, 1, '\x04') + Bytes({0xFF, 0x00, 1})},
      {"deflate data cut", good.substr(0, 12)},
      {"trailer missing", good.substr(0, n - 8)},
      {"trailer cut", good.substr(0, n - 1)},
      {"CRC mismatch", with(n - 8, good[n - 8] ^ 1)},
      {"size mismatch", with(n - 4, good[n - 4] ^ 1)},
      {"corrupt deflate data", with(10, 0xFF)},
      {"inflates past ten times its size", Gzip(std::string(200000, '\0'))},
      {"a gzip stream of a truncated image", Gzip(image.substr(0, 5))},
  };
  for (const Case& c : cases) {
    CTrie trie;
    // Every bad stream must throw error_read and leave the trie closed, so it can still be opened.
    EXPECT_THROW(OpenGzip(trie, c.data), error_read) << c.name;
    EXPECT_FALSE(trie.IsOpen()) << c.name;
  }
  CTrie trie;
  OpenGzip(trie, good);
  EXPECT_EQ(trie.WordCount(), 1);
  // Opening a trie that is already open throws error_initialization, even with a valid stream.
  EXPECT_THROW(OpenGzip(trie, good), error_initialization);

  CTrie missing;
  // With a data directory that does not exist, OpenWordList throws error_read and the trie stays
  // closed.
  EXPECT_THROW(OpenWordList(missing, TrieWordList::kGeneral, "/nonexistent-trie-data"), error_read);
  EXPECT_FALSE(missing.IsOpen());
}
