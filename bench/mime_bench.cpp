// Parse time of hostile-shaped messages against their size: every shape must grow linearly
// (Google Benchmark fits the complexity; look for "BigO ... N" with a flat RMS).
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target bench_mime && build/release/bench/bench_mime
#include <benchmark/benchmark.h>

#include <string>

#include "model/QrvMessage.h"
#include "model/QrvMimeMultipart.h"

namespace {

// Header block of many short fields.
std::string ManyFields(int64_t size) {
  std::string text;
  for (int i = 0; static_cast<int64_t>(text.size()) < size; ++i) text += "X-F" + std::to_string(i % 100) + ": v\r\n";
  return text + "\r\nbody";
}

// One field folded over many lines.
std::string FoldedField(int64_t size) {
  std::string text = "Subject: start";
  while (static_cast<int64_t>(text.size()) < size) text += "\r\n\tcontinued folding line";
  return text + "\r\n\r\nbody";
}

// "CR CR LF" line ends: the 49-byte look-ahead runs at every field.
std::string CrCrFields(int64_t size) {
  std::string text;
  while (static_cast<int64_t>(text.size()) < size) text += "Subject: x\r\r\nFrom: a@b.c\r\r\n";
  return text + "\r\r\nbody";
}

// A quoted display name left open over lone CRs.
std::string OpenQuote(int64_t size) {
  std::string text = "From: \"";
  while (static_cast<int64_t>(text.size()) < size) text += "name\rmore ";
  return text + "\r\n\r\nbody";
}

// A multipart of many small parts, with line starts that look like the delimiter.
std::string ManyParts(int64_t size) {
  std::string text = "Content-Type: multipart/mixed; boundary=\"boundary-of-some-length\"\r\n\r\n";
  while (static_cast<int64_t>(text.size()) < size)
    text += "--boundary-of-some-length\r\nContent-Type: text/plain\r\n\r\n--boundary-of-some\r\n";
  return text + "--boundary-of-some-length--\r\n";
}

// One large quoted-printable body, decoded.
std::string QuotedPrintableBody(int64_t size) {
  std::string text = "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  while (static_cast<int64_t>(text.size()) < size) text += "caf=C3=A9 and some text with a soft break=\r\n";
  return text;
}

template <std::string (*Make)(int64_t)>
void BM_Parse(benchmark::State& state) {
  const std::string text = Make(state.range(0));
  for (auto _ : state) {
    QrvMessage message(text.data(), static_cast<int32_t>(text.size()));
    QrvMimeMultipart* multipart = message.getMultipart();
    benchmark::DoNotOptimize(multipart != nullptr ? multipart->getPartCount() : 0);
    benchmark::DoNotOptimize(message.getDecodedBody());
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Every view of a large realistic message.
void BM_PrepareAll(benchmark::State& state) {
  std::string text = "Subject: =?utf-8?Q?caf=C3=A9?=\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  while (static_cast<int64_t>(text.size()) < state.range(0))
    text += "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nsome plain text of the message\r\n"
            "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFIvRmlsdGVyIC9GbGF0ZURlY29kZT4+\r\n";
  text += "--b--\r\n";
  for (auto _ : state) {
    QrvMessage message(text.data(), static_cast<int32_t>(text.size()));
    message.prepareAll();
    benchmark::DoNotOptimize(message.getAttachmentCount());
  }
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}

constexpr int64_t kSmall = 64 << 10;
constexpr int64_t kLarge = 4 << 20;

}  // namespace

BENCHMARK(BM_Parse<ManyFields>)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<FoldedField>)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<CrCrFields>)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<OpenQuote>)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<ManyParts>)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<QuotedPrintableBody>)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(BM_PrepareAll)->RangeMultiplier(4)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
