// Fuzz target: compressed-RTF decompression of arbitrary bytes; when the input is accepted,
// the result must survive our own compression round trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/CompressedRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string rtf;
  if (CompressedRtf::Decompress(data, size, &rtf) != CompressedRtf::Status::kOk) return 0;
  if (rtf.size() > 65536) return 0;
  std::string packed = CompressedRtf::Compress(rtf);
  std::string again;
  if (CompressedRtf::Decompress(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &again) !=
          CompressedRtf::Status::kOk ||
      again != rtf)
    std::abort();
  return 0;
}
