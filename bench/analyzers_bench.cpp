// Thumbprint digests and the URL and numeric analyzers: SHA-1 throughput against OpenSSL,
// the numeric matcher's scan over message-sized text (a trie walk of at most 63 steps per
// word start), URL splitting with template application per URL word, and the document
// tokenizer over link-heavy text (repeated links are remembered, distinct ones analysed).
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <string>

#include "analyzers/DocWords.h"
#include "analyzers/NumericMatchScan.h"
#include "analyzers/NumericMatcher.h"
#include "analyzers/UrlParts.h"
#include "analyzers/UrlTemplates.h"
#include "thumbprints/QrvSha1.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

std::string Text(size_t n) {
  static const char* const kWords[] = {"Call ", "(415) 555-1234 ", "today, ", "Tel:4155551234 ",
                                       "offer ", "1-800-555-0199 ", "www.example.com/x?y=1 ",
                                       "+44 20 7946 0958\r\n", "order #12345678 ", "price $19.99 "};
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += kWords[i % 10];
  s.resize(n);
  return s;
}

void BM_Sha1Own(benchmark::State& state) {
  const std::string in = Text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    QrvSha1 context;
    context.Update(in.data(), static_cast<int32_t>(in.size()));
    char hex[kSha1HexSize];
    context.FinalHex(hex);
    benchmark::DoNotOptimize(hex);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1Own)->Arg(64)->Arg(65536);

void BM_Sha1OpenSsl(benchmark::State& state) {
  const std::string in = Text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1OpenSsl)->Arg(64)->Arg(65536);

void BM_ThumbprintDigestWord(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ThumbprintDigest("unsubscribe", 11));
}
BENCHMARK(BM_ThumbprintDigestWord);

void BM_NumericScan(benchmark::State& state) {
  static const auto matcher = LoadNumericMatcher(QrvString(QRV_DATA_DIR "/common/numeric_match.xml"));
  const std::string in = Text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    NumericMatchScan scan(matcher.get(), in.data(), in.data() + in.size());
    char out[kNumericMatchTextSize];
    const char* start;
    int32_t length;
    int n = 0;
    while (NextNumericMatch(scan, out, &start, &length)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NumericScan)->Arg(4096)->Arg(262144);

void BM_ApplyUrlTemplates(benchmark::State& state) {
  LoadUrlTemplates(QrvString(""));
  const QrvString url("rds.yahoo.com/_ylt=A0/SIG=abc/EXP=1/**http%3a//example.com/?q=1&x=2");
  for (auto _ : state) {
    QrvStringVector outputs;
    benchmark::DoNotOptimize(ApplyUrlTemplates(url, outputs));
  }
}
BENCHMARK(BM_ApplyUrlTemplates);

void BM_ExtractRegisteredDomain(benchmark::State& state) {
  const QrvString url("http://www.shop.example.co.uk/path/to/page?x=1");
  for (auto _ : state) benchmark::DoNotOptimize(ExtractRegisteredDomain(url));
}
BENCHMARK(BM_ExtractRegisteredDomain);

// Running text with a link in every line, as a rendered HTML body: half the links repeat,
// half carry a distinct query, so both the remembered and the analysed path are measured.
void BM_DocWordsLinks(benchmark::State& state) {
  static const auto matcher = LoadNumericMatcher(QrvString(QRV_DATA_DIR "/common/numeric_match.xml"));
  LoadUrlTemplates(QrvString(""));
  std::string in;
  for (int i = 0; in.size() < static_cast<size_t>(state.range(0)); ++i)
    in += "save on your order today http://www.example-store.com/buy call 1-800-555-0199 "
          "http://click" + std::to_string(i % 50) + ".example.net/r?id=" + std::to_string(i) +
          " free shipping\r\n";
  in.resize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    DocWords words(in.data(), static_cast<int32_t>(in.size()), matcher.get(), 0);
    words.SkipPlainWords(true);
    int n = 0;
    for (int kind = words.PeekKind(); kind != END_STATE; kind = words.PeekKind()) {
      words.NextToken(nullptr, 0);
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DocWordsLinks)->Arg(4096)->Arg(262144);

}  // namespace
