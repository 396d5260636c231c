// Thumbprint engine throughput: whole messages of the corpus and the samples (messages per
// second and MB/s, parse included), and a size sweep from 1 KB to 1 MB of text, HTML and
// attachment messages and of hostile shapes (one endless line, thousands of header lines,
// unclosed tags, thousands of tiny parts, one word of slash-joined letters) whose per-byte
// cost should stay flat (linear).
//
// Instructions per message: BM_Corpus reports "instr/msg" read from the processor's
// instruction counter (perf_event_open, user space only) where the machine gives one; on a
// machine without it the counter is absent and bench/instructions.sh gives the callgrind
// reading of the same work.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// The user-space instruction counter of this thread; Read() is -1 when there is none.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (m_fd >= 0) close(m_fd);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;
  int64_t Read() const {
    int64_t value = 0;
    if (m_fd < 0 || read(m_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value))
      return -1;
    return value;
  }

 private:
  int m_fd = -1;
};

void Thumbprint(const std::string& text) {
  QrvMessage message(text.data(), static_cast<int32_t>(text.size()));
  benchmark::DoNotOptimize(message.getThumbprints(&Engine(), 0, true));
}

void BM_Corpus(benchmark::State& state) {
  static const std::vector<std::string> corpus = LoadCorpus();
  Engine();
  InstructionCounter counter;
  const int64_t before = counter.Read();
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
  const int64_t after = counter.Read();
  if (before >= 0 && after >= before && messages > 0)
    state.counters["instr/msg"] = static_cast<double>(after - before) / static_cast<double>(messages);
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

// Hostile shapes. One line of words without a line break.
std::string LongLineMessage(size_t size) {
  std::string text;
  while (text.size() < size) text += kWords;
  text.resize(size);
  return "Subject: line\r\n\r\n" + text;
}

// A header of thousands of short fields, then one line of body.
std::string ManyHeadersMessage(size_t size) {
  std::string head;
  for (int i = 0; head.size() < size; ++i) head += "X-Field-" + std::to_string(i % 97) + ": v\r\n";
  return head + "Subject: fields\r\n\r\nbody\r\n";
}

// HTML of tags that never close and attribute quotes that never end.
std::string TagSoupMessage(size_t size) {
  std::string html;
  while (html.size() < size) html += "<a href=\"http://x.example.com/<b <font color=#<p <";
  html.resize(size);
  return "Subject: tags\r\nContent-Type: text/html\r\n\r\n" + html;
}

// Thousands of tiny parts in one multipart body.
std::string ManyPartsMessage(size_t size) {
  std::string body;
  while (body.size() < size) body += "--b\r\nContent-Type: text/plain\r\n\r\nx 555-0199\r\n";
  body += "--b--\r\n";
  return "Subject: parts\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n" + body;
}

// One word of single letters joined by slashes: a label run the numeric scan must read once,
// not again behind every slash.
std::string SlashRunMessage(size_t size) {
  std::string text;
  while (text.size() < size) text += "a/";
  return "Subject: slashes\r\n\r\n" + text + "4155551234\r\n";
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
BENCHMARK(BM_Size<LongLineMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Size<ManyHeadersMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Size<TagSoupMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Size<ManyPartsMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Size<SlashRunMessage>)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
