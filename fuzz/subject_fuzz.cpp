// Subject decoding: encoded words, the Q decoder and ISO-2022-JP runs, on bytes that are
// not zero-terminated.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/QrvMimeUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<char> bytes(data, data + size);
  const int32_t n = static_cast<int32_t>(bytes.size());
  QrvString out;
  QrvMimeUtil::DecodeSubjectLine(bytes.data(), n, out);
  decodeIso2022JpRuns(bytes.data(), n, out);
  char* block = nullptr;
  int32_t count = 0;
  if (QrvMimeUtil::DecodeQmodeSubjectLine(bytes.data(), n, &block, &count)) {
    if (count < 0 || count > 501) std::abort();
    std::free(block);
  }
  return 0;
}
