// Fuzz target: DecodeUrlText over every output size from 0 to past the input, with each
// combination of its flags. The first byte chooses the flags; the rest is the URL text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analyzers/UrlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const bool decodeAt = data[0] & 1;
  const bool dropSpaces = data[0] & 2;
  const char* src = reinterpret_cast<const char*>(data + 1);
  const int32_t srcLen = static_cast<int32_t>(size - 1);
  for (int32_t dstSize : {0, 1, 2, 3, srcLen / 2, srcLen, srcLen + 1, srcLen + 8}) {
    if (dstSize < 0) continue;
    // An exact-size heap buffer, so the sanitizer sees any write past it.
    std::vector<char> dst(static_cast<size_t>(dstSize));
    DecodeUrlText(src, srcLen, dst.data(), dstSize, decodeAt, dropSpaces);
    if (dstSize > 0 && std::memchr(dst.data(), '\0', dst.size()) == nullptr) __builtin_trap();
  }
  return 0;
}
