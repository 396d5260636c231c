// Numeric hosts, dotted addresses and the reserved-address tests over arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyzers/DomainNames.h"
#include "analyzers/IpAddressClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 4096 bytes are skipped.
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Built through c_str, so the host text ends at the first zero byte.
  QrvString host(text.c_str());
  if (IsNumericHost(host)) {
    NormalizeNumericHost(host);
    int a, b, c, d;
    // Once normalized, a numeric host must read as four dot-separated decimal numbers.
    if (std::sscanf(host.CStr(), "%d.%d.%d.%d", &a, &b, &c, &d) != 4) std::abort();
  }
  std::vector<std::string> labels;
  size_t start = 0;
  // Splits at every dot and keeps empty labels, so "1..2." gives "1", "", "2", ""; text without a
  // dot gives one label.
  for (size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1)
    labels.push_back(text.substr(start, dot - start));
  labels.push_back(text.substr(start));
  std::vector<const char*> ptrs;
  for (const auto& l : labels) ptrs.push_back(l.c_str());
  uint8_t bytes[4];
  int form = ParseDottedAddress(ptrs.data(), static_cast<int>(ptrs.size()), bytes);
  // The parser's result must be 0, 1 or 2 for any labels.
  if (form < 0 || form > 2) std::abort();
  int kind = 0;
  ParseNumber(text.c_str(), &kind);
  ParseAddressPart(text.c_str());
  IsReservedPrefix(text.c_str());
  SetPrivateIpListPath("/nonexistent/privateiplist.xml");
  // Given the full length, so bytes after a zero byte are passed as well.
  IsReservedAddress(text.c_str(), static_cast<int32_t>(text.size()));
  IsPublicSuffix(text.c_str());
  return 0;
}
