// The strict address-list scanner and the address checks on arbitrary bytes; the scanner
// must stay inside the given length (the input is not zero-terminated).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/HeaderFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<char> bytes(data, data + size);  // exactly size bytes: no terminator to lean on
  QrvAddressVector out;
  parseAddressList(out, bytes.data(), static_cast<int32_t>(bytes.size()), true);
  for (int32_t i = 0; i < out.Count(); ++i) {
    const QrvAddress* a = out.At(i);
    QrvString formatted;
    formatAddress(*a, formatted);
    isValidAddressOrDomain(a->address.CStr(), false);
    isValidAddressOrDomain(a->domain.CStr(), true);
  }
  std::vector<char> text(bytes);
  text.push_back('\0');
  checkAddress(text.data(), true, true);
  checkAddress(text.data(), false, false);
  return 0;
}
