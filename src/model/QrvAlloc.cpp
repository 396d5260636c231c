/*
 * Wraps malloc, realloc and strdup so tests can inject failures. QrvFailNextAllocations arms two
 * atomic counters. ShouldFail runs before each allocation and first spends the pending successes,
 * then the pending failures.
 */
#include "model/QrvAlloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> g_failures{0};
std::atomic<int> g_successesBeforeFailing{0};

// True when this allocation is to fail (test hook), consuming one pending failure.
bool ShouldFail() {
  if (g_failures.load(std::memory_order_relaxed) == 0) return false;
  int skip = g_successesBeforeFailing.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads skip when it fails, so a racing caller retries the decrement.
  // For example, with after=2 and n=1, calls 1 and 2 succeed, call 3 fails and later calls
  // succeed.
  while (skip > 0) {
    if (g_successesBeforeFailing.compare_exchange_weak(skip, skip - 1, std::memory_order_relaxed))
      return false;
  }
  int pending = g_failures.load(std::memory_order_relaxed);
  while (pending > 0) {
    if (g_failures.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed))
      return true;
  }
  return false;
}

}  // namespace

void* QrvMalloc(size_t size) {
  if (ShouldFail()) return nullptr;
  return std::malloc(size);
}

void* QrvRealloc(void* block, size_t size) {
  if (ShouldFail()) return nullptr;
  return std::realloc(block, size);
}

char* QrvStrdup(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(QrvMalloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

void QrvFailNextAllocations(int n, int after) {
  g_successesBeforeFailing.store(after > 0 ? after : 0, std::memory_order_relaxed);
  g_failures.store(n > 0 ? n : 0, std::memory_order_relaxed);
}
