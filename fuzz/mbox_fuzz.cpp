// The mbox split of qrv thumbprints --mbox and the mail-message check: any bytes give
// messages that together are never longer than the input, and nothing reads outside it.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apps/MessageInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (const std::string& message : SplitMbox(text)) {
    total += message.size();
    NotAMailMessage(message);
  }
  assert(total <= size);
  LooksLikeMbox(text);
  NotAMailMessage(text);
  return 0;
}
