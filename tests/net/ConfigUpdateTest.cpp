// The configuration update against a loopback server: the request it sends for each way the
// registry names the server, what it adopts from the answer, what it refuses, and its bound.
#include "net/ConfigUpdate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>

#include "TestHttpServer.h"
#include "TestSandbox.h"
#include "net/ConfigArchive.h"

namespace {

// Fixed end of every configuration query. The tests append the identity after "guid=", or "0" when
// the identity is null or empty. For example, the first request case expects
// "/cfg/config.xml?configVersion=0&" followed by this tail and then "0".
const char kQueryTail[] = "productVersion=6.4.3.8225&brand=wnq&guid=";
// "hello config\n": Base64 and MD5.
const char kFile[] =
    "<file name=\"a.txt\" md5=\"b832dd7a38163590ab029b9fccbf0c8d\">\naGVsbG8gY29uZmln\nCg==\n</file>";

// Returns "<missing>" instead of an empty string when the read fails, so a value that was deleted
// can be told apart from one set to "". NextConfigVersionIsConsumedBeforeTheRequest relies on
// this.
std::string RegistryString(const char* name) {
  QrvString value;
  return ReadStrFromRegistryHKCU(kProductKey, name, value) ? value.CStr() : "<missing>";
}

class ConfigUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // Openings of the download page are recorded in this file. AnswerDecidesVersionAndPage
    // compares its content, such as "open\t<page>\n", with the expected openings.
    box.Set("QRV_SHELL_LOG", ShellLog());
    ASSERT_TRUE(server.Start());
    host = "127.0.0.1:" + std::to_string(server.Port());
  }
  std::string ShellLog() const { return box.root + "/shell.log"; }
  // Assigning a fresh TestResponse first means no field set by an earlier answer carries over into
  // this one. The write happens under `lock` because the server's handler reads `response` under
  // the same mutex.
  void Answer(int status, const std::string& body) {
    std::lock_guard<std::mutex> guard(lock);
    response = TestResponse();
    response.head = "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Type: text/xml";
    response.body = body;
  }
  // The request target ("/path?query") of the one request the server saw after the first
  // `before` ones.
  std::string OnlyTarget(size_t before = 0) {
    // When the count is not exactly `before + 1`, this returns a marker like "<2 requests>"
    // instead of a target. A wrong count then shows up as a readable mismatch in EXPECT_EQ.
    std::vector<TestRequest> requests = server.Requests();
    if (requests.size() != before + 1)
      return "<" + std::to_string(requests.size() - before) + " requests>";
    const std::string& line = requests[before].requestLine;
    // The request line has the form "GET /cfg/config.xml?... HTTP/1.0". The target lies between
    // the first and the last space.
    size_t from = line.find(' ') + 1;
    return line.substr(from, line.rfind(' ') - from);
  }

  TestSandbox box;
  std::mutex lock;
  TestResponse response;
  // Runs before `lock` is taken, so a hook can inspect other state, such as the registry, at the
  // moment the request arrives.
  std::function<void()> onRequest;  // runs when the request arrives
  // Declared after the members its handler uses. Members are destroyed in reverse order, so the
  // server is torn down before `onRequest`, `response` and `lock` go away.
  TestHttpServer server{[this](const TestRequest&) {
    if (onRequest) onRequest();
    std::lock_guard<std::mutex> guard(lock);
    return response;
  }};
  std::string host;
};

