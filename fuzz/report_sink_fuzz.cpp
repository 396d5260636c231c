// The report sink's handling of a received request: the first input line is the raw query,
// the rest the body. The JSON line must stay one line of printable text whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/QrvDES.h"
#include "net/ReportSink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  SinkRequest request;
  request.method = "POST";
  request.path = "/tpreport";
  request.query = input.substr(0, newline);
  if (newline != std::string::npos) request.body = input.substr(newline + 1);
  bool ok = false;
  for (const std::string& line : {ReportJsonLine(request, kReportGuidKey, &ok),
                                  ConfigJsonLine(request)}) {
    for (unsigned char c : line)
      if (c < 0x20) abort();  // a raw control byte would break the one-line format
    if (line.empty() || line.front() != '{' || line.back() != '}') abort();
  }
  DecryptedGuid guid;
  DecryptEncryptedGuid(kReportGuidKey, request.query.c_str(), guid);
  return 0;
}
