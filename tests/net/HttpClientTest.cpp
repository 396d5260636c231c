// The HTTP client against loopback servers: time limits, request line, bodies, https.
#include "net/HttpClient.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestHttpServer.h"
#include "net/NetLibraries.h"

namespace {

using Clock = std::chrono::steady_clock;

// Monotonic clock, so changes to the wall clock cannot distort the measured times.
int64_t ElapsedMs(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Every other field of the answer keeps TestResponse's defaults; tests set delays or contentLength
// afterwards.
TestResponse Ok(const std::string& body) {
  TestResponse response;
  response.head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain";
  response.body = body;
  return response;
}

// Fixed seed, so every run produces the same bytes. Each value is truncated to char, so NUL and
// 0xff bytes occur too.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// An https server with a self-signed certificate (libmicrohttpd over TLS), recording the
// method and body of each request.
class TlsServer {
 public:
  ~TlsServer() {
    if (m_daemon != nullptr) m_mhd->stop_daemon(m_daemon);
  }
  // Returns false when libmicrohttpd cannot be loaded, lacks TLS, or the certificate cannot be
  // made. The callers then skip their test.
  bool Start() {
    m_mhd = LoadMhd(nullptr);
    if (m_mhd == nullptr || m_mhd->is_feature_supported(MHD_FEATURE_TLS) != MHD_YES ||
        !m_cert.Make())
      return false;
    // Port 0 lets the system pick a free port, which is read back below. The daemon serves on its
    // own polling thread, which is why `method` and `body` are written under `m_lock`.
    m_daemon = m_mhd->start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_TLS, 0, nullptr,
                                   nullptr, &TlsServer::OnRequest, this, MHD_OPTION_HTTPS_MEM_KEY,
                                   m_cert.keyPem.c_str(), MHD_OPTION_HTTPS_MEM_CERT,
                                   m_cert.certPem.c_str(), MHD_OPTION_END);
    if (m_daemon == nullptr) return false;
    m_port = m_mhd->get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
    return true;
  }
  std::string Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
  }
  std::string method, body;

 private:
  // libmicrohttpd calls this several times per request. The first call has `*context` null: the
  // method is recorded, the body cleared, and `*context` set so later calls skip this branch.
  // Calls carrying upload data append it and set `*size` to 0 to mark it consumed. The final call,
  // with no data, queues the answer.
  static MHD_Result OnRequest(void* user, MHD_Connection* connection, const char*,
                              const char* method, const char*, const char* data, size_t* size,
                              void** context) {
    auto* self = static_cast<TlsServer*>(user);
    if (*context == nullptr) {
      *context = self;
      std::lock_guard<std::mutex> guard(self->m_lock);
      self->method = method;
      self->body.clear();
      return MHD_YES;
    }
    if (*size > 0) {
      std::lock_guard<std::mutex> guard(self->m_lock);
      self->body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    // A static buffer lives as long as the program, which MHD_RESPMEM_PERSISTENT requires.
    static const char kText[] = "secure";
    const MhdApi& mhd = *self->m_mhd;
    MHD_Response* response = mhd.create_response_from_buffer(
        strlen(kText), const_cast<char*>(kText), MHD_RESPMEM_PERSISTENT);
    MHD_Result result = mhd.queue_response(connection, 200, response);
    // Releases this function's reference once the answer is queued; the queued answer remains with
    // the connection.
    mhd.destroy_response(response);
    return result;
  }
  // Holds the PEM text passed to start_daemon, so it must live as long as the daemon.
  SelfSignedCert m_cert;
  const MhdApi* m_mhd = nullptr;
  MHD_Daemon* m_daemon = nullptr;
  uint16_t m_port = 0;
  std::mutex m_lock;
};

struct SlowCase {
  const char* name;
  int delayMs;
  int stallAfterHeadMs;
};

// The watchdog bounds the whole exchange whether the server is silent before answering or
// stalls in the middle of the answer.
TEST(HttpClient, ServerSlowerThanTheLimitTimesOutAtTheLimit) {
  // Each server delay is ten times the 500 ms limit used below. The first case waits before
  // sending anything, the second after sending the head.
  const SlowCase cases[] = {{"silent", 5000, 0}, {"stalls after head", 0, 5000}};
  for (const SlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server([&](const TestRequest&) {
      TestResponse response = Ok("late");
      response.delayMs = c.delayMs;
      response.stallAfterHeadMs = c.stallAfterHeadMs;
      return response;
    });
    ASSERT_TRUE(server.Start());
    HttpClient client("test");
    auto start = Clock::now();
    // A failed exchange returns 0; the reason is read from LastError.
    EXPECT_EQ(client.Get(server.Url("/slow").c_str(), nullptr, 500), 0);
    int64_t elapsed = ElapsedMs(start);
    EXPECT_EQ(client.LastError(), kHttpErrorTimeout);
    // The 450 ms lower bound allows for timer granularity. The 2000 ms upper bound shows the
    // client did not wait out the server's 5000 ms.
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 2000);
    // The client stays usable after a time-out.
    EXPECT_EQ(client.Get("ftp://127.0.0.1/", nullptr, 500), 0);
    EXPECT_EQ(client.LastError(), kHttpErrorUnrecognizedScheme);
  }
}

