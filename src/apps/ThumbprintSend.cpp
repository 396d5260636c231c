/*
 * Sends one thumbprint table to the report server on the calling thread and turns the outcome into
 * true or false plus a readable reason. BuildThumbprintReportRequest supplies the URL and body. An
 * empty body is sent as a GET and any other body as a POST, both bounded by kReportLimitMs. Only
 * HTTP 200 counts as success. A status of 0 means the transfer itself failed, and DescribeFailure
 * then names the client's last error. Any other status is reported as its HTTP code.
 */
#include "apps/ThumbprintSend.h"

#include "net/Deployment.h"
#include "net/HttpClient.h"
#include "net/ThumbprintReport.h"

namespace {

constexpr int kHttpOk = 200;

struct ErrorName {
  int32_t code;
  const char* text;
};

const ErrorName kErrorNames[] = {
    {kHttpErrorTimeout, "timed out"},
    {kHttpErrorInternal, "transfer failed"},
    {kHttpErrorInvalidUrl, "malformed address"},
    {kHttpErrorUnrecognizedScheme, "unrecognised scheme"},
    {kHttpErrorNameNotResolved, "host name not resolved"},
    {kHttpErrorCannotConnect, "cannot connect"},
    {kHttpErrorConnectionAborted, "connection aborted"},
    {kHttpErrorConnectionReset, "connection reset"},
    {kHttpErrorInvalidServerResponse, "invalid server response"},
    {kHttpErrorSecureChannel, "secure channel error"},
    {kHttpErrorOutOfMemory, "out of memory"},
};

// Starts from the generic word "error" and replaces it when LastError matches an entry of
// kErrorNames. The numeric code is always appended, and the client's error text is added when it
// has one. A time-out with text therefore reads "timed out (CODE): TEXT", and an unknown code
// reads "error (CODE)".
std::string DescribeFailure(const HttpClient& client) {
  std::string text = "error";
  for (const ErrorName& name : kErrorNames)
    if (name.code == client.LastError()) text = name.text;
  text += " (" + std::to_string(client.LastError()) + ")";
  if (!client.LastErrorText().IsEmpty()) text += std::string(": ") + client.LastErrorText().CStr();
  return text;
}

}  // namespace

std::string ReportServerForRun(const std::string& server) {
  return server.empty() ? std::string(GetReportServerHost().CStr()) : server;
}

bool SendThumbprintReport(const QrvStringMap* table, const std::string& server, std::string& reason) {
  const ThumbprintReportRequest request =
      BuildThumbprintReportRequest(table, server.empty() ? nullptr : server.c_str());
  HttpClient client(kReportUserAgent);
  const int32_t status =
      request.body.IsEmpty()
          ? client.Get(request.url.CStr(), nullptr, kReportLimitMs)
          : client.Post(request.url.CStr(), request.body.CStr(), request.body.Length(), nullptr,
                        kReportLimitMs);
  if (status == kHttpOk) return true;
  reason = status == 0 ? DescribeFailure(client)
                       : "the server answered HTTP " + std::to_string(status);
  return false;
}
