#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// 16 << 20 is 16 MiB; Serve stops reading a request once it reaches this size.
constexpr size_t kMaxRequestBytes = 16 << 20;  // a test request never needs more

// send may write only part of the buffer, so this loops until all is sent; MSG_NOSIGNAL turns a
// write to a closed peer into an error instead of a SIGPIPE.
bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Sleeps in short steps so that Stop is not held up.
void Pause(int ms, const std::atomic<bool>& stopping) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping.load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
}  // namespace

// Takes the first line whose name matches without regard to case and is followed at once by a
// colon, then trims trailing CR and spaces and leading spaces: for the line "content-length:
// 42\r" and the name "Content-Length" it returns "42".
std::string TestRequest::Header(const std::string& name) const {
  std::istringstream lines(headers);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      std::string value = line.substr(name.size() + 1);
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      size_t start = value.find_first_not_of(' ');
      return start == std::string::npos ? "" : value.substr(start);
    }
  }
  return "";
}

// The newline put in front lets the first line match, and keeps "Length" from matching inside
// "Content-Length:".
bool TestRequest::HasHeader(const std::string& name) const {
  std::string lower = "\n" + headers;
  std::string key = "\n" + name + ":";
  for (auto& c : lower) c = static_cast<char>(tolower(c));
  for (auto& c : key) c = static_cast<char>(tolower(c));
  return lower.find(key) != std::string::npos;
}

TestHttpServer::TestHttpServer(Handler handler) : m_handler(std::move(handler)) {}

TestHttpServer::~TestHttpServer() { Stop(); }

// With port 0 the kernel picks a free port, which getsockname reads back into m_port. On failure
// m_listen stays -1, so Stop does nothing.
bool TestHttpServer::Start(uint16_t port) {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  if (m_listen < 0) return false;
  int one = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_listen, 16) != 0) {
    close(m_listen);
    m_listen = -1;
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  m_acceptor = std::thread(&TestHttpServer::AcceptLoop, this);
  return true;
}

// Order matters: the acceptor is joined first because it appends to m_workers. Live connections
// are then shut down to wake workers blocked in recv, and each worker is joined. Shutting down the
// listener is what wakes accept.
void TestHttpServer::Stop() {
  if (m_listen < 0) return;
  m_stopping.store(true);
  shutdown(m_listen, SHUT_RDWR);
  m_acceptor.join();
  close(m_listen);
  m_listen = -1;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int fd : m_open) shutdown(fd, SHUT_RDWR);
  }
  for (auto& worker : m_workers) worker.join();
  m_workers.clear();
}

int ListenOnLoopback(int backlog, uint16_t* port) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, backlog) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    close(listener);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return listener;
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<TestRequest> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_requests;
}

void TestHttpServer::AcceptLoop() {
  while (!m_stopping.load()) {
    int fd = accept(m_listen, nullptr, nullptr);
    if (fd < 0) break;
    std::lock_guard<std::mutex> guard(m_lock);
    m_open.push_back(fd);
    m_workers.emplace_back(&TestHttpServer::Serve, this, fd);
  }
}

void TestHttpServer::Serve(int fd) {
  std::string data;
  char chunk[65536];
  size_t headEnd = std::string::npos;
  size_t need = 0;
  while (data.size() < kMaxRequestBytes) {
    if (headEnd != std::string::npos && data.size() >= need) break;
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    data.append(chunk, static_cast<size_t>(n));
    // need is the head, plus the blank line, plus the declared body: with \r\n\r\n at index 100
    // and Content-Length 5, need is 100 + 4 + 5 = 109. Without Content-Length there is no body.
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      TestRequest probe;
      probe.headers = data.substr(0, headEnd + 2);
      std::string length = probe.Header("Content-Length");
      need = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
    }
  }
  if (headEnd != std::string::npos) {
    TestRequest request;
    size_t lineEnd = data.find("\r\n");
    request.requestLine = data.substr(0, lineEnd);
    request.headers = data.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
    request.body = data.substr(headEnd + 4);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // The request is recorded before the handler runs, so Requests shows it while a delayed
      // answer is still pending.
      m_requests.push_back(request);
    }
    TestResponse response = m_handler(request);
    Pause(response.delayMs, m_stopping);
    std::string head = response.head + "\r\n";
    if (response.contentLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!m_stopping.load() && SendAll(fd, head)) {
      Pause(response.stallAfterHeadMs, m_stopping);
      if (!m_stopping.load()) SendAll(fd, response.body);
    }
  }
  // Half-closing the socket marks the end of a body sent without Content-Length.
  shutdown(fd, SHUT_WR);
  {
    // The descriptor is removed from m_open before close, so Stop never shuts down a descriptor
    // number that another socket has already reused.
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_open.begin(); it != m_open.end(); ++it)
      if (*it == fd) {
        m_open.erase(it);
        break;
      }
  }
  close(fd);
}

// The files are read only if openssl exits with 0, and the directory is removed either way. Make
// returns true only when both texts are also non-empty.
bool SelfSignedCert::Make() {
  char dir[] = "/tmp/qrv_cert_XXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  std::string d(dir);
  std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test.invalid -keyout " +
                        d + "/key.pem -out " + d + "/cert.pem >/dev/null 2>&1";
  bool ok = system(command.c_str()) == 0;
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  if (ok) {
    certPem = slurp(d + "/cert.pem");
    keyPem = slurp(d + "/key.pem");
  }
  std::string cleanup = "rm -rf " + d;
  (void)system(cleanup.c_str());
  return ok && !certPem.empty() && !keyPem.empty();
}

namespace {
// Loopback requests of the tests never go through a proxy the environment may name.
struct NoProxyForLoopback {
  // Both spellings are set, replacing any value, because programs differ in which one they read;
  // as a static object, this runs before main.
  NoProxyForLoopback() {
    setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
  }
} g_noProxy;
}  // namespace
