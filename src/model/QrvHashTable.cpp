// QrvSimpleHashTable and QrvStringMap: placement, arena, chains, iteration and XML output.
// The XML loaders are in QrvXmlLoaders.cpp.
#include "model/QrvHashTable.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "model/QrvAlloc.h"
#include "model/QrvString.h"
#include "model/QrvVector.h"
#include "model/QrvWriter.h"
#include "model/TransferEncodings.h"

namespace {

constexpr int64_t kArenaBytesPerBucket = 52;   // arena sized from the bucket count
constexpr int64_t kMinArenaSize = 4000;        // never smaller: a small table still fits its keys
constexpr int64_t kMaxLimitedArena = 5000000;  // cap of a limited arena (5 MB)
constexpr int32_t kArenaReserve = 5;           // bytes an arena carve must leave free
constexpr int kMaxIndent = 40;                 // WriteXml indents from a 40-blank string

// The byte-wise CRC-32 table (reflected polynomial 0xEDB88320), built at compile time so
// that it exists before any thread hashes.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

const char kBlanks[kMaxIndent + 1] = "                                        ";

const uint8_t kXorKeyTable[kXorKeyTableSize] = {
#include "model/QrvXorKeyTable.inc"
};

int32_t ClampIndent(int indent) { return indent < 0 ? 0 : (indent > kMaxIndent ? kMaxIndent : indent); }

// Writes text with the five XML special characters escaped.
void WriteEscaped(QrvWriter& writer, const char* text) {
  if (text == nullptr) return;
  std::string escaped;
  Utils::AppendXmlEscaped(escaped, text);
  writer.Write(escaped.data(), 0, static_cast<int32_t>(escaped.size()));
}

}  // namespace

uint32_t QrvHashKey(const char* key) {
  uint32_t crc = 0xFFFFFFFFu;
  if (key == nullptr) return crc;
  for (const auto* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p)
    crc = kCrcTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;  // no final inversion
}

const uint8_t* QrvXorKeyTable() { return kXorKeyTable; }

// ---- Construction ----

QrvSimpleHashTable::QrvSimpleHashTable(int32_t bucketCount, ValueFreeFn freeFn, bool limitArena)
    : m_valueFree(freeFn) {
  int32_t n = bucketCount > 0 ? bucketCount : 1;
  m_buckets = static_cast<Node**>(QrvMalloc(static_cast<size_t>(n) * sizeof(Node*)));
  if (m_buckets == nullptr && n / 10 > 0) {
    n /= 10;  // a smaller table is better than none
    m_buckets = static_cast<Node**>(QrvMalloc(static_cast<size_t>(n) * sizeof(Node*)));
  }
  if (m_buckets == nullptr) return;  // unusable: every operation does nothing
  std::memset(m_buckets, 0, static_cast<size_t>(n) * sizeof(Node*));
  m_bucketCount = n;
  int64_t arena = kArenaBytesPerBucket * n;
  if (limitArena && arena > kMaxLimitedArena) arena = kMaxLimitedArena;
  if (arena < kMinArenaSize) arena = kMinArenaSize;
  if (arena > INT32_MAX / 2) arena = INT32_MAX / 2;
  // The arena is taken when the first key arrives (NewNode): many tables stay empty, and a
  // block of several kilobytes is the costliest allocation of a short-lived table.
  m_arenaSize = static_cast<int32_t>(arena);
}

QrvSimpleHashTable::~QrvSimpleHashTable() {
  FreeNodes();
  if (m_arena != nullptr) std::free(m_arena);  // none when no key was ever stored
  std::free(m_buckets);
}

// Frees owned values and heap nodes and empties the chains; arena space becomes free.
void QrvSimpleHashTable::FreeNodes() {
  if (m_buckets == nullptr) return;
  for (int32_t b = 0; b < m_bucketCount; ++b) {
    Node* node = m_buckets[b];
    while (node != nullptr) {
      Node* next = node->next;
      if (m_valueFree != nullptr && node->value != nullptr) m_valueFree(node->value);
      if (node->inArena == 0) {
        std::free(node->key);
        std::free(node);
      }
      node = next;
    }
    m_buckets[b] = nullptr;
  }
}

void QrvSimpleHashTable::Clear() {
  FreeNodes();
  m_arenaUsed = 0;
  m_itemCount = 0;
  m_insertCount = 0;
  m_collisionCount = 0;
  m_allInArena = true;
}

// ---- Lookup and change ----

QrvSimpleHashTable::Node* QrvSimpleHashTable::FindNode(const char* key, uint32_t* outBucket) const {
  if (m_buckets == nullptr || key == nullptr) return nullptr;
  uint32_t bucket = QrvHashKey(key) % static_cast<uint32_t>(m_bucketCount);
  if (outBucket != nullptr) *outBucket = bucket;
  for (Node* node = m_buckets[bucket]; node != nullptr; node = node->next)
    if (std::strcmp(node->key, key) == 0) return node;
  return nullptr;
}

