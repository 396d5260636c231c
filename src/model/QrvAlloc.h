// Allocation entry points of the model's strings and containers.
//
// QrvString, QrvUtf16String, the QrvVector family and the hash tables allocate through
// these wrappers of the C allocator so that their "allocation failed" paths can be driven by
// tests: QrvFailNextAllocations(n) makes the next n calls of QrvMalloc / QrvRealloc /
// QrvStrdup return null (without touching the block passed to QrvRealloc). The counter is
// process-wide and atomic; production code never sets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

void* QrvMalloc(size_t size);
void* QrvRealloc(void* block, size_t size);
char* QrvStrdup(const char* text);  // null for a null text

// Test hook: after `after` more successful allocations, the next n allocations fail
// (n = 0 switches it off).
void QrvFailNextAllocations(int n, int after = 0);

// Frees a container's block and leaves it empty without one (its count and capacity 0).
template <class Unit>
void QrvDropBlock(Unit*& block, int32_t& count, int32_t& capacity) {
  std::free(block);
  block = nullptr;
  count = 0;
  capacity = 0;
}

// The one growth routine of the model's strings. A string owns `buffer` (capacity in bytes,
// length in units, terminated by a zero unit). When `need` bytes do not fit, the block is
// moved to newCapacity(need) bytes; newCapacity returns a negative value to refuse (the
// string is left as it was). A failed reallocation frees the old block and leaves the string
// empty without a block. A string that had no block gets an empty text.
template <class Unit, class CapacityFn>
bool QrvGrowBlock(Unit*& buffer, int32_t& length, int32_t& capacity, int64_t need,
                  CapacityFn newCapacity) {
  if (need <= capacity && buffer != nullptr) return true;
  const int64_t bytes = newCapacity(need);
  if (bytes < 0) return false;
  auto* grown = static_cast<Unit*>(QrvRealloc(buffer, static_cast<size_t>(bytes)));
  if (grown == nullptr) {
    QrvDropBlock(buffer, length, capacity);
    return false;
  }
  if (buffer == nullptr) {
    grown[0] = 0;
    length = 0;
  }
  buffer = grown;
  capacity = static_cast<int32_t>(bytes);
  return true;
}
