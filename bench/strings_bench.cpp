// Growth of QrvString when building large texts, and filling string maps the size of a
// thumbprint table (10 buckets) and of a large settings table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/QrvHashTable.h"
#include "model/QrvString.h"

namespace {

// A new string each iteration measures growth from empty, one character at a time.
void BM_AppendCharTo(benchmark::State& state) {
  const auto target = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    QrvString s;
    for (int32_t i = 0; i < target; ++i) s.AppendChar(static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s.CStr());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendCharTo)->Arg(64 << 10)->Arg(4 << 20);

// Each line is 80 bytes, 78 plus CRLF, and appending stops at the first length at or above target.
// For example, 1<<20 takes 13108 lines, or 1048640 bytes, but the rate counts range(0).
void BM_AppendLinesTo(benchmark::State& state) {
  const auto target = static_cast<int32_t>(state.range(0));
  const std::string line(78, 'x');
  for (auto _ : state) {
    QrvString s;
    while (s.Length() < target) {
      s.Append(line.c_str());
      s.Append("\r\n");
    }
    benchmark::DoNotOptimize(s.CStr());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendLinesTo)->Arg(1 << 20)->Arg(16 << 20);

void BM_Latin1AsUtf8(benchmark::State& state) {
  std::string latin1;
  // The bytes cycle from 0x20 to 0xFE, so there are no NULs or control bytes. Those of 0x80 and
  // above become two UTF-8 bytes.
  for (int i = 0; i < 1 << 20; ++i) latin1.push_back(static_cast<char>(0x20 + i % 0xDF));
  for (auto _ : state) {
    QrvString s;
    s.AppendLatin1AsUtf8(latin1.data(), static_cast<int32_t>(latin1.size()));
    benchmark::DoNotOptimize(s.CStr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(latin1.size()));
}
BENCHMARK(BM_Latin1AsUtf8);

// A long text converted line by line: each append also scans the whole string for zeros.
void BM_Latin1AsUtf8Lines(benchmark::State& state) {
  // The literal is split after \xDF and \xE9 because a hex escape would otherwise also swallow the
  // following 'e' as a hex digit.
  const std::string line = "Gr\xFC\xDF""e aus K\xF6ln, caf\xE9 cr\xE8me br\xFBl\xE9""e et d\xE9j\xE0 vu\r\n";
  const auto target = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    QrvString s;
    while (s.Length() < target) s.AppendLatin1AsUtf8(line.data(), static_cast<int32_t>(line.size()));
    benchmark::DoNotOptimize(s.CStr());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Latin1AsUtf8Lines)->Arg(1 << 20);

// Distinct keys built from multiples of 7919. For example, i = 2 gives "TP15838".
std::vector<std::string> Keys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("TP" + std::to_string(i * 7919));
  return keys;
}

// A thumbprint-sized table: default 10 buckets, a few dozen keys.
void BM_ThumbprintTableFill(benchmark::State& state) {
  const auto keys = Keys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QrvStringMap map;
    // Every key gets the same 27-character value.
    for (const auto& k : keys) map.Set(k.c_str(), "0123456789abcdefghijklmnopq");
    benchmark::DoNotOptimize(map.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThumbprintTableFill)->Arg(40)->Arg(200);

void BM_SizedTableFillAndLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto keys = Keys(n);
  for (auto _ : state) {
    // Unlike the default-sized map above, this one is given n up front. Every key is stored with a
    // null value, and the lookups count how many are found.
    QrvStringMap map(n);
    for (const auto& k : keys) map.Set(k.c_str(), nullptr);
    int found = 0;
    for (const auto& k : keys) found += map.Lookup(k.c_str(), nullptr) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SizedTableFillAndLookup)->Arg(10000);

}  // namespace
