// Helpers shared by the trie tests: images as byte strings, saving to memory, word lists.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../TestTempDir.h"
#include "thumbprints/CTrie.h"
#include "thumbprints/TrieCursor.h"

namespace trietest {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// Opens trie from image bytes through the stream source.
inline void OpenImage(CTrie& trie, const std::string& image, TrieCompareFunc compare = CompareNoCase,
                      TrieStreamValueReader reader = nullptr, TrieReleaseFunc release = FreeValue) {
  std::istringstream in(image);
  trie.Open(compare, nullptr, &in, release, nullptr, reader, nullptr);
}

#ifdef _WIN32
// Windows has no memory streams: the bytes go through a file of a temporary directory.
class BytesFile {
 public:
  explicit BytesFile(const std::string& bytes) {
    FILE* out = std::fopen(m_dir.File("bytes").c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    m_file = std::fopen(m_dir.File("bytes").c_str(), "rb");
  }
  ~BytesFile() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  FILE* Get() const { return m_file; }

 private:
  TestTempDir m_dir{"qrv_bytes"};
  FILE* m_file = nullptr;
};

// The image Save writes.
inline std::string SaveToBytes(const CTrie& trie, TrieValueWriter writer = nullptr) {
  TestTempDir dir("qrv_image");
  FILE* file = std::fopen(dir.File("image").c_str(), "w+b");
  try {
    trie.Save(file, writer, nullptr);
  } catch (...) {
    if (file != nullptr) std::fclose(file);
    throw;
  }
  std::string out;
  std::rewind(file);
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) out.append(block, n);
  std::fclose(file);
  return out;
}
#else
// A read stream over bytes in memory.
class BytesFile {
 public:
  explicit BytesFile(const std::string& bytes)
      : m_bytes(bytes), m_file(fmemopen(m_bytes.data(), m_bytes.size(), "rb")) {}
  ~BytesFile() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  FILE* Get() const { return m_file; }

 private:
  std::string m_bytes;
  FILE* m_file;
};

// The image Save writes, captured in memory.
inline std::string SaveToBytes(const CTrie& trie, TrieValueWriter writer = nullptr) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&buffer, &size);
  std::string out;
  try {
    trie.Save(file, writer, nullptr);
  } catch (...) {
    std::fclose(file);
    std::free(buffer);
    throw;
  }
  std::fclose(file);
  out.assign(buffer, size);
  std::free(buffer);
  return out;
}
#endif

inline std::vector<std::string> Words(const CTrie& trie, int caseMode = TrieCursor::kCaseAsStored) {
  std::vector<std::string> words;
  TrieCursor cursor(trie, caseMode);
  std::string word;
  while (cursor.NextWord(word) != nullptr) words.push_back(word);
  return words;
}

inline void OpenEmpty(CTrie& trie, TrieCompareFunc compare = CompareNoCase,
                      TrieReleaseFunc release = FreeValue, void* userArg = nullptr) {
  trie.Open(compare, nullptr, nullptr, release, nullptr, nullptr, userArg);
}

}  // namespace trietest
