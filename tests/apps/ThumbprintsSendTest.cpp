// qrv thumbprints --send against the report sink on loopback: the body that leaves is the
// --report-body output byte for byte, and every report's outcome is told.
#include <gtest/gtest.h>

#include <string>

#include "QrvProcess.h"
#include "net/QrvMd5.h"
#include "../net/LoopbackSink.h"
#include "net/ReportSink.h"

namespace {

const std::string kSpam = std::string(QRV_SOURCE_DIR) + "/data/samples/spam-html-phone.eml";
const std::string kIntl = std::string(QRV_SOURCE_DIR) + "/data/samples/non-latin-scripts.eml";

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(loopback.started) << loopback.error; }
  ScratchDir dir;
  LoopbackSink loopback{dir.path + "/reports.jsonl"};
  ReportSink* sink = loopback.sink.get();
  const std::string server = loopback.host;
};

// The MD5 of the body of each recorded report, as the sink received it, in order.
std::vector<std::string> RecordedChecksums(const std::string& jsonl) {
  const std::string field = "\"bodyMd5\":\"";
  std::vector<std::string> sums;
  for (size_t pos = 0; (pos = jsonl.find(field, pos)) != std::string::npos; pos += field.size())
    sums.push_back(jsonl.substr(pos + field.size(), 32));
  return sums;
}

TEST_F(SendTest, TheBodySentIsTheReportBodyInBothModes) {
  for (const char* mode : {"", "--raw "}) {
    QrvRun body = RunQrv(std::string("thumbprints ") + mode + "--report-body " + kSpam);
    ASSERT_EQ(body.status, 0);
    QrvRun sent = RunQrv(std::string("thumbprints ") + mode + "--send --server " + server + " " + kSpam);
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.err, "qrv thumbprints: sent 1 reports to " + server + ", 0 failed\n");
    const std::vector<std::string> sums = RecordedChecksums(ReadWholeFile(dir.path + "/reports.jsonl"));
    ASSERT_FALSE(sums.empty());
    EXPECT_EQ(sums.back(), QrvMd5::HexDigest(body.out.data(), static_cast<int32_t>(body.out.size())).CStr())
        << mode;
  }
  EXPECT_EQ(sink->ReportCount(), 2);
}

TEST_F(SendTest, FailedReportsAreToldAndMakeTheExitStatusOne) {
  sink->Stop();  // nobody listens on that port any more
  QrvRun r = RunQrv("thumbprints --send --server " + server + " " + kSpam + " " + kIntl);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("qrv thumbprints: " + kSpam + ": report failed: cannot connect"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("qrv thumbprints: " + kIntl + ": report failed: "), std::string::npos);
  EXPECT_NE(r.err.find("sent 2 reports to " + server + ", 2 failed\n"), std::string::npos);
  EXPECT_FALSE(r.out.empty());  // the tables are printed all the same
}

// Without --server the setting "Report Server Host" of the registry file is used.
TEST_F(SendTest, TheSettingNamesTheServer) {
  const std::string registry = "QRV_REGISTRY=" + dir.path + "/registry.reg";
  ASSERT_EQ(RunQrv("setting 'Report Server Host' " + server, registry).status, 0);
  QrvRun r = RunQrv("thumbprints --send " + kSpam, registry);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sink->ReportCount(), 1);
}

}  // namespace
