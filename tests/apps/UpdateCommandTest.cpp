// qrv update against qrv report-sink --archive, run as a user would: the registry names the
// sink, the sink serves the archive and records the request, the page goes to the shell log.
#include <gtest/gtest.h>

#include "RunShell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A command with its standard error merged into what RunShell returns.
std::string RunMerged(const std::string& command, int* status) {
  // The redirection is appended after the whole text, so for the env form "cd ...; VARS qrv ..."
  // it applies to the qrv command at the end.
  return RunShell(command + " 2>&1", status);
}

// Reads a whole file in binary mode; a file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class UpdateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp creates the folder and writes the X's over in place, so the pattern must be a
    // writable array.
    char pattern[] = "/tmp/qrv-update-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Every command starts by changing into the scratch folder, so the relative registry.reg and
    // shell.log, and the sink's files, land there. The trailing space lets the program name
    // follow.
    env = "cd " + dir.string() + "; QRV_REGISTRY=registry.reg QRV_COMMON_APPDATA=" +
          dir.string() + " QRV_SHELL_LOG=shell.log ";
  }
  void TearDown() override {
    // Kills the background sink by the pid written at start, then removes the folder.
    if (sinkStarted) RunShell("kill $(cat " + (dir / "sink.pid").string() + ")", &status);
    std::filesystem::remove_all(dir);
  }
  // Starts the sink with the archive on a free port; returns the port.
  std::string StartSink(const std::string& archive) {
    std::ofstream(dir / "archive.xml") << archive;
    // One simple command in the background: $! is the sink itself.
    RunShell(env + kQrv + " report-sink --port 0 --port-file port --out requests.jsonl "
                          "--archive archive.xml >sink.log 2>&1 & echo $! > sink.pid",
             &status);
    // Set right after the launch, so TearDown kills the sink even if a later assertion fails.
    sinkStarted = true;
    // Waits until the sink has written a non-empty port file, polling at most 100 times every 0.05
    // s, about 5 s in all. On time-out the port comes back empty, and callers assert on that.
    RunShell("for i in $(seq 100); do [ -s " + (dir / "port").string() +
                 " ] && break; sleep 0.05; done",
             &status);
    std::string port = Slurp(dir / "port");
    while (!port.empty() && port.back() == '\n') port.pop_back();
    return port;
  }
  void SetRegistry(const std::string& values) {
    // The registry file uses CRLF line ends, so each line of the values passed in must also end
    // with \r\n.
    std::ofstream(dir / "registry.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Zelvo Quorvane Plivet for Outlook]\r\n"
        << values;
  }

  std::filesystem::path dir;
  std::string env;
  int status = 0;
  bool sinkStarted = false;
};

TEST_F(UpdateCommand, AdoptsTheVersionOpensThePageAndTheSinkRecordsTheRequest) {
  std::string port = StartSink(
      "<archive version=\"12\" swVersion=\"6.4.3.9000\" swVersionUrl=\"https://h/setup\">"
      "<file md5=\"900150983cd24fb0d6963f7d28e17f72\">YWJj</file></archive>");
  ASSERT_FALSE(port.empty());
  // The server URL has no scheme and only nextConfigVersion is set; the expected output shows it
  // adopted as configVersion and the request made over http.
  SetRegistry("\"Update Server URL\"=\"127.0.0.1:" + port + "/wnq\"\r\n\"nextConfigVersion\"=\"7\"\r\n");
  std::string out = RunMerged(env + kQrv + " update", &status);
  EXPECT_EQ(status, 0) << out;
  const std::string query = "config.xml?configVersion=7&productVersion=6.4.3.8225&brand=wnq&guid=wnq_1";
  EXPECT_NE(out.find("qrv update: nextConfigVersion 7 adopted as configVersion\n"
                     "qrv update: asking http://127.0.0.1:" + port + "/wnq/" + query),
            std::string::npos) << out;
  EXPECT_NE(out.find("qrv update: configVersion set to 12\n"), std::string::npos) << out;
  EXPECT_NE(out.find("qrv update: product version 6.4.3.9000 is newer: opened https://h/setup\n"
                     "qrv update: completed\n"),
            std::string::npos) << out;
  // The opened page is recorded in the shell log as the word open, a tab and the URL.
  EXPECT_EQ(Slurp(dir / "shell.log"), "open\thttps://h/setup\n");
  std::string registry = Slurp(dir / "registry.reg");
  EXPECT_NE(registry.find("\"configVersion\"=\"12\""), std::string::npos) << registry;
  // Once adopted, nextConfigVersion must be gone from the registry.
  EXPECT_EQ(registry.find("nextConfigVersion"), std::string::npos) << registry;
  std::string recorded = Slurp(dir / "requests.jsonl");
  EXPECT_NE(recorded.find("\"kind\":\"config\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\"path\":\"/wnq/config.xml\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\"userAgent\":\"OutlookHelper 6.4.3.8225\""), std::string::npos);
  EXPECT_NE(recorded.find("\"configVersion\":\"7\",\"productVersion\":\"6.4.3.8225\","
                          "\"brand\":\"wnq\",\"guid\":\"wnq_1"),
            std::string::npos) << recorded;

  // Quiet: the same update prints nothing.
  EXPECT_EQ(RunMerged(env + kQrv + " update --quiet", &status), "");
  EXPECT_EQ(status, 0);
}

TEST_F(UpdateCommand, FailuresAndUsage) {
  struct Case {
    const char* args;
    int status;
    const char* output;  // a part of it
  } cases[] = {
      {"", 1, "qrv update: no update server"},
      {"--quiet", 1, ""},
      {"--nonsense", 2, "usage: qrv update [--quiet]"},
      {"--help", 0, "QRV_SHELL_LOG"},
  };
  for (const Case& c : cases) {
    std::string out = RunMerged(env + kQrv + " update " + c.args, &status);
    EXPECT_EQ(status, c.status) << c.args;
    // An empty expected text means the whole output must be empty, not merely contain it.
    if (c.output[0] == '\0') {
      EXPECT_EQ(out, "") << c.args;
    } else {
      EXPECT_NE(out.find(c.output), std::string::npos) << c.args << ": " << out;
    }
  }
  // Help is run without the scratch environment and must name every option, setting and variable
  // in the list.
  std::string help = RunMerged(kQrv + " update --help", &status);
  for (const char* word : {"--quiet", "--help", "Update Server URL", "KTRV ES URL", "QRV_REGISTRY",
                           "QRV_COMMON_APPDATA", "BROWSER", "Exit status"})
    EXPECT_NE(help.find(word), std::string::npos) << word;

  // A damaged archive changes nothing and fails.
  std::string port = StartSink("<archive version=\"12\"><file md5=\"00\">YWJj</file></archive>");
  // This time the URL carries its scheme and configVersion is already 5. The archive's checksum
  // does not match its file, so the run must fail and leave 5 in place.
  SetRegistry("\"Update Server URL\"=\"http://127.0.0.1:" + port + "/\"\r\n\"configVersion\"=\"5\"\r\n");
  std::string out = RunMerged(env + kQrv + " update", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("archive damaged: file 1 of 1 failed its MD5 check"), std::string::npos) << out;
  EXPECT_NE(Slurp(dir / "registry.reg").find("\"configVersion\"=\"5\""), std::string::npos);
}

}  // namespace
