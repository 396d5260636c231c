// The report sink: JSON lines, checksum answers, the configuration archive, concurrency.
#include "net/ReportSink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "LoopbackSink.h"
#include "TestSandbox.h"
#include "net/HttpClient.h"
#include "net/QrvMd5.h"
#include "net/Thread.h"

namespace {

// Gives each test a fresh sandbox and a sink on a free loopback port, recording to out.jsonl and
// serving archive.xml; box is declared before loopback, so the sink is destroyed before the
// sandbox it writes into.
class SinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    loopback = std::make_unique<LoopbackSink>(box.root + "/out.jsonl", box.root + "/archive.xml");
    // An ASSERT in SetUp ends the test before its body runs, so the test bodies use sink without
    // checking it.
    ASSERT_TRUE(loopback->started) << loopback->error;
    sink = loopback->sink.get();
  }
  std::string Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(sink->Port()) + pathAndQuery;
  }
  // An empty output file gives no lines, which the oversized-body test relies on.
  std::vector<std::string> Lines() {
    std::string text = TestSandbox::Read(box.root + "/out.jsonl");
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  TestSandbox box;
  std::unique_ptr<LoopbackSink> loopback;
  ReportSink* sink = nullptr;
};

// Values come back undecoded, a missing key gives an empty text, and a key must match a whole
// name, so versionx=1 does not answer version.
TEST(SinkJson, QueryValuesAreTakenRaw) {
  std::string query = "eguid=0&version=6.4&reported=1&chksum=ab%20";
  EXPECT_EQ(QueryValue(query, "eguid"), "0");
  EXPECT_EQ(QueryValue(query, "chksum"), "ab%20");
  EXPECT_EQ(QueryValue(query, "missing"), "");
  EXPECT_EQ(QueryValue("versionx=1&version=2", "version"), "2");
}

// A body line splits at tabs: the first field is the key, the last the action, and any fields
// between stay joined by a tab in value; a line without a tab is kept as raw, and a last line
// without a newline is still parsed.
TEST(SinkJson, BodyLinesWithExtraTabsOrNoneAreKept) {
  SinkRequest request;
  request.body = "k\tv1\tv2\tu\nbroken line\nlast\tno\tend";
  std::string json = ReportJsonLine(request, "key", nullptr);
  EXPECT_NE(json.find("\"lines\":[{\"key\":\"k\",\"value\":\"v1\\tv2\",\"action\":\"u\"},"
                      "{\"raw\":\"broken line\"},"
                      "{\"key\":\"last\",\"value\":\"no\",\"action\":\"end\"}]"),
            std::string::npos)
      << json;
}

TEST_F(SinkFixture, ChecksumDecidesTheAnswerAndEveryReportIsRecorded) {
  // Nine bytes in all, so the literal length 9 below covers the whole body including its newline.
  std::string body = "TTen\tx\tj\n";
  std::string good = "/tpreport?eguid=0&version=6.4.3.8225&reported=20090307141502&chksum=" +
                     std::string(QrvMd5::HexDigest(body.data(), 9).CStr());
  HttpClient client("test");
  EXPECT_EQ(client.Post(Url(good).c_str(), body.data(), 9, nullptr, 5000), 200);
  // A wrong checksum is answered 400 but still recorded, while the unknown path gets 404 and
  // writes no line, hence two lines.
  EXPECT_EQ(client.Post(Url("/tpreport?chksum=00").c_str(), body.data(), 9, nullptr, 5000), 400);
  EXPECT_EQ(client.Get(Url("/elsewhere").c_str(), nullptr, 5000), 404);
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"chksumOk\":true"), std::string::npos);
  EXPECT_NE(lines[1].find("\"chksumOk\":false"), std::string::npos);
  EXPECT_EQ(sink->ReportCount(), 2);
}

TEST_F(SinkFixture, OversizedBodyIsRefused) {
  // One byte over the limit is refused with 413 and nothing is recorded.
  std::string big(kMaxSinkBody + 1, 'x');
  HttpClient client("test");
  EXPECT_EQ(client.Post(Url("/tpreport?chksum=0").c_str(), big.data(),
                        static_cast<int32_t>(big.size()), nullptr, 20000),
            413);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(SinkFixture, ConfigXmlServesTheArchiveAndRecordsTheRequest) {
  HttpClient client("OutlookHelper 6.4.3.8225");
  std::string query = "/wnq/config.xml?configVersion=0&productVersion=6.4.3.8225&brand=wnq&guid=0";
  // The request made before the archive exists still counts: it is the first of the two recorded
  // lines.
  EXPECT_EQ(client.Get(Url(query).c_str(), nullptr, 5000), 404);  // no archive yet
  TestSandbox::Write(box.root + "/archive.xml", "<archive version=\"7\"/>");
  ASSERT_EQ(client.Get(Url(query).c_str(), nullptr, 5000), 200);
  EXPECT_EQ(std::string(client.ResponseBody()), "<archive version=\"7\"/>");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("\"kind\":\"config\""), std::string::npos);
  // The config line carries the query's productVersion, brand and guid as adjacent fields in this
  // order.
  EXPECT_NE(lines[1].find("\"productVersion\":\"6.4.3.8225\",\"brand\":\"wnq\",\"guid\":\"0\""),
            std::string::npos);
}

// Concurrent reports each land as one whole line.
TEST_F(SinkFixture, ConcurrentReportsNeverInterleave) {
  // Twenty-four bodies of different lengths and letters, each over 20000 bytes, make writes long
  // enough that concurrent reports would overlap unless the sink keeps them apart.
  constexpr int kReports = 24;
  std::vector<std::string> bodies;
  for (int i = 0; i < kReports; ++i) bodies.push_back(std::string(20000 + i, 'a' + i % 26) + "\tv\tj\n");
  for (const std::string& body : bodies) {
    std::string url = Url("/tpreport?eguid=0&chksum=" +
                          std::string(QrvMd5::HexDigest(body.data(), static_cast<int32_t>(body.size())).CStr()));
    auto* thread = new HttpThread("t", url.c_str(), nullptr, body.data(),
                                  static_cast<int32_t>(body.size()), 10000);
    thread->SetAutoDelete(true);
    ASSERT_TRUE(thread->Start());
  }
  // Waits until every auto-deleting report thread has finished before the file is read.
  ASSERT_TRUE(Thread::WaitForReports(30000));
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kReports));
  // Each line must be one whole JSON object with a matching checksum; a torn write would break the
  // count or the braces.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    EXPECT_NE(line.find("\"chksumOk\":true"), std::string::npos);
  }
}

}  // namespace
