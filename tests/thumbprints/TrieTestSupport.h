// Helpers shared by the trie tests: images as byte strings, saving to memory, word lists.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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