// A node and its key text, carved from the arena while it has room, else from the heap.
QrvSimpleHashTable::Node* QrvSimpleHashTable::NewNode(const char* key) {
  size_t keyLength = std::strlen(key);
  if (keyLength >= INT32_MAX / 2) return nullptr;
  // Header, key and terminator, rounded up to keep the next node aligned. The header holds
  // three pointers and so takes 32 bytes on 64 bits where a 32-bit build takes 16: a node
  // with an eight-byte key takes 48 arena bytes instead of 28, so fewer keys fit the arena
  // and the rest go to the heap. Kept: where a node lives changes neither order nor result.
  int64_t request = static_cast<int64_t>(sizeof(Node) + keyLength + 1);
  request = (request + alignof(Node) - 1) / alignof(Node) * alignof(Node);
  if (m_arena == nullptr && m_arenaSize > 0) {  // the first key: the arena is taken now
    m_arena = static_cast<char*>(QrvMalloc(static_cast<size_t>(m_arenaSize)));
    if (m_arena == nullptr) m_arenaSize = 0;  // no arena: every node goes to the heap
  }
  if (m_arena != nullptr && m_arenaUsed + request + kArenaReserve <= m_arenaSize) {
    auto* node = new (m_arena + m_arenaUsed) Node{};
    node->key = reinterpret_cast<char*>(node + 1);
    std::memcpy(node->key, key, keyLength + 1);
    node->inArena = 1;
    m_arenaUsed += static_cast<int32_t>(request);
    return node;
  }
  auto* node = static_cast<Node*>(QrvMalloc(sizeof(Node)));
  char* keyCopy = node != nullptr ? QrvStrdup(key) : nullptr;
  if (keyCopy == nullptr) {
    std::free(node);
    return nullptr;
  }
  *node = Node{keyCopy, nullptr, nullptr, 0};
  m_allInArena = false;
  return node;
}

// The node of key, added with a null value in front of its bucket's chain when missing;
// null when the key cannot be stored. *added tells which.
QrvSimpleHashTable::Node* QrvSimpleHashTable::FindOrAdd(const char* key, bool* added) {
  *added = false;
  uint32_t bucket = 0;
  if (m_buckets == nullptr || key == nullptr) return nullptr;
  if (Node* node = FindNode(key, &bucket)) return node;
  Node* node = NewNode(key);
  if (node == nullptr) return nullptr;
  node->next = m_buckets[bucket];
  if (m_buckets[bucket] != nullptr) ++m_collisionCount;
  m_buckets[bucket] = node;
  ++m_itemCount;
  ++m_insertCount;
  *added = true;
  return node;
}

void QrvSimpleHashTable::Set(const char* key, void* value) {
  bool added = false;
  Node* node = FindOrAdd(key, &added);
  if (node == nullptr) {
    // The table takes the value over even when it cannot store it.
    if (m_valueFree != nullptr && value != nullptr) m_valueFree(value);
    return;
  }
  // An existing entry is overwritten in place: it keeps its position and no counter changes.
  if (!added && node->value != nullptr && node->value != value && m_valueFree != nullptr)
    m_valueFree(node->value);
  node->value = value;
}

void** QrvSimpleHashTable::Slot(const char* key) {
  bool added = false;
  Node* node = FindOrAdd(key, &added);
  return node != nullptr ? &node->value : nullptr;
}

bool QrvSimpleHashTable::Lookup(const char* key, void** outValue) const {
  Node* node = FindNode(key, nullptr);
  if (outValue != nullptr) *outValue = node != nullptr ? node->value : nullptr;
  return node != nullptr;
}

void* QrvSimpleHashTable::Get(const char* key) const {
  Node* node = FindNode(key, nullptr);
  return node != nullptr ? node->value : nullptr;
}

void QrvSimpleHashTable::Remove(const char* key) {
  if (m_buckets == nullptr || key == nullptr) return;
  uint32_t bucket = QrvHashKey(key) % static_cast<uint32_t>(m_bucketCount);
  Node** link = &m_buckets[bucket];
  while (*link != nullptr) {
    Node* node = *link;
    if (std::strcmp(node->key, key) != 0) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    if (m_valueFree != nullptr && node->value != nullptr) m_valueFree(node->value);
    if (node->inArena == 0) {
      std::free(node->key);
      std::free(node);
    }
    if (m_itemCount > 0) --m_itemCount;
  }
}

