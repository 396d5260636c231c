/*
 * Implements strlcpy/strlcat-style copies; the string_view overload does the copying, and the
 * other two route through it.
 */
#include "analyzers/BoundedCopy.h"

#include <cstring>

size_t BoundedCopy(char* dst, std::string_view src, size_t size) {
  if (size == 0 || dst == nullptr) return src.size();
  // Example: size 4 and src "hello" give n = 3, dst "hel" and a return of 5.
  const size_t n = src.size() < size - 1 ? src.size() : size - 1;
  // memmove keeps overlapping src and dst correct.
  if (n > 0) std::memmove(dst, src.data(), n);
  dst[n] = '\0';
  return src.size();
}

size_t BoundedCopy(char* dst, const char* src, size_t size) {
  return BoundedCopy(dst, std::string_view(src == nullptr ? "" : src), size);
}

size_t BoundedAppend(char* dst, const char* src, size_t size) {
  if (src == nullptr) src = "";
  const size_t srcLength = std::strlen(src);
  if (dst == nullptr) return srcLength;
  const void* end = std::memchr(dst, '\0', size);
  if (end == nullptr) return size + srcLength;  // no terminator: nothing can be appended
  const size_t dstLength = static_cast<size_t>(static_cast<const char*>(end) - dst);
  // The copy gets only the room left after the existing text.
  BoundedCopy(dst + dstLength, src, size - dstLength);
  return dstLength + srcLength;
}
