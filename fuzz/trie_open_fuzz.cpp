// Fuzz target: trie images from untrusted bytes, through the stream and file sources and
// through gzip inflation. A loaded image must walk, save and load back to the same words.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "thumbprints/CTrie.h"
#include "thumbprints/TrieBuiltinLists.h"
#include "thumbprints/TrieCursor.h"

namespace {

constexpr size_t kMaxValueBytes = 64;  // a fuzz value: one length byte, then that many bytes

// Value reader: a length byte, then the bytes (cut short at the end of the data).
void* ReadValue(std::istream& in, void*) {
  const int length = in.get();
  if (length == std::char_traits<char>::eof()) return nullptr;
  std::string text;
  for (int i = 0; i < length && i < static_cast<int>(kMaxValueBytes); ++i) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    text.push_back(static_cast<char>(c));
  }
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

void* ReadFileValue(FILE* file, void*) {
  const int length = std::getc(file);
  if (length == EOF) return nullptr;
  for (int i = 0; i < length; ++i) {
    if (std::getc(file) == EOF) break;
  }
  return std::malloc(1);
}

std::string Save(const CTrie& trie) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&buffer, &size);
  if (file == nullptr) return std::string();
  try {
    trie.Save(file, nullptr, nullptr);
  } catch (const error_serialization&) {  // a header length above 65,535 is refused
  }
  std::fclose(file);
  std::string out(buffer, size);
  std::free(buffer);
  return out;
}

void Exercise(CTrie& trie) {
  std::vector<char> buffer(static_cast<size_t>(trie.BufferSizeHint()));
  TrieCursor cursor(trie, TrieCursor::kCaseUpper);
  int32_t length = 0;
  int32_t words = 0;
  while (cursor.NextWord(buffer.data(), static_cast<int32_t>(buffer.size()), length) != nullptr) {
    if (length + 1 > static_cast<int32_t>(buffer.size())) std::abort();  // the hint must hold a word
    trie.FindWord(buffer.data(), length);
    trie.ClassifyKey(buffer.data(), length);
    ++words;
  }
  if (words != trie.WordCount()) std::abort();
  const std::string image = Save(trie);
  if (image.empty()) return;
  CTrie again;
  std::istringstream in(image);
  again.Open(CompareNoCase, nullptr, &in, FreeValue, nullptr, nullptr, nullptr);
  if (again.WordCount() != trie.WordCount() || Save(again) != image) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    CTrie trie;
    std::istringstream in(bytes);
    trie.Open(CompareNoCase, nullptr, &in, FreeValue, nullptr, ReadValue, nullptr);
    Exercise(trie);
  } catch (const error_read&) {
  }

  if (FILE* file = fmemopen(const_cast<char*>(bytes.data()), size, "rb")) {
    try {
      CTrie trie;
      trie.OpenFile(CompareBytes, file, FreeValue, nullptr, ReadFileValue);
      trie.RemoveWord(bytes.data(), static_cast<int32_t>(size > 8 ? 8 : size));
    } catch (const error_read&) {
    }
    std::fclose(file);
  }

  try {
    CTrie trie;
    OpenGzipImage(trie, data, size);
    Exercise(trie);
  } catch (const error_read&) {
  } catch (const error_serialization&) {  // an image with values: the lists have none
  }
  return 0;
}
