// Allocation entry points of the model's strings and containers.
//
// QrvString, QrvUtf16String, the QrvVector family and the hash tables allocate through
// these wrappers of the C allocator so that their "allocation failed" paths can be driven by
// tests: QrvFailNextAllocations(n) makes the next n calls of QrvMalloc / QrvRealloc /
// QrvStrdup return null (without touching the block passed to QrvRealloc). The counter is
// process-wide and atomic; production code never sets it.
#pragma once

#include <cstddef>

void* QrvMalloc(size_t size);
void* QrvRealloc(void* block, size_t size);
char* QrvStrdup(const char* text);  // null for a null text

// Test hook: after `after` more successful allocations, the next n allocations fail
// (n = 0 switches it off).
void QrvFailNextAllocations(int n, int after = 0);
