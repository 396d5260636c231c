// The Received parser on arbitrary values, strict and lenient.
#include <cstdint>
#include <memory>
#include <string>

#include "model/HeaderFields.h"
#include "model/QrvHashTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string value(reinterpret_cast<const char*>(data), size);
  // Each result is owned by a unique_ptr and deleted at the end of the run, so a null result needs
  // no check.
  std::unique_ptr<QrvStringMap> strict(parseReceived(value.c_str(), true));
  std::unique_ptr<QrvStringMap> lenient(parseReceived(value.c_str(), false));
  return 0;
}
