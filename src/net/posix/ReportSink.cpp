// The loopback report sink on libmicrohttpd (one thread per connection), loaded when a sink
// starts (net/NetLibraries.h).
#include "net/ReportSink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "model/JsonString.h"
#include "net/NetLibraries.h"
#include "net/QrvDES.h"
#include "net/QrvMd5.h"

namespace {

constexpr unsigned kConnectionLimit = 64;     // concurrent connections served
constexpr unsigned kConnectionTimeoutS = 30;  // an idle connection is closed after this
// 64 << 20 is 67,108,864 bytes, the largest configuration archive served.
constexpr size_t kMaxArchiveBytes = 64u << 20;

// Per-request state: the raw URI (from the URI log callback) and the collected body.
struct RequestState {
  std::string uri;
  std::string body;
  // Once set, it stays set: the rest of the body is consumed but not kept.
  bool tooLarge = false;
  bool headersSeen = false;  // the first call only announces the request
};

// Wall-clock milliseconds since the epoch: 5 s and 250,000,000 ns give 5,000 + 250 = 5,250.
int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool EndsWith(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Emits one object per newline-separated line. A line with two or more tabs splits at its first
// and last tab, so "k\tv1\tv2\tdrop" gives key k, value "v1\tv2", action drop. A line with one tab
// or none goes out as raw. A trailing newline adds no empty entry, but a blank line in the middle
// gives {"raw":""}.
void AppendBodyLines(std::ostringstream& json, const std::string& body) {
  json << "\"lines\":[";
  size_t start = 0;
  bool first = true;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    start = end + 1;
    json << (first ? "" : ",");
    first = false;
    size_t tab1 = line.find('\t');
    size_t tab2 = line.rfind('\t');
    if (tab1 == std::string::npos || tab2 == tab1) {
      json << "{\"raw\":" << JsonString(line) << "}";
      continue;
    }
    json << "{\"key\":" << JsonString(line.substr(0, tab1))
         << ",\"value\":" << JsonString(line.substr(tab1 + 1, tab2 - tab1 - 1))
         << ",\"action\":" << JsonString(line.substr(tab2 + 1)) << "}";
  }
  json << "]";
}

// Opens the JSON object without closing it; callers append their fields and the closing brace.
// contentType is null when the header was absent, and "" when it was present but empty.
void AppendCommon(std::ostringstream& json, const char* kind, const SinkRequest& request) {
  json << "{\"kind\":\"" << kind << "\",\"receivedMs\":" << request.receivedMs
       << ",\"remote\":" << JsonString(request.remote) << ",\"method\":" << JsonString(request.method)
       << ",\"path\":" << JsonString(request.path) << ",\"query\":" << JsonString(request.query)
       << ",\"userAgent\":" << JsonString(request.userAgent) << ",\"contentType\":"
       << (request.hasContentType ? JsonString(request.contentType) : std::string("null"));
}

}  // namespace

// Returns the rest of the first &-separated item that begins with key and "=", without
// percent-decoding, or "" when there is none. For "a=1&chksum=ab", chksum gives "ab". The "=" in
// the prefix stops key "a" from matching "ab=1".
std::string QueryValue(const std::string& query, const char* key) {
  std::string prefix = std::string(key) + "=";
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    if (query.compare(pos, prefix.size(), prefix) == 0)
      return query.substr(pos + prefix.size(), end - pos - prefix.size());
    pos = end + 1;
  }
  return "";
}

std::string ReportJsonLine(const SinkRequest& request, const std::string& keyText, bool* chksumOk) {
  std::string chksum = QueryValue(request.query, "chksum");
  QrvString md5 = QrvMd5::HexDigest(request.body.data(), static_cast<int32_t>(request.body.size()));
  // The received chksum must equal the body's MD5 text exactly, letter case included.
  bool ok = chksum == md5.CStr();
  if (chksumOk != nullptr) *chksumOk = ok;
  std::string eguid = QueryValue(request.query, "eguid");
  std::ostringstream json;
  AppendCommon(json, "report", request);
  json << ",\"eguid\":" << JsonString(eguid)
       << ",\"version\":" << JsonString(QueryValue(request.query, "version"))
       << ",\"reported\":" << JsonString(QueryValue(request.query, "reported"))
       << ",\"chksum\":" << JsonString(chksum) << ",\"bodyMd5\":\"" << md5.CStr()
       << "\",\"chksumOk\":" << (ok ? "true" : "false") << ",\"identity\":";
  // identity is written as null when eguid cannot be decrypted with keyText, for example when it
  // is missing.
  DecryptedGuid guid;
  if (DecryptEncryptedGuid(keyText.c_str(), eguid.c_str(), guid)) {
    json << "{\"brand\":" << JsonString(guid.brand.CStr()) << ",\"version\":" << int(guid.version)
         << ",\"digits\":" << JsonString(guid.identity.CStr())
         << ",\"encryptedMs\":" << guid.timeMs << "}";
  } else {
    json << "null";
  }
  // bodyLength counts bytes of the raw body.
  json << ",\"bodyLength\":" << request.body.size() << ",";
  AppendBodyLines(json, request.body);
  json << "}";
  return json.str();
}