// The limit holds while the connection is still being made: a listener whose accept queue
// is full drops further connection attempts, so connect never completes.
TEST(HttpClient, TimeLimitCoversTheConnection) {
  uint16_t port = 0;
  int listener = ListenOnLoopback(0, &port);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> fillers;
  // Never accepted, these four connects use up the queue of a listener created with backlog 0.
  for (int i = 0; i < 4; ++i) {  // fill the accept queue; later attempts hang in SYN_SENT
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(fd);
  }
  // Gives the filler handshakes time to settle, so the client's own connect is the one left
  // hanging.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  HttpClient client("test");
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto start = Clock::now();
  // The limit is 600 ms, so the expected window below is 550 to 2500 ms.
  EXPECT_EQ(client.Get(url.c_str(), nullptr, 600), 0);
  int64_t elapsed = ElapsedMs(start);
  EXPECT_EQ(client.LastError(), kHttpErrorTimeout);
  EXPECT_GE(elapsed, 550);
  EXPECT_LT(elapsed, 2500);
  for (int fd : fillers) close(fd);
  close(listener);
}

TEST(HttpClient, NoLimitStartsNoWatchdogAndWaitsForTheAnswer) {
  TestHttpServer server([](const TestRequest&) {
    TestResponse response = Ok("eventually");
    response.delayMs = 700;
    return response;
  });
  ASSERT_TRUE(server.Start());
  HttpClient client("test");
  // A limit of -1 means no limit, so the 700 ms delay must simply be waited out.
  EXPECT_EQ(client.Get(server.Url("/").c_str(), nullptr, -1), 200);
  EXPECT_EQ(std::string(client.ResponseBody(), client.ResponseLength()), "eventually");
  EXPECT_EQ(client.LastError(), 0);
}

// An explicit port 80 disappears from the URL (and the Host field); path and query reach the
// request line unchanged.
TEST(HttpClient, Port80AndQueryReachTheRequestLine) {
  TestHttpServer server([](const TestRequest&) { return Ok("ok"); });
  // Binding port 80 usually needs privileges, so the test is skipped rather than failed.
  if (!server.Start(80)) GTEST_SKIP() << "port 80 on loopback is not available here";
  HttpClient client("test");
  // ":" and "/../" inside the query must reach the server as written, with no normalisation.
  const char* url = "http://127.0.0.1:80/tpreport?eguid=0&version=6.4.3.8225&x=a:b/../c";
  ASSERT_EQ(client.Get(url, nullptr, 5000), 200);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine,
            "GET /tpreport?eguid=0&version=6.4.3.8225&x=a:b/../c HTTP/1.0");
  EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1");
}

TEST(HttpClient, PostSendsTheBodyAsGivenWithoutContentType) {
  TestHttpServer server([](const TestRequest&) { return Ok("stored"); });
  ASSERT_TRUE(server.Start());
  HttpClient client("OutlookHelper Shim Services 6.4.3.8225");
  // Length 14 is given explicitly so the embedded NUL and the trailing 0xff byte are kept: 9 bytes
  // of text, the NUL, "bin" and 0xff.
  std::string body("TTen\tx\tj\n\0bin\xff", 14);
  // Extra header lines are joined by CRLF with no trailing CRLF. The client adds the line ending
  // itself.
  ASSERT_EQ(client.Post(server.Url("/tpreport?a=1").c_str(), body.data(),
                        static_cast<int32_t>(body.size()), "X-One: 1\r\nX-Two: 2", 5000),
            200);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const TestRequest& r = requests[0];
  EXPECT_EQ(r.requestLine, "POST /tpreport?a=1 HTTP/1.0");
  EXPECT_EQ(r.body, body);
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  EXPECT_FALSE(r.HasHeader("Expect"));
  EXPECT_FALSE(r.HasHeader("Pragma"));
  EXPECT_EQ(r.Header("User-Agent"), "OutlookHelper Shim Services 6.4.3.8225");
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("X-One"), "1");
  EXPECT_EQ(r.Header("X-Two"), "2");
  EXPECT_EQ(std::string(client.ResponseBody(), client.ResponseLength()), "stored");
  // Find returns -1 when the text is absent. The raw headers keep their CRLFs and end with the
  // blank line.
  EXPECT_NE(client.ResponseHeaders().Find("Content-Type: text/plain\r\n"), -1);
  EXPECT_TRUE(client.ResponseHeaders().EndsWith("\r\n\r\n"));
}

