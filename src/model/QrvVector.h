// The QrvVector family: vectors of pointers that own their items.
//
// Every vector deletes its items through the virtual DeleteItem, in the way the item type
// requires: DeleteAll, RemoveRange and each subclass destructor call it. Take() hands an
// item back without deleting it. Growth: room for 50 items at the first push, then steps of 100 (or
// half as much again as before, when that is more);
// when reallocation fails the vector is left empty with capacity 0 (the items are lost,
// not deleted) and the operation returns false.
//
// Typed vectors whose item types belong to later components (addresses, header fields,
// body parts, archive parts) are declared here with forward-declared item types; their
// destructor and DeleteItem are defined beside the item type, in that component's source.
#pragma once

#include <cstdint>

class QrvString;
class QrvStringMap;

class QrvVector {
 public:
  using CompareFn = int (*)(const void*, const void*);  // qsort comparison of item slots

  QrvVector();
  QrvVector(const QrvVector&) = delete;
  QrvVector& operator=(const QrvVector&) = delete;
  virtual ~QrvVector();
  virtual int32_t Count() const { return m_count; }
  virtual void DeleteItem(void* item) = 0;
  virtual void SetCompare(CompareFn fn) { m_compare = fn; }

  bool IsEmpty() const { return m_count == 0; }
  void* AtRaw(int32_t index) const {           // null outside [0, count)
    return (index >= 0 && index < m_count) ? m_items[index] : nullptr;
  }
  bool PushRaw(void* item);
  bool InsertAtRaw(void* item, int32_t index);  // index in [0, count]
  void RemoveRange(int32_t first, int32_t n);   // deletes the items; n clamped
  void* TakeRaw(int32_t index);                 // removes without deleting; null outside
  void Sort();                                  // nothing without a comparison
  void DeleteAll();
  void** Items() const { return m_items; }

 protected:
  int32_t m_elementSize = static_cast<int32_t>(sizeof(void*));
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  CompareFn m_compare = nullptr;
  void** m_items = nullptr;

 private:
  bool Grow(int32_t need);
};

// Typed access on top of the base; T may be incomplete where only At/Push/Take are used.
template <class T>
class QrvTypedVector : public QrvVector {
 public:
  T* At(int32_t index) const { return static_cast<T*>(AtRaw(index)); }
  bool Push(T* item) { return PushRaw(item); }
  bool InsertAt(T* item, int32_t index) { return InsertAtRaw(item, index); }
  T* Take(int32_t index) { return static_cast<T*>(TakeRaw(index)); }
};

class QrvStringVector : public QrvTypedVector<QrvString> {
 public:
  ~QrvStringVector() override;
  void DeleteItem(void* item) override;
  // 0 case-sensitive ascending, 1 case-insensitive ascending, 2 and 3 the descending forms;
  // any other value counts as 0.
  void SortStrings(int order);
  bool ContainsString(const char* text) const;  // exact comparison
  // Convenience: appends a new heap copy of text.
  bool PushCopy(const char* text);
};

class QrvStringMapVector : public QrvTypedVector<QrvStringMap> {
 public:
  ~QrvStringMapVector() override;
  void DeleteItem(void* item) override;
  // Each element at the second level starts a new map; see QrvXmlLoaders.cpp. names, when
  // given, receives the name of every record element. A document that is not well-formed
  // adds nothing and gives false; the text form then prints the parser's error to stdout.
  bool LoadXml(const char* text, int32_t length, QrvStringVector* names = nullptr);
  bool LoadXmlFile(const char* path, QrvStringVector* names = nullptr);
};

using QrvFreeFn = void (*)(void*);

class QrvPtrVector : public QrvTypedVector<void> {
 public:
  explicit QrvPtrVector(QrvFreeFn freeFn = nullptr) : m_freeFn(freeFn) {}
  ~QrvPtrVector() override;
  void DeleteItem(void* item) override;  // calls the free function; nothing when null

 protected:
  QrvFreeFn m_freeFn;
};

// Colour entries of the HTML renderer; deleted like QrvPtrVector items.
class ColorStack : public QrvPtrVector {
 public:
  explicit ColorStack(QrvFreeFn freeFn = nullptr) : QrvPtrVector(freeFn) {}
  ~ColorStack() override;
};

struct QrvAddress;      // a parsed address (header fields)
struct QrvHeader;       // a header field (MIME message)
class QrvMimeBodyPart;  // a body part (MIME message)
struct archivePart;     // an archive part (attachment thumbprints)

class QrvAddressVector : public QrvTypedVector<QrvAddress> {
 public:
  ~QrvAddressVector() override;
  void DeleteItem(void* item) override;
};

class QrvHeaderVector : public QrvTypedVector<QrvHeader> {
 public:
  ~QrvHeaderVector() override;
  void DeleteItem(void* item) override;
};

class QrvMimeBodyPartVector : public QrvTypedVector<QrvMimeBodyPart> {
 public:
  ~QrvMimeBodyPartVector() override;
  void DeleteItem(void* item) override;
};

class archivePartVector : public QrvTypedVector<archivePart> {
 public:
  ~archivePartVector() override;
  void DeleteItem(void* item) override;
};
