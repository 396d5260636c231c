// Fuzz target: plain-text word lists from untrusted bytes. The first byte picks the
// options; the loaded trie must save, load back and enumerate the same words.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "thumbprints/CTrie.h"
#include "thumbprints/TrieCursor.h"

namespace {

// Writes the value's text together with its terminating zero, so every saved value ends at a zero
// byte that ReadValue splits on; it returns true only when fwrite wrote every byte.
bool WriteValue(void* value, FILE* file, void*) {
  const char* text = static_cast<const char*>(value);
  const size_t length = std::strlen(text) + 1;
  return std::fwrite(text, 1, length, file) == length;
}

// Reads bytes up to a zero byte or the end of the stream and returns a malloc'd, terminated copy.
// A stream that ends without a zero still yields what was read; null comes back only when malloc
// fails.
void* ReadValue(std::istream& in, void*) {
  std::string text;
  for (int c = in.get(); c != std::char_traits<char>::eof() && c != 0; c = in.get()) {
    text.push_back(static_cast<char>(c));
  }
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte holds the options, so an empty input leaves nothing to test.
  if (size == 0) return 0;
  const uint8_t options = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  FILE* file = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "rb");
  if (file == nullptr) return 0;
  CTrie trie;
  // Bit 0 of the options picks CompareNoCase over CompareBytes, and the reloaded trie reuses that
  // choice through Compare().
  trie.Open((options & 1) != 0 ? CompareNoCase : CompareBytes, nullptr, nullptr, FreeValue,
            nullptr, nullptr, nullptr);
  // Bit 1 picks tab-only separators over space, tab and comma. Bit 2 turns on "#;" as comment
  // characters. Bit 3 is passed as the last argument. For example, 0x0B (1+2+8) gives no-case
  // comparison, tab separators, no comment characters and true.
  trie.LoadWordList(file, (options & 2) != 0 ? "\t" : " \t,", (options & 4) != 0 ? "#;" : nullptr,
                    (options & 8) != 0);
  std::fclose(file);
  // Bit 4 calls RemoveWord on the start of the list text, with 1 as its second argument, so a
  // removal happens before the save.
  if ((options & 16) != 0 && !text.empty()) trie.RemoveWord(text.data(), 1);

  char* buffer = nullptr;
  size_t saved = 0;
  // buffer and saved become valid only once the stream is flushed or closed, so they are read
  // after fclose.
  FILE* out = open_memstream(&buffer, &saved);
  if (out == nullptr) return 0;
  try {
    trie.Save(out, WriteValue, nullptr);
  } catch (const error_serialization&) {  // a key longer than the header can record
    std::fclose(out);
    std::free(buffer);
    return 0;
  }
  std::fclose(out);
  // The saved bytes are copied into the string before buffer is freed.
  std::istringstream in(std::string(buffer, saved));
  std::free(buffer);
  CTrie again;
  again.Open(trie.Compare(), nullptr, &in, FreeValue, nullptr, ReadValue, nullptr);
  // A round trip must keep both the word count and the node count; any difference aborts.
  if (again.WordCount() != trie.WordCount() || again.NodeCount() != trie.NodeCount()) std::abort();

  TrieCursor a(trie, TrieCursor::kCaseAsStored);
  TrieCursor b(again, TrieCursor::kCaseAsStored);
  std::string wa, wb;
  // Both cursors step together. The words must match and both must run out on the same step.
  // Values are compared as text unless the word carries kTrieNoValue.
  for (;;) {
    void* va = a.NextWord(wa);
    void* vb = b.NextWord(wb);
    if (wa != wb || (va == nullptr) != (vb == nullptr)) std::abort();
    if (va == nullptr) break;
    if (va != kTrieNoValue && std::strcmp(static_cast<char*>(va), static_cast<char*>(vb)) != 0) std::abort();
  }
  return 0;
}