TEST(HttpClient, LargeBodyComesBackWhole) {
  // A 1 MiB body, large enough to need many reads.
  const std::string big = RandomBytes(1 << 20, 7);
  for (bool withLength : {true, false}) {
    SCOPED_TRACE(withLength ? "Content-Length" : "ends at close");
    TestHttpServer server([&](const TestRequest&) {
      TestResponse response = Ok(big);
      // With false, the server sends no Content-Length, so the client must read until the
      // connection closes.
      response.contentLength = withLength;
      return response;
    });
    ASSERT_TRUE(server.Start());
    HttpClient client("test");
    ASSERT_EQ(client.Get(server.Url("/big").c_str(), nullptr, 10000), 200);
    ASSERT_EQ(client.ResponseLength(), static_cast<int32_t>(big.size()));
    EXPECT_EQ(memcmp(client.ResponseBody(), big.data(), big.size()), 0);
  }
}

TEST(HttpClient, ErrorStatusIsReturnedNotFailed) {
  TestHttpServer server([](const TestRequest&) {
    TestResponse response;
    response.head = "HTTP/1.0 404 Not Found";
    response.body = "missing";
    return response;
  });
  ASSERT_TRUE(server.Start());
  HttpClient client("test");
  EXPECT_EQ(client.Get(server.Url("/none").c_str(), nullptr, 5000), 404);
  EXPECT_EQ(client.LastError(), 0);
  // Building the string from ResponseBody() alone relies on the body being followed by a NUL.
  EXPECT_EQ(std::string(client.ResponseBody()), "missing");
}

TEST(HttpClient, BadAddressesFailWithTheirCodes) {
  TestHttpServer closed([](const TestRequest&) { return Ok(""); });
  ASSERT_TRUE(closed.Start());
  std::string refused = closed.Url("/");
  // After Stop, connecting to the saved address is refused, which should give
  // kHttpErrorCannotConnect.
  closed.Stop();  // nothing listens there any more
  struct Case {
    std::string url;
    int32_t error;
  } cases[] = {
      {"ftp://127.0.0.1/file", kHttpErrorUnrecognizedScheme},
      {"no scheme at all", kHttpErrorUnrecognizedScheme},
      {"http://[::1/", kHttpErrorInvalidUrl},
      {refused, kHttpErrorCannotConnect},
  };
  // One client serves every case, so each case also checks that an earlier error does not stick.
  HttpClient client("test");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(client.Get(c.url.c_str(), nullptr, 3000), 0);
    EXPECT_EQ(client.LastError(), c.error);
  }
}

TEST(HttpClient, SelfSignedHttpsIsAccepted) {
  TlsServer tls;
  if (!tls.Start()) GTEST_SKIP() << "no TLS server available";
  HttpClient client("test");
  // Passes only if the client does not reject the test's self-signed certificate.
  ASSERT_EQ(client.Get(tls.Url("/secure").c_str(), nullptr, 5000), 200) << client.LastError();
  EXPECT_EQ(std::string(client.ResponseBody()), "secure");
}

// A plain-http POST redirected to https is run once more, whole, on the https address.
TEST(HttpClient, RedirectFromHttpToHttpsIsRetriedOnce) {
  TlsServer tls;
  if (!tls.Start()) GTEST_SKIP() << "no TLS server available";
  std::string target = tls.Url("/moved");
  // Every request here gets a 302 pointing to the https server.
  TestHttpServer plain([&](const TestRequest&) {
    TestResponse response;
    response.head = "HTTP/1.0 302 Found\r\nLocation: " + target;
    return response;
  });
  ASSERT_TRUE(plain.Start());
  HttpClient client("test");
  std::string body = "line\tvalue\tj\n";
  ASSERT_EQ(client.Post(plain.Url("/tpreport").c_str(), body.data(),
                        static_cast<int32_t>(body.size()), nullptr, 5000),
            200)
      << client.LastError();
  // Exactly one plain request shows that the retry went to https only once and did not loop back.
  EXPECT_EQ(plain.Requests().size(), 1u);
  EXPECT_EQ(tls.method, "POST");
  // The retried request must keep both the method and the whole body.
  EXPECT_EQ(tls.body, body);
}

