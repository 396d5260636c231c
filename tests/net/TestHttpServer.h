// A small loopback HTTP/1.x server for the client tests: it records each request exactly as
// it arrived (request line, header block, body) and answers with whatever the test's handler
// returns, optionally after a delay or with a stall in the middle of the answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TestRequest {
  std::string requestLine;  // without CR LF
  std::string headers;      // header lines, each ending in CR LF
  std::string body;
  std::string Header(const std::string& name) const;  // value of the first such line, or ""
  bool HasHeader(const std::string& name) const;
};

struct TestResponse {
  std::string head;             // status line and headers, without the blank line
  std::string body;
  int delayMs = 0;              // before anything is sent
  int stallAfterHeadMs = 0;     // between the head and the body
  bool contentLength = true;    // add Content-Length (else the body ends at close)
};

class TestHttpServer {
 public:
  using Handler = std::function<TestResponse(const TestRequest&)>;
  explicit TestHttpServer(Handler handler);
  ~TestHttpServer();

  // Listens on 127.0.0.1:port (0: any free port); false when the port cannot be bound.
  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_port; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
  std::vector<TestRequest> Requests();

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler m_handler;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  std::mutex m_lock;
  std::vector<std::thread> m_workers;
  std::vector<int> m_open;
  std::vector<TestRequest> m_requests;
};

// A socket listening on 127.0.0.1 at a free port that nobody accepts on (the caller closes
// it); -1 on failure. Connections beyond the backlog are left hanging in their handshake.
int ListenOnLoopback(int backlog, uint16_t* port);

// A self-signed certificate and key made with the openssl command in a temporary directory.
struct SelfSignedCert {
  std::string certPem;
  std::string keyPem;
  bool Make();
};
