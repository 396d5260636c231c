// The whole thumbprint engine over a message parsed from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "addin/COutlookShimServices.h"
#include "model/QrvMessage.h"
#include "thumbprints/MessageThumbprints.h"

namespace {

class FuzzServices : public COutlookShimServices {
 public:
  FuzzServices() = default;
  bool GetDataFilePath(QrvString& out, const char* subdir, const char* fileName) override {
    out.Assign(QRV_DATA_DIR);
    out.Append("/");
    out.Append(subdir);
    out.Append("/");
    out.Append(fileName);
    return true;
  }
};

MessageThumbprints& Engine() {
  static FuzzServices* services = new FuzzServices;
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
  QrvMessage again(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  QrvStringMap table;
  Engine().ComputeThumbprints(&again, &table, 0, false);
  return 0;
}
