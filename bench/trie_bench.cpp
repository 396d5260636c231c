// Dictionary trie: loading the general word list, FindWord hits and misses, a cursor walk.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "thumbprints/CTrie.h"
#include "thumbprints/TrieBuiltinLists.h"
#include "thumbprints/TrieCursor.h"

namespace {

// Reads the raw gzip file. A missing file yields an empty string.
std::string GeneralListGzip() {
  std::ifstream in(std::string(QRV_DATA_DIR) + "/" + TrieWordListFile(TrieWordList::kGeneral),
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every word of the trie in lower case, in cursor order, used as lookup input.
std::vector<std::string> AllWords(const CTrie& trie) {
  std::vector<std::string> words;
  TrieCursor cursor(trie, TrieCursor::kCaseLower);
  std::string word;
  while (cursor.NextWord(word) != nullptr) words.push_back(word);
  return words;
}

// The general list, loaded once for the lookup benchmarks.
CTrie& GeneralList() {
  // The lambda runs once, on the first call. The trie is heap-allocated and never deleted, so it
  // stays valid through exit.
  static CTrie* trie = [] {
    auto* t = new CTrie;
    OpenWordList(*t, TrieWordList::kGeneral);
    return t;
  }();
  return *trie;
}

// Times inflation plus trie building from the compressed bytes.
void BM_LoadGeneralListGzip(benchmark::State& state) {
  const std::string gz = GeneralListGzip();
  for (auto _ : state) {
    CTrie trie;
    OpenGzipImage(trie, reinterpret_cast<const uint8_t*>(gz.data()), gz.size());
    benchmark::DoNotOptimize(trie.WordCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gz.size()));
}
BENCHMARK(BM_LoadGeneralListGzip)->Unit(benchmark::kMillisecond);

void BM_LoadGeneralListImage(benchmark::State& state) {
  const std::string gz = GeneralListGzip();
  // Inflated once outside the loop, so only building from the image is timed. The gap to the gzip
  // benchmark shows the inflation cost.
  const std::string image = InflateTrieImage(reinterpret_cast<const uint8_t*>(gz.data()), gz.size());
  for (auto _ : state) {
    CTrie trie;
    std::istringstream in(image);
    trie.Open(CompareNoCase, nullptr, &in, FreeValue, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(trie.WordCount());
  }
  // The rate here counts inflated image bytes, not gzip bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_LoadGeneralListImage)->Unit(benchmark::kMillisecond);

void BM_FindWordHits(benchmark::State& state) {
  CTrie& trie = GeneralList();
  const std::vector<std::string> words = AllWords(trie);
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through every listed word, so each lookup is a hit.
    const std::string& w = words[i++ % words.size()];
    benchmark::DoNotOptimize(trie.FindWord(w.data(), static_cast<int32_t>(w.size())));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindWordHits);

void BM_FindWordMisses(benchmark::State& state) {
  CTrie& trie = GeneralList();
  std::vector<std::string> misses;
  // Each word is copied by value so it can be changed. For example, "cat" becomes "caq" and then
  // "caqzq", and a word ending in q gets x instead.
  for (std::string w : AllWords(trie)) {
    w.back() = w.back() == 'q' ? 'x' : 'q';  // mostly absent; the lookup walks the whole word
    misses.push_back(w + "zq");
  }
  size_t i = 0;
  for (auto _ : state) {
    const std::string& w = misses[i++ % misses.size()];
    benchmark::DoNotOptimize(trie.FindWord(w.data(), static_cast<int32_t>(w.size())));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindWordMisses);

void BM_CursorWalkGeneralList(benchmark::State& state) {
  CTrie& trie = GeneralList();
  // Sized by the trie's hint once and reused by every walk.
  std::vector<char> buffer(static_cast<size_t>(trie.BufferSizeHint()));
  int64_t words = 0;
  // The count runs across all iterations, so items processed is the total of words walked.
  for (auto _ : state) {
    TrieCursor cursor(trie, TrieCursor::kCaseLower);
    int32_t length = 0;
    while (cursor.NextWord(buffer.data(), static_cast<int32_t>(buffer.size()), length) != nullptr) ++words;
  }
  state.SetItemsProcessed(words);
}
BENCHMARK(BM_CursorWalkGeneralList)->Unit(benchmark::kMillisecond);

}  // namespace