void QrvSimpleHashTable::SetText(const char* key, const char* value) {
  char* copy = QrvStrdup(value);
  if (value != nullptr && copy == nullptr) return;
  Set(key, copy);
}

// ---- Iteration ----

// Buckets ascending; within a bucket the newest key first. The report format depends on it.
void QrvSimpleHashTable::ForEach(ForEachFn fn, void* user) const {
  if (fn == nullptr || m_buckets == nullptr || m_itemCount == 0) return;
  for (int32_t b = 0; b < m_bucketCount; ++b)
    for (Node* node = m_buckets[b]; node != nullptr; node = node->next) fn(node->key, node->value, user);
}

QrvStringVector* QrvSimpleHashTable::Keys() const {
  auto* keys = new (std::nothrow) QrvStringVector();
  if (keys == nullptr) return nullptr;
  ForEach([](const char* key, void*, void* user) {
    static_cast<QrvStringVector*>(user)->PushCopy(key);
  }, keys);
  return keys;
}

QrvStringVector* QrvSimpleHashTable::Values() const {
  auto* values = new (std::nothrow) QrvStringVector();
  if (values == nullptr) return nullptr;
  ForEach([](const char*, void* value, void* user) {
    static_cast<QrvStringVector*>(user)->PushCopy(value != nullptr ? static_cast<const char*>(value) : "");
  }, values);
  return values;
}

// ---- XML output ----

namespace {

struct AttributeScan {
  QrvWriter* writer;
  const char* owner;     // "" for the table's own element, else the child key
  size_t ownerLength;
};

// Writes ` name="value"` for every entry "owner.name".
void WriteAttribute(const char* key, void* value, void* user) {
  auto* scan = static_cast<AttributeScan*>(user);
  if (std::strncmp(key, scan->owner, scan->ownerLength) != 0) return;
  const char* rest = key + scan->ownerLength;
  if (rest[0] != '.' || rest[1] == 0) return;
  scan->writer->Write(' ');
  scan->writer->Write(rest + 1);
  scan->writer->Write("=\"");
  WriteEscaped(*scan->writer, static_cast<const char*>(value));
  scan->writer->Write('"');
}

struct ChildScan {
  const QrvSimpleHashTable* table;
  QrvWriter* writer;
  int32_t indent;
  bool pendingNewline;
};

void WriteChild(const char* key, void* value, void* user) {
  auto* scan = static_cast<ChildScan*>(user);
  if (key[0] == 0 || std::strchr(key, '.') != nullptr) return;
  QrvWriter& w = *scan->writer;
  if (scan->pendingNewline) {
    w.Write('\n');
    scan->pendingNewline = false;
  }
  w.Write(kBlanks, 0, scan->indent);
  w.Write('<');
  w.Write(key);
  AttributeScan attributes{&w, key, std::strlen(key)};
  scan->table->ForEach(WriteAttribute, &attributes);
  w.Write('>');
  WriteEscaped(w, static_cast<const char*>(value));
  w.Write("</");
  w.Write(key);
  w.Write(">\n");
}

}  // namespace

// <name .attr entries> text of "" then one child element per plain key </name>.
void QrvSimpleHashTable::WriteXml(QrvWriter& writer, const char* name, int indent) const {
  if (name == nullptr) return;
  int32_t blanks = ClampIndent(indent);
  writer.Write(kBlanks, 0, blanks);
  writer.Write('<');
  writer.Write(name);
  AttributeScan attributes{&writer, "", 0};
  ForEach(WriteAttribute, &attributes);
  writer.Write('>');
  void* text = nullptr;
  bool hasText = Lookup("", &text);
  if (hasText) WriteEscaped(writer, static_cast<const char*>(text));
  ChildScan children{this, &writer, ClampIndent(blanks + 2), hasText};
  ForEach(WriteChild, &children);
  if (!hasText) writer.Write(kBlanks, 0, blanks);
  writer.Write("</");
  writer.Write(name);
  writer.Write(">\n");
}

// ---- QrvStringMap ----

namespace {
void FreeValue(void* value) { std::free(value); }
constexpr int32_t kDefaultBuckets = 10;  // the thumbprint table's bucket count
}  // namespace

QrvStringMap::QrvStringMap() : QrvSimpleHashTable(kDefaultBuckets, FreeValue, true) {}

QrvStringMap::QrvStringMap(int32_t n)
    : QrvSimpleHashTable(n > 0 && n <= INT32_MAX / 2 ? 2 * n : kDefaultBuckets, FreeValue, true) {}

void QrvStringMap::Set(const char* key, const char* value) {
  if (key == nullptr) return;
  char* copy = QrvStrdup(value);
  if (value != nullptr && copy == nullptr) return;  // out of memory: the insert is dropped
  QrvSimpleHashTable::Set(key, copy);
}
