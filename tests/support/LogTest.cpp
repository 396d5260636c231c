/*
 * Tests the process-wide log from QrvTheLog: which levels admit which lines, the tab-separated
 * line layout, cleaning and truncation of messages, errno preservation, the write turn, and whole
 * lines from concurrent writers. Each test writes to a fresh file in its own temporary directory.
 * TearDown closes the log and sets level off so that no later test inherits a level. Lines() reads
 * the file back and splits it on CR LF, so checks see lines without terminators.
 */
#include "support/Log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "TempEnv.h"

namespace {

// Keeps empty pieces, including a trailing one: "a\r\n" split on CR LF gives {"a", ""}. Lines()
// relies on that to check the final terminator. When find returns npos, at - start becomes huge,
// but substr clamps it to the rest of the text.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + separator.size();
  }
}

// "year-month-day hour:minute:second:millisecond", decimal fields without leading zeros.
bool IsTimestamp(const std::string& text) {
  // separators[field] is the character expected after that field, so seconds are followed by ':'
  // before milliseconds and the seventh field must end the text. "1-2-3 4:5:6:7" passes; "1-02-3
  // 4:5:6:7" fails on the leading zero.
  const char separators[] = "-- :::";
  size_t pos = 0;
  for (int field = 0; field < 7; ++field) {
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    // A lone "0" is allowed. An empty field or a multi-digit field starting with '0' is not.
    if (pos == start || (text[start] == '0' && pos - start > 1)) return false;
    if (field < 6 && (pos >= text.size() || text[pos++] != separators[field])) return false;
  }
  return pos == text.size();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = m_env.Dir() / "test.log";
    ASSERT_TRUE(QrvTheLog().Open(m_path.c_str(), false));
  }
  void TearDown() override {
    QrvTheLog().Close();
    // Restoring level off keeps this shared log from writing during whatever runs next.
    QrvTheLog().SetLevel(kLogOff);
  }
  // The lines written so far, each checked to end in CR LF.
  std::vector<std::string> Lines() {
    std::string text = TempEnv::Slurp(m_path);
    std::vector<std::string> lines = Split(text, "\r\n");
    // The last piece is empty only when the text ends in CR LF. pop_back drops it even when the
    // expectation failed.
    EXPECT_EQ(lines.back(), "") << "the file ends in CR LF";
    lines.pop_back();
    for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
    return lines;
  }

  TempEnv m_env;
  std::filesystem::path m_path;
};

TEST_F(LogTest, LevelsAdmitTheirLinesInTheirLayout) {
  // Reopening with true each round resets the file, so the count of lines equals the level: none
  // at kLogOff, and Error, Info and DevInfo at kLogDevInfo.
  for (int level = kLogOff; level <= kLogDevInfo; ++level) {
    ASSERT_TRUE(QrvTheLog().Open(m_path.c_str(), true));
    QrvTheLog().SetLevel(level);
    LOG_ERROR("error %d", level);
    LOG_INFO("info %s", "text");
    // This is the line of the LOG_DEVINFO call, which the DevInfo layout reports in its extra
    // call-site field.
    int devInfoLine = __LINE__ + 1;
    LOG_DEVINFO("devinfo");
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(level)) << "level " << level;
    const char* names[] = {"Error", "Info", "DevInfo"};
    const char* messages[] = {"error", "info text", "devinfo"};
    for (size_t i = 0; i < lines.size(); ++i) {
      std::vector<std::string> fields = Split(lines[i], "\t");
      ASSERT_EQ(fields.size(), level == kLogDevInfo ? 4u : 3u) << lines[i];
      EXPECT_TRUE(IsTimestamp(fields[0])) << fields[0];
      EXPECT_EQ(fields[1], names[i]);
      // Only five characters are compared, because "error %d" expands with the level, while
      // "error" stays fixed.
      EXPECT_EQ(fields.back().substr(0, 5), std::string(messages[i]).substr(0, 5));
    }
    if (level == kLogDevInfo) {
      EXPECT_EQ(Split(lines[2], "\t")[2], "LogTest.cpp, " + std::to_string(devInfoLine));
    }
  }
}

TEST_F(LogTest, OneCallWritesOneLineOfAtMost2047Bytes) {
  QrvTheLog().SetLevel(kLogError);
  // The expected field shows that CR LF becomes "||" and that a lone CR or LF becomes one '|'
  // each.
  LOG_ERROR("first\r\nsecond\rthird\n");
  std::string big(3000, 'x');
  LOG_ERROR("%s", big.c_str());
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Split(lines[0], "\t")[2], "first||second|third|");
  EXPECT_EQ(Split(lines[1], "\t")[2], std::string(2047, 'x'));
}

TEST_F(LogTest, ErrnoIsKeptWhetherOrNotTheLineIsWritten) {
  for (int level : {kLogOff, kLogError, kLogDevInfo}) {
    QrvTheLog().SetLevel(level);
    errno = EIO;  // 5
    LOG_ERROR("error");
    EXPECT_EQ(errno, 5);
    LOG_DEVINFO("devinfo");
    EXPECT_EQ(errno, 5);
  }
  // Without a file nothing is written and errno is still kept.
  QrvTheLog().Close();
  errno = EIO;
  LOG_ERROR("dropped");
  EXPECT_EQ(errno, 5);
}

TEST_F(LogTest, AHeldTurnDelaysAWriterButNeverBlocksIt) {
  QrvTheLog().SetLevel(kLogError);
  ASSERT_TRUE(QrvTheLog().TakeTurn());
  EXPECT_FALSE(QrvTheLog().TakeTurn());  // the wait consumes nothing when the turn is held
  LOG_ERROR("went ahead");               // gives the turn back after writing
  EXPECT_TRUE(QrvTheLog().TakeTurn());
  QrvTheLog().GiveTurn();
  EXPECT_EQ(Lines().size(), 1u);
}

// Writers on several threads: every line whole, each with its own call site.
TEST_F(LogTest, ConcurrentWritersWriteWholeLinesWithTheirOwnCallSites) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 150;
  QrvTheLog().SetLevel(kLogDevInfo);
  // Each offset is the distance from its declaration to its call: six lines down lands on the A
  // call for one and on the B call for the other. Adding or removing a line in between changes the
  // expected call sites.
  int lineA = __LINE__ + 6;
  int lineB = __LINE__ + 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i) {
        if (t % 2 == 0) LOG_INFO("A %d %d", t, i);
        if (t % 2 == 1) LOG_INFO("B %d %d", t, i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> lines = Lines();
  // 4 threads times 150 calls makes 600 lines. A lost or split write changes this count or a
  // line's fields.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  for (const std::string& line : lines) {
    std::vector<std::string> fields = Split(line, "\t");
    ASSERT_EQ(fields.size(), 4u) << line;
    // The message's first letter selects the call site the line must name.
    int expected = fields[3][0] == 'A' ? lineA : lineB;
    EXPECT_EQ(fields[2], "LogTest.cpp, " + std::to_string(expected)) << line;
  }
}

}  // namespace
