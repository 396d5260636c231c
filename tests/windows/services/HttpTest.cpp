// The WinInet client against a small HTTP server on loopback in the test itself: the request
// as it goes out, a large body, a server too slow for the limit, and refused schemes.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "net/HttpClient.h"

namespace {

constexpr int kServerWaitMs = 10000;  // the server gives up on a silent client after this

// Serves one connection: reads the request (headers and the Content-Length body), keeps it,
// waits delayMs, then answers 200 with the body given.
class OneShotServer {
 public:
  // Port 0 in the zeroed address lets the system choose a free port, which getsockname reads back.
  // The serving thread starts last, once the listener and port are set.
  OneShotServer(std::string answerBody, DWORD delayMs)
      : m_answer(std::move(answerBody)), m_delayMs(delayMs) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 1);
    int length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  // Closing the listener makes a pending accept fail, so Serve returns and the join cannot hang
  // when no client ever connected.
  ~OneShotServer() {
    closesocket(m_listener);
    m_thread.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  // Joining first guarantees the request is complete and no longer being written. A finished empty
  // thread takes its place so the destructor's join still has a joinable thread.
  std::string Request() {
    m_thread.join();
    m_thread = std::thread([] {});
    return m_request;
  }

 private:
  void Serve() {
    SOCKET client = accept(m_listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    DWORD wait = kServerWaitMs;
    // The receive time-out stops a client that sends less than announced from holding Serve
    // forever.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    char buffer[4096];
    size_t expected = std::string::npos;
    // The expected length stays unknown until the blank line ends the headers. Reading stops at
    // that length, or when recv fails or times out.
    while (expected == std::string::npos || m_request.size() < expected) {
      int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      m_request.append(buffer, n);
      size_t end = m_request.find("\r\n\r\n");
      if (end != std::string::npos && expected == std::string::npos) {
        size_t at = m_request.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and the header counts only if it lies before the
        // blank line. For example, a blank line at 100 with Content-Length 17 expects 100 + 4 + 17
        // = 121 bytes.
        size_t body = at != std::string::npos && at < end ? std::stoul(m_request.substr(at + 16)) : 0;
        expected = end + 4 + body;
      }
    }
    // The delay falls after the whole request is read and before any answer is sent.
    Sleep(m_delayMs);
    std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(m_answer.size()) +
                         "\r\nX-Test: yes\r\n\r\n" + m_answer;
    // send may take only part of the answer, so the loop continues from where the last call
    // stopped.
    for (size_t sent = 0; sent < answer.size();) {
      int n = send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
      if (n <= 0) break;
      sent += n;
    }
    shutdown(client, SD_BOTH);
    closesocket(client);
  }

  std::string m_answer;
  DWORD m_delayMs;
  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  std::thread m_thread;
  std::string m_request;
};

TEST(WinInetClient, GetAndPostAsTheyGoOut) {
  {
    // Each server answers a single connection, so every exchange gets its own server in its own
    // scope.
    OneShotServer server("hello", 0);
    HttpClient client("OutlookHelper 6.4.3.8225");
    int32_t status = client.Get(server.Url("/wnq/config.xml?configVersion=0&brand=wnq").c_str(),
                                nullptr, 5000);
    EXPECT_EQ(status, 200) << client.LastError();
    EXPECT_EQ(std::string(client.ResponseBody(), client.ResponseLength()), "hello");
    EXPECT_NE(std::string(client.ResponseHeaders().CStr()).find("X-Test: yes"), std::string::npos);
    std::string request = server.Request();
    // rfind with position 0 equal to 0 means the request starts with this line.
    EXPECT_EQ(request.rfind("GET /wnq/config.xml?configVersion=0&brand=wnq HTTP/1.0\r\n", 0), 0u)
        << request;
    EXPECT_NE(request.find("User-Agent: OutlookHelper 6.4.3.8225"), std::string::npos);
    EXPECT_NE(request.find("Accept: */*"), std::string::npos);
  }
  {
    OneShotServer server("", 0);
    HttpClient client("OutlookHelper Shim Services 6.4.3.8225");
    const std::string body = "TTen\tx\tj\nNM\ty\tj\n";
    int32_t status = client.Post(server.Url("/tpreport?eguid=0").c_str(), body.data(),
                                 static_cast<int32_t>(body.size()), nullptr, 5000);
    EXPECT_EQ(status, 200) << client.LastError();
    std::string request = server.Request();
    EXPECT_EQ(request.rfind("POST /tpreport?eguid=0 HTTP/1.0\r\n", 0), 0u) << request;
    // The body is the last part of the request, right after the headers.
    EXPECT_EQ(request.substr(request.size() - body.size()), body);
    EXPECT_EQ(request.find("Content-Type"), std::string::npos);  // the client adds none
  }
}

TEST(WinInetClient, LargeBodyArrivesWhole) {
  std::string big(1 << 20, '\0');
  // A repeating alphabet makes lost or reordered chunks show up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  OneShotServer server(big, 0);
  HttpClient client("test");
  ASSERT_EQ(client.Get(server.Url("/big").c_str(), nullptr, 20000), 200) << client.LastError();
  ASSERT_EQ(client.ResponseLength(), static_cast<int32_t>(big.size()));
  EXPECT_EQ(std::string(client.ResponseBody(), client.ResponseLength()), big);
}

TEST(WinInetClient, WatchdogEndsASlowExchange) {
  OneShotServer server("late", 4000);
  HttpClient client("test");
  ULONGLONG start = GetTickCount64();
  // The server waits 4000 ms before answering while the limit is 1000 ms, so Get gives 0 with a
  // timeout error.
  EXPECT_EQ(client.Get(server.Url("/slow").c_str(), nullptr, 1000), 0);
  ULONGLONG took = GetTickCount64() - start;
  EXPECT_EQ(client.LastError(), kHttpErrorTimeout);
  EXPECT_GE(took, 900u);
  // The exchange must end near the 1000-ms limit and well before the server's 4000-ms answer.
  EXPECT_LT(took, 3500u);
}

TEST(WinInetClient, OnlyHttpAndHttps) {
  HttpClient client("test");
  EXPECT_EQ(client.Get("ftp://127.0.0.1/file", nullptr, 1000), 0);
  EXPECT_EQ(client.LastError(), kHttpErrorUnrecognizedScheme);
  EXPECT_EQ(client.Get("not a url", nullptr, 1000), 0);
  // Text that is not a URL at all fails with some nonzero error.
  EXPECT_NE(client.LastError(), 0);
}

}  // namespace