// The base address from the registry, without a request.
TEST(ConfigUpdateUrl, BaseAddressFromTheRegistry) {
  struct Case {
    const char* updateServer;  // null: not set
    const char* loginUrl;
    const char* base;          // null: none
  } cases[] = {
      {"updates.example.com/cfg", nullptr, "http://updates.example.com/cfg/"},
      {"https://updates.example.com/cfg/", nullptr, "https://updates.example.com/cfg/"},
      {"gate/?to=http://x", nullptr, "gate/?to=http://x/"},  // a scheme anywhere counts
      {"u.example.com", "https://es.example.com/", "http://u.example.com/"},
      {nullptr, "https://es.example.com/", "https://es.example.com/wnq/"},
      {nullptr, "es.example.com/portal", "http://es.example.com/portal/wnq/"},
      {nullptr, "http://es.example.com/x/wnq/", "http://es.example.com/x/wnq/"},
      {nullptr, "http://es.example.com/x/wnq", "http://es.example.com/x/wnq/wnq/"},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // A sandbox per case matters for the last row. That row expects no address, which holds only
    // if the earlier rows' registry values are gone.
    TestSandbox box;
    if (c.updateServer != nullptr) box.SetProductString("Update Server URL", c.updateServer);
    if (c.loginUrl != nullptr) box.SetProductString("KTRV ES URL", c.loginUrl);
    QrvString base;
    // The return value says whether an address was found. With none found, `base` must stay empty.
    EXPECT_EQ(GetUpdateServerUrl(base), c.base != nullptr) << c.updateServer << " " << c.loginUrl;
    EXPECT_STREQ(base.CStr(), c.base != nullptr ? c.base : "");
  }
}