TEST(HttpThread, EmptyBodyGetsAndOtherBodiesPost) {
  TestHttpServer server([](const TestRequest&) { return Ok("ok"); });
  ASSERT_TRUE(server.Start());
  // A null body with length 0 makes a GET. Auto-delete means the thread frees itself when done, so
  // the test keeps no pointer to it.
  auto* get = new HttpThread("agent", server.Url("/g").c_str(), nullptr, nullptr, 0, 5000);
  get->SetAutoDelete(true);
  ASSERT_TRUE(get->Start());
  auto* post = new HttpThread("agent", server.Url("/p").c_str(), nullptr, "abc", 3, 5000);
  post->SetAutoDelete(true);
  ASSERT_TRUE(post->Start());
  // Waits up to 10 s for every report thread to end.
  ASSERT_TRUE(Thread::WaitForReports(10000));
  EXPECT_EQ(Thread::ReportsInFlight(), 0);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const TestRequest& r : requests) {
    // The two threads race, so the requests are told apart by method rather than by order.
    if (r.requestLine.rfind("GET ", 0) == 0) {
      EXPECT_EQ(r.requestLine, "GET /g HTTP/1.0");
      EXPECT_EQ(r.body, "");
    } else {
      EXPECT_EQ(r.requestLine, "POST /p HTTP/1.0");
      EXPECT_EQ(r.body, "abc");
    }
  }
}

// A report still in flight is counted, and the bounded wait gives up at its bound.
TEST(HttpThread, ReportsInFlightAreCountedUntilTheyEnd) {
  TestHttpServer server([](const TestRequest&) {
    TestResponse response = Ok("slow");
    response.delayMs = 800;
    return response;
  });
  ASSERT_TRUE(server.Start());
  auto* thread = new HttpThread("agent", server.Url("/r").c_str(), nullptr, "x", 1, 5000);
  thread->SetAutoDelete(true);
  ASSERT_TRUE(thread->Start());
  // Counted as soon as Start returns, long before the 800 ms answer arrives.
  EXPECT_EQ(Thread::ReportsInFlight(), 1);
  // 100 ms is far shorter than the server's delay, so this bounded wait must give up.
  EXPECT_FALSE(Thread::WaitForReports(100));
  EXPECT_TRUE(Thread::WaitForReports(5000));
  EXPECT_EQ(Thread::ReportsInFlight(), 0);
}

class Sleeper : public Thread {
 public:
  explicit Sleeper(int ms) : m_ms(ms) {}
  // Waits without a limit so that Run never outlives the object it belongs to.
  ~Sleeper() override { Wait(-1); }
  void Run() override { std::this_thread::sleep_for(std::chrono::milliseconds(m_ms)); }

 private:
  int m_ms;
};

TEST(Thread, StartRefusesASecondStartWhileRunning) {
  Sleeper thread(300);
  // A thread that was never started reports "not ended".
  EXPECT_FALSE(thread.Wait(0));  // never started
  ASSERT_TRUE(thread.Start());
  // A second Start while the first run is still going must fail.
  EXPECT_FALSE(thread.Start());
  EXPECT_FALSE(thread.Wait(10));
  EXPECT_TRUE(thread.Wait(5000));
  EXPECT_EQ(thread.RunningCount(), 0);
  EXPECT_TRUE(thread.Wait(0));    // ended stays ended
  EXPECT_TRUE(thread.Start());    // and it may run again
  EXPECT_TRUE(thread.Wait(5000));
}

// An auto-deleting thread that ends at once may be gone before Start returns; Start must not
// touch it then (the sanitizer build reports any write to the freed object).
TEST(Thread, AutoDeletingThreadThatEndsAtOnceIsNotTouchedAfterStart) {
  // Static because a local class cannot use the enclosing function's automatic variables.
  static std::atomic<int> ended{0};
  struct Quick : Thread {
    ~Quick() override { ended.fetch_add(1); }
    void Run() override {}
  };
  // Two hundred starts make it likely that some thread ends before its Start returns.
  constexpr int kThreads = 200;
  for (int i = 0; i < kThreads; ++i) {
    auto* thread = new Quick;
    thread->SetAutoDelete(true);
    ASSERT_TRUE(thread->Start());
  }
  // Polls for up to 500 × 10 ms = 5 s for every destructor to run.
  for (int i = 0; i < 500 && ended.load() < kThreads; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ended.load(), kThreads);
  Thread::ReapFinished();
}

}  // namespace
