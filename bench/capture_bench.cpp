// Throughput of the capture's byte work: compressed-RTF decompression and compression, and
// the HTML-in-RTF scanner, over an HTML body of about 100 KB.
#include <benchmark/benchmark.h>

#include <string>

#include "capture/HtmlRtfEncapsulation.h"
#include "capture/RtfHtml.h"
#include "platform/CompressedRtf.h"

namespace {

// Builds 1500 paragraphs, each with the UTF-8 bytes C3 A9 and a class that cycles from c0 to c6.
std::string SampleHtml() {
  std::string html = "<html><body>";
  for (int i = 0; i < 1500; ++i)
    html += "<p class=\"c" + std::to_string(i % 7) + "\">Line " + std::to_string(i) +
            " of caf\xC3\xA9 text with a <a href=\"http://example.com/\">link</a></p>\n";
  return html + "</body></html>";
}

const std::string& SampleRtf() {
  // Encapsulated once and shared by all three benchmarks. Every byte rate is counted on this RTF's
  // size, even for Decompress.
  static const std::string rtf = EncapsulateHtmlInRtf(SampleHtml());
  return rtf;
}

void BM_Decompress(benchmark::State& state) {
  // Compressed once outside the loop, so only decompression is timed, into an output string reused
  // by every iteration.
  std::string packed = CompressedRtf::Compress(SampleRtf());
  std::string out;
  for (auto _ : state) {
    CompressedRtf::Decompress(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleRtf().size()));
}
BENCHMARK(BM_Decompress);

void BM_Compress(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CompressedRtf::Compress(SampleRtf()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleRtf().size()));
}
BENCHMARK(BM_Compress);

void BM_RtfToHtml(benchmark::State& state) {
  std::string buffer;
  for (auto _ : state) {
    // The buffer is refilled each iteration because rtfToHtml gets it writable, along with a
    // pointer to its length. The appended NUL terminates it, and the length excludes that NUL.
    buffer = SampleRtf();
    buffer.push_back('\0');
    int32_t length = static_cast<int32_t>(buffer.size() - 1);
    rtfToHtml(buffer.data(), &length, 1252);
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleRtf().size()));
}
BENCHMARK(BM_RtfToHtml);

}  // namespace