// The product's own version is 6.4.3.8225, the same one used in the query and the User-Agent. Only
// exactly four dot-separated decimal numbers, with no sign and no spaces, can count as newer. They
// are compared as numbers, so "08226" counts as 8226, and an overlong last number still counts as
// newer.
TEST(ConfigUpdateVersion, FourNumbersNewerThanTheProduct) {
  struct Case {
    const char* text;
    bool newer;
  } cases[] = {
      {"6.4.3.8226", true},   {"7.0.0.0", true},     {"6.5.0.0", true},
      {"6.4.3.08226", true},  {"6.4.3.99999999999999999999", true},
      {"6.4.3.8225", false},  {"6.4.3.8224", false}, {"5.99.99.99999", false},
      {"6.4.3", false},       {"6.4.10", false},     {"6.4.3.8226.1", false},
      {"6.4.3.", false},      {"6..4.3", false},     {" 7.0.0.0", false},
      {"7.0.0.0 ", false},    {"+7.0.0.0", false},   {"7.0.0.x", false},
      {"", false},            {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNewerVersion(c.text), c.newer) << (c.text != nullptr ? c.text : "null");
}

// Accepts only http or https, in any case, with a non-empty host. The address must contain no
// space, tab or DEL, and be at most kMaxDownloadAddress characters long.
TEST(ConfigUpdateVersion, OnlyWebAddressesAreOpened) {
  std::string longest = "http://h/" + std::string(kMaxDownloadAddress - 9, 'a');
  struct Case {
    std::string text;
    bool safe;
  } cases[] = {
      {"https://downloads.example.com/setup.html", true},
      {"HTTP://downloads.example.com/", true},
      {longest, true},
      {longest + "a", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"http://h/a b", false},
      {"http://h/\tx", false},
      {"http://h/\x7f", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeDownloadAddress(c.text.c_str()), c.safe) << c.text;
}

// The request for each way of naming the server and each version state.
TEST_F(ConfigUpdate, RequestAddressAndQuery) {
  struct Case {
    const char* updateServer;  // "{}" stands for the server's host:port
    const char* loginUrl;
    const char* configVersion;
    const char* nextConfigVersion;
    const char* guid;
    const char* target;
  } cases[] = {
      {"{}/cfg", nullptr, nullptr, nullptr, nullptr, "/cfg/config.xml?configVersion=0&"},
      {"http://{}/cfg/", nullptr, "5", "7", "", "/cfg/config.xml?configVersion=5&"},
      {nullptr, "http://{}/", nullptr, nullptr, "wnq_1ABC", "/wnq/config.xml?configVersion=0&"},
      {nullptr, "{}/portal", "11", nullptr, nullptr, "/portal/wnq/config.xml?configVersion=11&"},
  };
  for (const Case& c : cases) {
    TestSandbox local;
    // All cases share the fixture's single server. Counting the requests first lets OnlyTarget
    // look at just this case's request.
    size_t before = server.Requests().size();
    auto fill = [&](const char* text) {
      std::string s = text;
      size_t at = s.find("{}");
      // Only the first "{}" is replaced, which is enough because each address holds at most one.
      return at == std::string::npos ? s : s.replace(at, 2, host);
    };
    if (c.updateServer != nullptr) local.SetProductString("Update Server URL", fill(c.updateServer));
    if (c.loginUrl != nullptr) local.SetProductString("KTRV ES URL", fill(c.loginUrl));
    if (c.configVersion != nullptr) local.SetProductString("configVersion", c.configVersion);
    if (c.nextConfigVersion != nullptr)
      local.SetProductString("nextConfigVersion", c.nextConfigVersion);
    // A 404 makes the update fail, but the request has already been sent and recorded, which is
    // all this test checks.
    Answer(404, "");
    EXPECT_FALSE(RunConfigurationUpdate(c.guid));
    std::string guid = c.guid != nullptr && c.guid[0] != '\0' ? c.guid : "0";
    EXPECT_EQ(OnlyTarget(before), std::string(c.target) + kQueryTail + guid);
    std::vector<TestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    // A plain GET without a body: the User-Agent carries the product version and there is no
    // Content-Type.
    EXPECT_EQ(requests[before].requestLine.substr(0, 4), "GET ");
    EXPECT_EQ(requests[before].Header("User-Agent"), "OutlookHelper 6.4.3.8225");
    EXPECT_FALSE(requests[before].HasHeader("Content-Type"));
  }
}

// "nextConfigVersion" is adopted before the request is sent.
TEST_F(ConfigUpdate, NextConfigVersionIsConsumedBeforeTheRequest) {
  box.SetProductString("Update Server URL", host);
  box.SetProductString("nextConfigVersion", "7");
  std::string atRequest;
  // Captured while the request is being served. "7/<missing>" proves that configVersion was
  // already 7 and nextConfigVersion already deleted before anything was sent.
  onRequest = [&] { atRequest = RegistryString("configVersion") + "/" + RegistryString("nextConfigVersion"); };
  Answer(404, "");
  EXPECT_FALSE(RunConfigurationUpdate(nullptr));
  EXPECT_EQ(atRequest, "7/<missing>");
  EXPECT_EQ(OnlyTarget(), std::string("/config.xml?configVersion=7&") + kQueryTail + "0");
  // The adopted 7 stays even though the answer was a 404.
  EXPECT_EQ(RegistryString("configVersion"), "7");
}

// What the answer does to "configVersion" and whether the download page opens.
TEST_F(ConfigUpdate, AnswerDecidesVersionAndPage) {
  const std::string page = "https://downloads.example.com/setup.html";
  auto archive = [](const std::string& attributes, const std::string& files) {
    return "<archive version=\"12\" " + attributes + ">\n" + files + "\n</archive>\n";
  };
  auto offer = [&](const std::string& version, const std::string& url) {
    return archive("swVersion=\"" + version + "\" swVersionUrl=\"" + url + "\"", kFile);
  };
  // Index 30 of kFile falls inside the md5 attribute's digest. Replacing that digit with "0" makes
  // the file fail its check.
  std::string damaged = archive("", std::string(kFile).replace(30, 1, "0"));
  // The padding alone is kMaxArchiveAnswer bytes, so the whole body is larger than the limit.
  std::string huge = archive("", "<pad>" + std::string(kMaxArchiveAnswer, ' ') + "</pad>");
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool completed;
    const char* configVersion;
    // Empty means no page was opened in that case.
    std::string opened;  // the shell log's content
  } cases[] = {
      {"good file adopts the version", 200, archive("", kFile), true, "12", ""},
      {"no file", 200, "<archive version=\"12\"/>", true, "12", ""},
      {"no version", 200, "<archive/>", true, "old", ""},
      {"damaged file: whole archive ignored", 200, damaged, false, "old", ""},
      {"8226 opens", 200, offer("6.4.3.8226", page), true, "12", "open\t" + page + "\n"},
      {"7.0.0.0 opens", 200, offer("7.0.0.0", page), true, "12", "open\t" + page + "\n"},
      {"same version", 200, offer("6.4.3.8225", page), true, "12", ""},
      {"three numbers", 200, offer("6.4.3", page), true, "12", ""},
      {"6.4.10", 200, offer("6.4.10", page), true, "12", ""},
      {"newer without address", 200, archive("swVersion=\"7.0.0.0\"", kFile), true, "12", ""},
      {"file: address", 200, offer("7.0.0.0", "file:///etc/passwd"), true, "12", ""},
      {"program path", 200, offer("7.0.0.0", "/usr/bin/xterm"), true, "12", ""},
      {"option-like", 200, offer("7.0.0.0", "--version"), true, "12", ""},
      {"damaged file with an offer", 200,
       archive("swVersion=\"7.0.0.0\" swVersionUrl=\"" + page + "\"",
               std::string(kFile).replace(30, 1, "0")),
       false, "old", ""},
      {"status 404", 404, archive("", kFile), false, "old", ""},
      {"status 500", 500, "", false, "old", ""},
      {"malformed XML", 200, "<archive version=\"12\"><file>", false, "old", ""},
      {"empty answer", 200, "", false, "old", ""},
      {"version too long for the registry", 200,
       "<archive version=\"" + std::string(1000, '9') + "\"/>", false, "old", ""},
      {"oversized answer", 200, huge, false, "old", ""},
  };
  // configVersion becomes "12" only when the run completes and the archive carries a version. "no
  // version" completes yet keeps "old". Every failed run also keeps "old", even when a new version
  // was offered.
  box.SetProductString("Update Server URL", "http://" + host + "/wnq/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset before every case so that an adoption by one case cannot satisfy the next case's
    // expectation.
    box.SetProductString("configVersion", "old");
    // Removing the log means the comparison sees only what this case opened.
    unlink(ShellLog().c_str());
    Answer(c.status, c.body);
    EXPECT_EQ(RunConfigurationUpdate("wnq_1ABC"), c.completed);
    EXPECT_EQ(RegistryString("configVersion"), c.configVersion);
    EXPECT_EQ(TestSandbox::Read(ShellLog()), c.opened);
  }
}

// A server that accepts the connection and never answers: the update gives up at its limit.
TEST_F(ConfigUpdate, SilentServerIsBoundedByTheLimit) {
  uint16_t port = 0;
  // The listener never accepts or answers. The connection can still be made by the kernel, so the
  // update waits for an answer that never comes.
  int listener = ListenOnLoopback(4, &port);
  ASSERT_GE(listener, 0);
  box.SetProductString("Update Server URL", "127.0.0.1:" + std::to_string(port));
  box.SetProductString("configVersion", "old");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunConfigurationUpdate(nullptr));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start).count();
  close(listener);
  // The extra 3000 ms is slack for scheduling. Without a bound, the run would wait as long as the
  // socket stays open.
  EXPECT_LT(elapsed, kConfigUpdateLimitMs + 3000);
  EXPECT_EQ(RegistryString("configVersion"), "old");
}

