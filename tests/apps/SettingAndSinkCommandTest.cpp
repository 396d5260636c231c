// qrv setting over a scratch registry file, and qrv report-sink's start-up messages.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <string>

#include "QrvProcess.h"

namespace {

TEST(SettingCommand, WritesReadsListsAndDeletesProductKeyValues) {
  ScratchDir dir;
  const std::string env = "QRV_REGISTRY=" + dir.path + "/registry.reg";
  struct Step {
    std::string args;
    int status;
    std::string out;
  } steps[] = {
      {"'Report Server Host'", 1, ""},  // not set yet
      {"'Report Server Host' reports.example.net:8080", 0, ""},
      {"--dword LoggingLevel 0x3", 0, ""},
      {"'report server host'", 0, "reports.example.net:8080\n"},  // names ignore case
      {"LoggingLevel", 0, "3\n"},
      {"--list", 0, "Report Server Host\tstring\treports.example.net:8080\nLoggingLevel\tdword\t3\n"},
      {"--delete LoggingLevel", 0, ""},
      {"--delete LoggingLevel", 0, ""},  // deleting what is not there is no failure
      {"LoggingLevel", 1, ""},
      {"--dword X 4294967296", 2, ""},
      {"--dword X", 2, ""},
      {"--list X", 2, ""},
      {"--delete a b", 2, ""},
      {"Name " + std::string(1000, 'x'), 2, ""},  // the client would read it as missing
  };
  for (const Step& step : steps) {
    QrvRun r = RunQrv("setting " + step.args, env);
    EXPECT_EQ(r.status, step.status) << step.args << "\n" << r.err;
    EXPECT_EQ(r.out, step.out) << step.args;
  }
  EXPECT_NE(ReadWholeFile(dir.path + "/registry.reg").find("\"Report Server Host\"=\"reports.example.net:8080\""),
            std::string::npos);
}

// A busy port gives one message naming that port; an unwritable port file is an error
// (a script waiting for it would wait for ever).
TEST(ReportSinkCommand, BusyPortAndUnwritablePortFileFail) {
  const int busy = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(busy, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  socklen_t length = sizeof addr;
  getsockname(busy, reinterpret_cast<sockaddr*>(&addr), &length);
  const std::string port = std::to_string(ntohs(addr.sin_port));

  QrvRun taken = RunQrv("report-sink --port=" + port);
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err, "qrv report-sink: cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
  close(busy);

  QrvRun portFile = RunQrv("report-sink --port 0 --port-file /nonexistent/dir/port");
  EXPECT_EQ(portFile.status, 1);
  EXPECT_EQ(portFile.err.rfind("qrv report-sink: port file /nonexistent/dir/port", 0), 0u) << portFile.err;

  EXPECT_EQ(RunQrv("report-sink --port 70000").status, 2);
  EXPECT_EQ(RunQrv("report-sink extra").status, 2);
}

}  // namespace
