// The QrvVector base and the vectors of this component: strings and plain pointers.
#include "model/QrvVector.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "model/QrvAlloc.h"
#include "model/QrvHashTable.h"
#include "model/QrvString.h"

namespace {

constexpr int32_t kFirstCapacity = 50;  // room of a new vector
constexpr int32_t kGrowStep = 100;      // later growth in steps of 100 slots

signed char FirstByte(const QrvString* s, bool noCase) {
  char c = s->CStr()[0];
  if (noCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return static_cast<signed char>(c);
}

int CompareLowered(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto ca = static_cast<unsigned char>(*a);
    auto cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb || ca == 0) return ca < cb ? -1 : (ca > cb ? 1 : 0);
  }
}

// Ascending order of two item slots: null first, then empty, then the first byte as a
// signed 8-bit value, and only when those are equal the whole texts.
int CompareAscending(const void* a, const void* b, bool noCase) {
  const auto* sa = *static_cast<QrvString* const*>(a);
  const auto* sb = *static_cast<QrvString* const*>(b);
  if (sa == nullptr || sb == nullptr) return (sa == nullptr ? 0 : 1) - (sb == nullptr ? 0 : 1);
  if (sa->IsEmpty() || sb->IsEmpty()) return (sa->IsEmpty() ? 0 : 1) - (sb->IsEmpty() ? 0 : 1);
  int fa = FirstByte(sa, noCase), fb = FirstByte(sb, noCase);
  if (fa != fb) return fa < fb ? -1 : 1;
  return noCase ? CompareLowered(sa->CStr(), sb->CStr()) : std::strcmp(sa->CStr(), sb->CStr());
}

int CompareCaseAsc(const void* a, const void* b) { return CompareAscending(a, b, false); }
int CompareNoCaseAsc(const void* a, const void* b) { return CompareAscending(a, b, true); }
int CompareCaseDesc(const void* a, const void* b) { return -CompareAscending(a, b, false); }
int CompareNoCaseDesc(const void* a, const void* b) { return -CompareAscending(a, b, true); }

}  // namespace

// ---- QrvVector ----

// The slot array is allocated by the first push: many vectors stay empty.
QrvVector::QrvVector() = default;

// The subclasses delete their items; the base only frees the slot array.
QrvVector::~QrvVector() {
  if (m_items != nullptr) std::free(m_items);  // most vectors of a message stay empty
}

// Room for need slots: 50, then 150, 250, ..., and never less than half as much again as
// the room before, so that filling a vector of many thousand items stays linear. A failed
// reallocation loses the items (without deleting them) and leaves the vector empty.
bool QrvVector::Grow(int32_t need) {
  if (need < m_capacity && m_items != nullptr) return true;
  if (need >= INT32_MAX - kGrowStep - kFirstCapacity) return false;
  int32_t capacity = need <= kFirstCapacity
                         ? kFirstCapacity
                         : ((need - kFirstCapacity) / kGrowStep + 1) * kGrowStep + kFirstCapacity;
  if (capacity == m_capacity && m_items != nullptr) return true;
  if (m_items != nullptr && capacity > m_capacity) {
    const int64_t geometric = static_cast<int64_t>(m_capacity) + m_capacity / 2;
    if (geometric > capacity && geometric < INT32_MAX / static_cast<int32_t>(sizeof(void*)))
      capacity = static_cast<int32_t>(geometric);
  }
  auto* grown = static_cast<void**>(QrvRealloc(m_items, static_cast<size_t>(capacity) * sizeof(void*)));
  if (grown == nullptr) {
    QrvDropBlock(m_items, m_count, m_capacity);
    return false;
  }
  m_items = grown;
  m_capacity = capacity;
  return true;
}

bool QrvVector::PushRaw(void* item) {
  if (!Grow(m_count + 1)) return false;
  m_items[m_count++] = item;
  return true;
}

bool QrvVector::InsertAtRaw(void* item, int32_t index) {
  if (index < 0 || index > m_count) return false;
  if (index == m_count) return PushRaw(item);
  if (!Grow(m_count + 1)) return false;
  std::memmove(m_items + index + 1, m_items + index,
               static_cast<size_t>(m_count - index) * sizeof(void*));
  m_items[index] = item;
  ++m_count;
  return true;
}

void QrvVector::RemoveRange(int32_t first, int32_t n) {
  if (first < 0 || first >= m_count || n <= 0) return;
  if (n > m_count - first) n = m_count - first;
  for (int32_t i = first; i < first + n; ++i) DeleteItem(m_items[i]);
  std::memmove(m_items + first, m_items + first + n,
               static_cast<size_t>(m_count - first - n) * sizeof(void*));
  m_count -= n;
}

void* QrvVector::TakeRaw(int32_t index) {
  if (index < 0 || index >= m_count) return nullptr;
  void* item = m_items[index];
  std::memmove(m_items + index, m_items + index + 1,
               static_cast<size_t>(m_count - index - 1) * sizeof(void*));
  --m_count;
  return item;
}

void QrvVector::Sort() {
  if (m_compare == nullptr || m_count < 2) return;
  std::qsort(m_items, static_cast<size_t>(m_count), static_cast<size_t>(m_elementSize), m_compare);
}

void QrvVector::DeleteAll() {
  // Items are detached first so that a DeleteItem that looks at the vector sees it empty.
  int32_t count = m_count;
  m_count = 0;
  for (int32_t i = 0; i < count; ++i) DeleteItem(m_items[i]);
}

// ---- QrvStringVector ----

QrvStringVector::~QrvStringVector() { DeleteAll(); }

void QrvStringVector::DeleteItem(void* item) { delete static_cast<QrvString*>(item); }

void QrvStringVector::SortStrings(int order) {
  static const CompareFn kOrders[] = {CompareCaseAsc, CompareNoCaseAsc, CompareCaseDesc,
                                      CompareNoCaseDesc};
  if (order < 0 || order > 3) order = 0;
  if (m_count < 2) return;
  std::qsort(m_items, static_cast<size_t>(m_count), sizeof(void*), kOrders[order]);
}

bool QrvStringVector::ContainsString(const char* text) const {
  if (text == nullptr) return false;
  for (int32_t i = 0; i < m_count; ++i) {
    const auto* s = static_cast<const QrvString*>(m_items[i]);
    if (s != nullptr && s->Equals(text)) return true;
  }
  return false;
}

bool QrvStringVector::PushCopy(const char* text) {
  auto* copy = new (std::nothrow) QrvString(text);
  if (copy == nullptr) return false;
  if (!Push(copy)) {
    delete copy;
    return false;
  }
  return true;
}

// ---- QrvPtrVector and ColorStack ----

QrvPtrVector::~QrvPtrVector() { DeleteAll(); }

void QrvPtrVector::DeleteItem(void* item) {
  if (m_freeFn != nullptr && item != nullptr) m_freeFn(item);
}

ColorStack::~ColorStack() = default;

// ---- QrvStringMapVector (its XML loader is in QrvXmlLoaders.cpp) ----

QrvStringMapVector::~QrvStringMapVector() { DeleteAll(); }

void QrvStringMapVector::DeleteItem(void* item) { delete static_cast<QrvStringMap*>(item); }
