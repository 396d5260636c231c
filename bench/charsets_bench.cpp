// Charset conversion and transfer encodings: throughput on message-sized bodies, and the
// fixed cost of the work areas on short texts such as encoded words.
#include <benchmark/benchmark.h>

#include <string>

#include "model/Conversions.h"
#include "model/TransferEncodings.h"

namespace {

// Latin-1 bytes such as E9 and EF mixed with CRLF line ends. The five words cycle and are cut to
// exactly n bytes, so the text may end mid-word.
std::string Latin1Text(size_t n) {
  std::string s;
  const char* words[] = {"caf\xE9 ", "na\xEFve ", "r\xE9sum\xE9 ", "plain ", "text\r\n"};
  for (size_t i = 0; s.size() < n; ++i) s += words[i % 5];
  s.resize(n);
  return s;
}

// The charset name comes from each BENCHMARK_CAPTURE registration below.
void BM_CharsetToUtf8(benchmark::State& state, const char* charset) {
  std::string in = Latin1Text(static_cast<size_t>(state.range(0)));
  QrvString out;
  for (auto _ : state) {
    Utils::ConvertBufInCharsetToUtf8(charset, in.data(), static_cast<int32_t>(in.size()), &out);
    benchmark::DoNotOptimize(out.CStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// The 20-byte argument measures the fixed per-call cost; the larger ones measure throughput.
BENCHMARK_CAPTURE(BM_CharsetToUtf8, windows1252, "windows-1252")->Arg(20)->Arg(4096)->Arg(262144);
BENCHMARK_CAPTURE(BM_CharsetToUtf8, iso88591, "iso-8859-1")->Arg(20)->Arg(262144);

void BM_Utf8ToUtf16(benchmark::State& state) {
  std::string latin1 = Latin1Text(static_cast<size_t>(state.range(0)));
  QrvString utf8;
  // The UTF-8 input is built once and is longer than range(0), since each accented byte becomes
  // two. The rate therefore uses utf8.Length().
  utf8.AppendLatin1AsUtf8(latin1.data(), static_cast<int32_t>(latin1.size()));
  QrvUtf16String out;
  for (auto _ : state) {
    Utils::ConvertUtf8QrvStringToUtf16(&utf8, &out);
    benchmark::DoNotOptimize(out.Buffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * utf8.Length());
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(200)->Arg(262144);

// A base64 body as mail carries it: 76 characters a line, CRLF after each, range(0) bytes
// of encoded text in all. Rate counted on the encoded bytes read.
void BM_Base64Decode(benchmark::State& state) {
  // Base64 turns 3 bytes into 4 characters, so 3/4 of range(0) raw bytes gives about range(0)
  // characters before line breaks. For example, 1048576 gives 786432 raw bytes.
  std::string raw = Latin1Text(static_cast<size_t>(state.range(0)) * 3 / 4);
  QrvString lf, decoded;
  Utils::base64Encode(raw.data(), static_cast<int32_t>(raw.size()), &lf);
  std::string encoded;
  // Turns each LF in the encoder's output into CRLF, as the mail form needs.
  for (const char* p = lf.CStr(); *p != '\0'; ++p) {
    if (*p == '\n') encoded += '\r';
    encoded += *p;
  }
  // The CRs make the text longer, so it is cut back to exactly range(0) bytes. The cut may fall
  // mid-line or mid-group.
  encoded.resize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Utils::base64Decode(encoded.data(), static_cast<int32_t>(encoded.size()), &decoded);
    benchmark::DoNotOptimize(decoded.CStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(encoded.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 20);

void BM_QuotedPrintableEncode(benchmark::State& state) {
  std::string raw = Latin1Text(static_cast<size_t>(state.range(0)));
  QrvString out;
  for (auto _ : state) {
    // The high Latin-1 bytes in the text exercise quoted-printable escaping.
    Utils::quotedPrintableEncode(raw.data(), static_cast<int32_t>(raw.size()), &out);
    benchmark::DoNotOptimize(out.CStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_QuotedPrintableEncode)->Arg(1 << 20);

}  // namespace