// Each of the four query fields is always present in the line, as "" when missing from the query.
std::string ConfigJsonLine(const SinkRequest& request) {
  std::ostringstream json;
  AppendCommon(json, "config", request);
  for (const char* key : {"configVersion", "productVersion", "brand", "guid"})
    json << ",\"" << key << "\":" << JsonString(QueryValue(request.query, key));
  json << "}";
  return json.str();
}

// ---- the server ------------------------------------------------------------------------

namespace {

// The first callback for a request. Its return value becomes *context for OnRequest and
// OnCompleted. The raw URI is kept because it still carries the query string, which OnRequest
// later splits off after the '?'.
void* OnUri(void*, const char* uri, struct MHD_Connection*) {
  auto* state = new RequestState;
  state->uri = uri != nullptr ? uri : "";
  return state;
}

// Runs once the request ends for any reason, so the state is freed even when no answer was sent.
void OnCompleted(void*, struct MHD_Connection*, void** context, enum MHD_RequestTerminationCode) {
  delete static_cast<RequestState*>(*context);
  *context = nullptr;
}

// present tells an absent header from one sent with an empty value.
std::string HeaderValue(const MhdApi& mhd, struct MHD_Connection* connection, const char* name,
                        bool* present) {
  const char* value = mhd.lookup_connection_value(connection, MHD_HEADER_KIND, name);
  if (present != nullptr) *present = value != nullptr;
  return value != nullptr ? value : "";
}

// Returns "" when the address is unknown or neither IPv4 nor IPv6.
std::string RemoteAddress(const MhdApi& mhd, struct MHD_Connection* connection) {
  const union MHD_ConnectionInfo* info =
      mhd.get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  else if (addr->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
  return text;
}

MHD_Result Answer(const MhdApi& mhd, struct MHD_Connection* connection, int status,
                  const std::string& contentType, const std::string& text) {
  // MUST_COPY copies text into the response, so text may be freed once this returns;
  // destroy_response then drops this function's reference to the queued response.
  struct MHD_Response* response = mhd.create_response_from_buffer(
      text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  mhd.add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
  MHD_Result result = mhd.queue_response(connection, static_cast<unsigned>(status), response);
  mhd.destroy_response(response);
  return result;
}

// libmicrohttpd calls this several times per request. The first call announces the headers. Each
// later call with *uploadSize > 0 delivers a piece of the body. A final call with zero size means
// the upload is complete, and the answer is built then.
MHD_Result OnRequest(void* user, struct MHD_Connection* connection, const char* url,
                     const char* method, const char*, const char* uploadData,
                     size_t* uploadSize, void** context) {
  auto* sink = static_cast<ReportSink*>(user);
  const MhdApi& mhd = *sink->Library();
  auto* state = static_cast<RequestState*>(*context);
  // Without state from OnUri there is nowhere to collect the body, so the connection is refused.
  if (state == nullptr) return MHD_NO;
  if (!state->headersSeen) {
    state->headersSeen = true;
    return MHD_YES;
  }
  if (*uploadSize > 0) {  // a piece of the body
    // The size check comes before appending, so a piece that would take the body past kMaxSinkBody
    // sets the flag and none of it is kept. Setting *uploadSize to 0 marks each piece as consumed.
    if (state->body.size() + *uploadSize > kMaxSinkBody) state->tooLarge = true;
    if (!state->tooLarge) state->body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  // An oversized body is answered only after the whole upload has been read.
  if (state->tooLarge) return Answer(mhd, connection, 413, "text/plain", "too large\n");
  SinkRequest request;
  request.method = method != nullptr ? method : "";
  request.path = url != nullptr ? url : "";
  size_t mark = state->uri.find('?');
  if (mark != std::string::npos) request.query = state->uri.substr(mark + 1);
  request.userAgent = HeaderValue(mhd, connection, MHD_HTTP_HEADER_USER_AGENT, nullptr);
  request.contentType =
      HeaderValue(mhd, connection, MHD_HTTP_HEADER_CONTENT_TYPE, &request.hasContentType);
  // The body is moved out because the request state is not used again.
  request.body = std::move(state->body);
  request.remote = RemoteAddress(mhd, connection);
  request.receivedMs = NowMs();
  // 500 is what is sent if Handle leaves the status unchanged.
  int status = 500;
  std::string contentType;
  std::string answer;
  sink->Handle(request, &status, &contentType, &answer);
  return Answer(mhd, connection, status, contentType, answer);
}

// A socket listening on 127.0.0.1:port (0: a free port); -1 with the reason in error.
int ListenOnLoopback(uint16_t port, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error != nullptr) *error = std::string("cannot make a socket: ") + strerror(errno);
    return -1;
  }
  const int on = 1;
  // Lets a restarted sink bind the same port while old connections are still closing.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Binding to the loopback address keeps the sink unreachable from other hosts.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    if (error != nullptr)
      *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ReportSink::ReportSink(ReportSinkOptions options) : m_options(std::move(options)) {
  // An empty key falls back to kReportGuidKey, so reports can always be decrypted with some key.
  if (m_options.keyText.empty()) m_options.keyText = kReportGuidKey;
}

ReportSink::~ReportSink() { Stop(); }

// Steps run in a fixed order: library, output file, socket, daemon. A failure after the file is
// opened calls Stop, so nothing stays open.
bool ReportSink::Start(std::string* error) {
  std::string loadError;
  m_mhd = LoadMhd(&loadError);
  if (m_mhd == nullptr) {  // refuse before the output file is created
    if (error != nullptr) *error = loadError;
    return false;
  }
  if (!m_options.outputPath.empty()) {
    // O_APPEND puts every line at the end, even if another process appends to the same file.
    m_outputFd = open(m_options.outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_outputFd < 0) {
      if (error != nullptr) *error = "cannot open " + m_options.outputPath + ": " + strerror(errno);
      return false;
    }
  }
  // The listening socket is made here, so that a busy or forbidden port gives one message
  // with the port asked for and the system's reason.
  const int listener = ListenOnLoopback(m_options.port, error);
  if (listener < 0) {
    Stop();
    return false;
  }
  // The daemon serves from its own threads, one per connection, so Handle and AppendLine can run
  // at the same time; m_lock guards the shared file and counter. The listener is passed in as a
  // ready socket.
  struct MHD_Daemon* daemon = m_mhd->start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_ERROR_LOG, 0,
      nullptr, nullptr, &OnRequest, this, MHD_OPTION_LISTEN_SOCKET, listener,
      MHD_OPTION_URI_LOG_CALLBACK, &OnUri, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted,
      nullptr, MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT,
      kConnectionTimeoutS, MHD_OPTION_END);
  if (daemon == nullptr) {
    close(listener);
    if (error != nullptr) *error = "cannot serve on 127.0.0.1:" + std::to_string(m_options.port);
    Stop();
    return false;
  }
  m_daemon = daemon;
  const union MHD_DaemonInfo* info = m_mhd->get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
  // With port 0 the system chooses the port, and the daemon reports it; the requested port is the
  // fallback.
  m_port = info != nullptr ? info->port : m_options.port;
  return true;
}

// Each member is reset after release, so a second call, including the one in the destructor, does
// nothing.
void ReportSink::Stop() {
  if (m_daemon != nullptr) {
    m_mhd->stop_daemon(static_cast<struct MHD_Daemon*>(m_daemon));
    m_daemon = nullptr;
  }
  if (m_outputFd >= 0) {
    close(m_outputFd);
    m_outputFd = -1;
  }
}

int64_t ReportSink::ReportCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_reports;
}

// m_lock is held for the whole write, so lines from concurrent connections never interleave.
// Without an output file, lines go to standard output.
bool ReportSink::AppendLine(const std::string& line) {
  std::string record = line + "\n";
  std::lock_guard<std::mutex> guard(m_lock);
  int fd = m_outputFd >= 0 ? m_outputFd : STDOUT_FILENO;
  size_t done = 0;
  while (done < record.size()) {
    ssize_t n = write(fd, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Dispatches on the path's ending. A report is logged and counted even when its checksum fails,
// and is answered 400 in that case.
void ReportSink::Handle(const SinkRequest& request, int* status, std::string* contentType,
                        std::string* answer) {
  *contentType = "text/plain";
  if (EndsWith(request.path, "/tpreport")) {
    bool ok = false;
    std::string line = ReportJsonLine(request, m_options.keyText, &ok);
    AppendLine(line);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      ++m_reports;
    }
    *status = ok ? 200 : 400;
    *answer = ok ? "OK\n" : "checksum mismatch\n";
    return;
  }
  if (EndsWith(request.path, "/config.xml")) {
    // The config request is logged before the archive is checked, so misses are recorded too.
    AppendLine(ConfigJsonLine(request));
    std::ifstream in(m_options.archivePath, std::ios::binary);
    if (m_options.archivePath.empty() || !in) {
      *status = 404;
      *answer = "no configuration archive\n";
      return;
    }
    std::string text;
    char chunk[65536];
    // read fails on the last short chunk but gcount still holds its bytes, so they are appended.
    // Reading stops as soon as the text passes the limit; an archive one byte over 64 MiB gets
    // 500.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      text.append(chunk, static_cast<size_t>(in.gcount()));
      if (text.size() > kMaxArchiveBytes) break;
    }
    if (text.size() > kMaxArchiveBytes) {
      *status = 500;
      *answer = "archive too large\n";
      return;
    }
    *status = 200;
    *contentType = "text/xml";
    *answer = std::move(text);
    return;
  }
  *status = 404;
  *answer = "not found\n";
}
