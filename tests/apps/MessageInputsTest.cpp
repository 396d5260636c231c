// The pieces of qrv thumbprints that need no process: the mbox split, the input checks, the
// table escapes and the ordered workers.
#include "apps/MessageInputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "apps/OrderedWorkers.h"
#include "apps/ThumbprintPrinters.h"

namespace {

// One mbox text and the messages expected from it, in order; no "From " separator line appears in
// any expected message.
struct MboxCase {
  const char* name;
  std::string text;
  std::vector<std::string> messages;
};

// A message's blank line just before the next "From " line is dropped, while a last message
// without one is kept as it is. Text before the first "From " line is discarded, and a text with
// no "From " line gives no messages.
TEST(SplitMbox, SplitsAtFromLinesAndUnescapesQuotedOnes) {
  const MboxCase cases[] = {
      {"two messages", "From a\nS: 1\n\nx\n\nFrom b\nS: 2\n\ny\n\n", {"S: 1\n\nx\n", "S: 2\n\ny\n"}},
      {"no final blank line", "From a\nS: 1\n\nx\n", {"S: 1\n\nx\n"}},
      {"mboxo/mutt escape", "From a\n\n>From here\n", {"\nFrom here\n"}},
      {"mboxrd escape", "From a\n\n>>From here\n>>>From x\n", {"\n>From here\n>>From x\n"}},
      {"not an escape", "From a\n\n>From: x\n> From y\n>Fromage\n", {"\n>From: x\n> From y\n>Fromage\n"}},
      {"From inside a line", "From a\n\nsay From here\n", {"\nsay From here\n"}},
      {"text before the first From", "junk\nFrom a\nS: 1\n", {"S: 1\n"}},
      {"CRLF lines", "From a\r\nS: 1\r\n\r\nx\r\n\r\nFrom b\r\nS: 2\r\n", {"S: 1\r\n\r\nx\r\n", "S: 2\r\n"}},
      {"empty message", "From a\nFrom b\nS: 2\n", {"", "S: 2\n"}},
      {"last line without LF", "From a\nS: 1\n\nx", {"S: 1\n\nx"}},
      {"no From line", "S: 1\n\nx\n", {}},
      {"empty", "", {}},
  };
  // The whole list is compared, so both the count and the order of the messages matter.
  for (const MboxCase& c : cases) EXPECT_EQ(SplitMbox(c.text), c.messages) << c.name;
}

TEST(MessageInputChecks, MailMessagesAndOthers) {
  // One input and whether NotAMailMessage should accept it.
  struct Case {
    std::string bytes;
    bool mail;
  } cases[] = {
      {"Subject: x\n\nbody", true},
      {"X-Odd-Name!: y\n", true},
      {"Dear friend,\n", false},
      {": no name\n", false},
      {"Subject", false},
      {"", false},
      {std::string("Subject: x\n\0\0", 13), false},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "Subject: x", false},
  };
  // NotAMailMessage returns an empty string only for a mail message, so a non-empty result counts
  // as a rejection.
  for (const Case& c : cases) EXPECT_EQ(NotAMailMessage(c.bytes).empty(), c.mail) << c.bytes;
  // A "From " separator line marks an mbox, but a "From:" header line does not.
  EXPECT_TRUE(LooksLikeMbox("From a@b Mon Jan 1\n"));
  EXPECT_FALSE(LooksLikeMbox("From: a@b\n"));
}

TEST(ThumbprintPrinters, TableValuesStayOnOneLine) {
  // Tab, LF, CR and backslash each become a two-byte escape, so a value stays on one line. The
  // backslash is doubled so that the escapes can be told apart from literal text.
  EXPECT_EQ(EscapeTableValue("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e");
  EXPECT_EQ(EscapeTableValue("plain value"), "plain value");
  const std::string label = "f.eml";
  // With a label, a "# label" line comes before the key-TAB-value lines; with nullptr, no label
  // line is written.
  EXPECT_EQ(FormatTable({{"K", "v\n"}}, &label), "# f.eml\nK\tv\\n\n");
  EXPECT_EQ(FormatTable({{"K", "v"}}, nullptr), "K\tv\n");
  // Each JSON item starts on a new line indented two spaces, and an empty entry list stays on that
  // line.
  EXPECT_EQ(FormatJsonItem("f", {{"K", "v\n"}}), "\n  {\"file\": \"f\", \"entries\": [\n    [\"K\", \"v\\n\"]\n  ]}");
  EXPECT_EQ(FormatJsonItem("f", {}), "\n  {\"file\": \"f\", \"entries\": []}");
}

TEST(OrderedWorkers, ResultsComeInJobOrderWhateverTheWorkersDo) {
  constexpr size_t kJobs = 200;
  for (int workers : {1, 2, 7}) {
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::vector<size_t> order;
    RunInOrder(
        kJobs, workers,
        [&](size_t i) {
          // The loop raises mostRunning only while now is higher than the value it last saw, and
          // it retries when another worker changes it first.
          const int now = ++running;
          for (int seen = mostRunning.load(); now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
          }
          // Every seventh job sleeps, so later jobs finish before it; the results still have to
          // come back in job order.
          if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
          --running;
          JobResult result;
          result.out = std::to_string(i);
          return result;
        },
        [&](size_t i, JobResult& result) {
          EXPECT_EQ(result.out, std::to_string(i));
          order.push_back(i);
        });
    ASSERT_EQ(order.size(), kJobs) << workers;
    for (size_t i = 0; i < kJobs; ++i) EXPECT_EQ(order[i], i);
    // The number of jobs running at once never exceeds the worker count.
    EXPECT_LE(mostRunning.load(), workers);
  }
}

}  // namespace
