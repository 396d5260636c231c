// Fuzz target: the HTML-in-RTF scanner. The first byte picks the starting code page; the rest
// is the RTF text, converted in place in a buffer of exactly its length plus the terminator.
#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/RtfHtml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kCodePages[] = {0, 1252, 1251, 932, 936, 949, 950, 65001, 20866, 1255, 50220, 437};
  if (size == 0) return 0;
  int codePage = kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])];
  std::vector<char> buffer(data + 1, data + size);
  int32_t length = static_cast<int32_t>(buffer.size());
  isHtmlRtf(buffer.data(), length);
  buffer.push_back('\0');
  rtfToHtml(buffer.data(), &length, codePage);
  if (length < 1 || static_cast<size_t>(length) > buffer.size() || buffer[length - 1] != '\0') __builtin_trap();
  return 0;
}
