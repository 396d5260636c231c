// The address book's table: 5,000 buckets of XmlAbEntry values owned by the table (the
// entry's address is released with free, the entry with delete); keys are lower case.
#pragma once

#include <cstdlib>

#include "addrbook/QrvAddrBook.h"
#include "model/QrvHashTable.h"

constexpr int32_t kAddrHashBuckets = 5000;  // sized for a book of some thousand addresses

class XmlAddrHash : public QrvSimpleHashTable {
 public:
  XmlAddrHash() : QrvSimpleHashTable(kAddrHashBuckets, &FreeEntry, true) {}

  XmlAbEntry* Find(const char* key) const { return static_cast<XmlAbEntry*>(Get(key)); }

  static void FreeEntry(void* value) {
    XmlAbEntry* entry = static_cast<XmlAbEntry*>(value);
    if (entry == nullptr) return;
    free(entry->address);
    delete entry;
  }
};
