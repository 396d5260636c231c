// Thumbprint engine throughput: whole messages of the corpus and the samples (messages per
// second and MB/s, parse included), and a size sweep of text, HTML and attachment messages
// from 1 KB to 1 MB whose per-byte cost should stay flat (linear growth).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addin/DataDirShimServices.h"
#include "model/QrvMessage.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

MessageThumbprints& Engine() {
  static DataDirShimServices services;
  static MessageThumbprints engine;
  static bool ready = engine.Initialize(&services);
  (void)ready;
  return engine;
}

std::vector<std::string> LoadCorpus() {
  std::vector<std::string> messages;
  for (const char* dir : {QRV_SHARED_DIR "/corpus", QRV_DATA_DIR "/samples"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      messages.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  return messages;
}

void Thumbprint(const std::string& text) {
  QrvMessage message(text.data(), static_cast<int32_t>(text.size()));
  benchmark::DoNotOptimize(message.getThumbprints(&Engine(), 0, true));
}

void BM_Corpus(benchmark::State& state) {
  static const std::vector<std::string> corpus = LoadCorpus();
  int64_t bytes = 0, messages = 0;
  for (auto _ : state) {
    for (const std::string& text : corpus) {
      Thumbprint(text);
      bytes += static_cast<int64_t>(text.size());
      ++messages;
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(messages);
  state.counters["messages"] = static_cast<double>(corpus.size());
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond);

const char kWords[] =
    "Save up to 80% on brand medications. Order online at http://www.pharma-discount-store.com/order "
    "or call 1-800-555-0199 today, the offer ends soon and our friendly staff will help you with ";

std::string Filler(size_t size) {
  std::string text;
  while (text.size() < size) text += kWords, text += "\r\n";
  text.resize(size);
  return text;
}

std::string TextMessage(size_t size) {
  return "Subject: offer\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + Filler(size);
}

std::string HtmlMessage(size_t size) {
  std::string html = "<html><body>";
  while (html.size() < size)
    html += "<p><font color=\"#333333\">" + std::string(kWords) +
            "</font> <a href=\"http://click.example.net/r?id=42\">more</a></p>\r\n";
  html.resize(size);
  return "Subject: offer\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n" + html;
}

std::string AttachmentMessage(size_t size) {
  std::string body = "--b\r\nContent-Type: text/plain\r\n\r\n" + Filler(512) + "\r\n";
  body += "--b\r\nContent-Type: application/pdf; name=\"doc.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  std::string line(76, 'Q');
  for (size_t n = 0; n < size; n += 78) body += line + "\r\n";
  body += "--b--\r\n";
  return "Subject: doc\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n" + body;
}

template <std::string (*Make)(size_t)>
void BM_Size(benchmark::State& state) {
  const std::string text = Make(static_cast<size_t>(state.range(0)));
  for (auto _ : state) Thumbprint(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Size<TextMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Size<HtmlMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Size<AttachmentMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
