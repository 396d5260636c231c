// The whole thumbprint engine over a message parsed from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "addin/DataDirShimServices.h"
#include "model/QrvMessage.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

// Builds the services and the engine once, on the first call, and shares them across all inputs;
// neither is deleted, so both last for the whole run.
MessageThumbprints& Engine() {
  static DataDirShimServices* services = new DataDirShimServices;
  static MessageThumbprints* engine = [] {
    auto* e = new MessageThumbprints;
    e->Initialize(services);
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  QrvMessage message(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  message.getThumbprints(&Engine(), 0, true);
  // A second message parsed from the same bytes feeds the direct table computation, which is
  // called with different arguments from getThumbprints above.
  QrvMessage again(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  QrvStringMap table;
  Engine().ComputeThumbprints(&again, &table, 0, false);
  return 0;
}