// qrv update's observer hears each step; the add-in's silent run prints nothing.
TEST_F(ConfigUpdate, StepsAreReportedOnlyToAnObserver) {
  struct Lines : ConfigUpdateSteps {
    std::vector<std::string> lines;
    // Collects every reported step instead of printing it.
    void Step(const char* line) override { lines.push_back(line); }
  } steps;
  box.SetProductString("Update Server URL", host);
  // No files, so the run completes and adopts 12. The "file:" address is refused, so nothing is
  // opened.
  const std::string body = "<archive version=\"12\" swVersion=\"7.0.0.0\" swVersionUrl=\"file:///x\"/>";
  Answer(200, body);
  // Both streams are captured so that any output from the run without an observer fails the
  // comparison.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(RunConfigurationUpdate(nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
  // The first run already adopted version 12, so this second request asks with configVersion=12.
  EXPECT_TRUE(RunConfigurationUpdate(nullptr, &steps));
  ASSERT_EQ(steps.lines.size(), 5u);
  EXPECT_EQ(steps.lines[0], "asking http://" + host + "/config.xml?configVersion=12&" + kQueryTail + "0");
  EXPECT_EQ(steps.lines[1], "status 200, " + std::to_string(body.size()) + " bytes");
  EXPECT_EQ(steps.lines[3], "configVersion set to 12");
  EXPECT_NE(steps.lines[4].find("not a web address"), std::string::npos) << steps.lines[4];
}

}  // namespace
