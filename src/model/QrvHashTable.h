// QrvSimpleHashTable: a chained hash table with zero-terminated, case-sensitive string keys
// and opaque values; QrvStringMap: the same with owned string values (the thumbprint table).
//
// Iteration order is part of the report format: buckets ascending, and within a bucket from
// the newest key to the oldest. The bucket of a key is the CRC-32 register of its bytes
// (reflected polynomial 0xEDB88320, preset 0xFFFFFFFF, no final inversion) taken as
// unsigned, modulo the bucket count. Overwriting a key keeps its place.
//
// Nodes and their keys are carved from one arena block sized from the bucket count
// (52 x n bytes, at least 4,000, at most 5,000,000 when limited); a node takes its header
// (32 bytes on 64-bit), the key and its terminator, rounded up to 8. When the arena is full
// nodes go to the heap. Removal does not return arena space until Clear. Nothing throws: a table
// that could not get its buckets ignores every operation.
#pragma once

#include <cstdint>

class QrvString;
class QrvStringVector;
class QrvWriter;

// CRC-32 register of a zero-terminated key (the complement of the standard CRC-32).
uint32_t QrvHashKey(const char* key);

class QrvSimpleHashTable {
 public:
  using ValueFreeFn = void (*)(void*);
  using ForEachFn = void (*)(const char* key, void* value, void* user);

  QrvSimpleHashTable(int32_t bucketCount, ValueFreeFn freeFn, bool limitArena);
  QrvSimpleHashTable(const QrvSimpleHashTable&) = delete;
  QrvSimpleHashTable& operator=(const QrvSimpleHashTable&) = delete;
  virtual ~QrvSimpleHashTable();

  // Stores value under key (an existing entry is overwritten in place, the old value freed
  // when values are owned). When values are owned the table takes the value over even when
  // it cannot store it (null key, unusable table, no memory for the node): it is freed.
  void Set(const char* key, void* value);
  bool Lookup(const char* key, void** outValue) const;  // found flag; null values are found
  // The value slot of key, the key added with a null value first when missing (placed as
  // Set places it); null when the key cannot be stored. One hash for a read-modify-write.
  void** Slot(const char* key);
  void* Get(const char* key) const;                     // value or null
  void Remove(const char* key);                         // every node of the key
  int32_t Count() const { return m_itemCount; }
  bool IsEmpty() const { return m_itemCount == 0; }
  void Clear();
  void ForEach(ForEachFn fn, void* user) const;
  QrvStringVector* Keys() const;    // new vector of copies, ForEach order; caller owns
  QrvStringVector* Values() const;  // values read as texts (null gives an empty string)

  // XML of the table: <name attr="..">text\n  <key attr="..">value</key>\n...</name>\n.
  void WriteXml(QrvWriter& writer, const char* name, int indent) const;
  // XML loaders (QrvXmlLoaders.cpp). Entries are added to the table in document order;
  // a document that is not well-formed (or a file that cannot be read) adds nothing and
  // gives false.
  // Flat XML: element.attribute -> value, element -> text (document element not stored).
  bool LoadFlatXml(const char* text, int32_t length);
  bool LoadFlatXmlFile(const char* path);
  // <item><key>k</key><value>v</value></item>... -> k -> v.
  bool LoadXmlItems(const char* text, int32_t length);
  bool LoadXmlItemsFile(const char* path);

  int32_t BucketCount() const { return m_bucketCount; }
  int32_t InsertCount() const { return m_insertCount; }
  int32_t CollisionCount() const { return m_collisionCount; }
  bool AllInArena() const { return m_allInArena; }

 protected:
  // How a loader stores a text value (QrvStringMap copies it; the base stores a copy
  // made with strdup, freed by the table's ValueFreeFn when it has one).
  virtual void SetText(const char* key, const char* value);

 private:
  struct Node {
    char* key;
    Node* next;
    void* value;
    int32_t inArena;
  };
  Node* FindNode(const char* key, uint32_t* outBucket) const;
  Node* NewNode(const char* key);
  Node* FindOrAdd(const char* key, bool* added);
  void FreeNodes();

  int32_t m_bucketCount = 0;
  int32_t m_itemCount = 0;
  int32_t m_insertCount = 0;
  int32_t m_collisionCount = 0;
  Node** m_buckets = nullptr;
  ValueFreeFn m_valueFree = nullptr;
  char* m_arena = nullptr;
  int32_t m_arenaSize = 0;
  int32_t m_arenaUsed = 0;
  bool m_allInArena = true;
};

class QrvStringMap : public QrvSimpleHashTable {
 public:
  QrvStringMap();                      // 10 buckets
  explicit QrvStringMap(int32_t n);    // 2 x n buckets
  // Copies value with strdup; a null value is stored as null.
  void Set(const char* key, const char* value);
  const char* Get(const char* key) const { return static_cast<const char*>(QrvSimpleHashTable::Get(key)); }
  // Word set: every attribute value below the document element is Base64-decoded,
  // XOR-ed with the 1,020-byte key table (cut at 1,020 bytes) and stored as a key.
  bool LoadXmlScrambledKeys(const char* text, int32_t length);
  bool LoadXmlScrambledKeysFile(const char* path);

 protected:
  void SetText(const char* key, const char* value) override { Set(key, value); }
};

// The fixed 1,020-byte exclusive-or key table shared by scrambled word lists and obscured
// thumbprint values (data/keytable/README.md documents how it was made).
constexpr int kXorKeyTableSize = 1020;
const uint8_t* QrvXorKeyTable();
