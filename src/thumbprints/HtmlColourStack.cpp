// The colour stack: entries in a vector, each linked to the entry of its name below it,
// and an open-addressing index from a name to its nearest entry.
#include "thumbprints/HtmlColourStack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>


namespace {

constexpr size_t kFirstSlots = 64;  // the index's first size; it doubles at half load

constexpr const char* kBlockElements[] = {
    "table", "td",       "th",     "tr",       "tfoot",    "thead",    "tbody", "blockquote",
    "body",  "col",      "dd",     "dir",      "div",      "dl",       "dt",    "fieldset",
    "font",  "form",     "h1",     "h2",       "h3",       "h4",       "h5",    "h6",
    "html",  "head",     "li",     "link",     "menu",     "noframes", "noscript",
    "object", "ol",      "textarea", "ul"};

// The names sorted once at compile time: a lookup is a binary search, made once for each
// name a run pushes (the index keeps the answer).
constexpr auto kBlockSorted = [] {
  std::array<std::string_view, std::size(kBlockElements)> sorted{};
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = kBlockElements[i];
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}();

static_assert(kMaxStackName + 1 == 16, "a key is two 64-bit words");

uint64_t Word(const char* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  return w;
}

// The high half of a 64-bit product depends on every byte of the key.
size_t HashKey(const char* key) {
  const uint64_t h = (Word(key) ^ (Word(key + 8) * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32);
}

bool SameKey(const char* a, const char* b) { return Word(a) == Word(b) && Word(a + 8) == Word(b + 8); }

}  // namespace

HtmlColourStack::HtmlColourStack() = default;

void HtmlColourStack::Clear() {
  m_entries.clear();
  for (Slot& slot : m_slots) slot.used = false;
  m_names.clear();
}

const char* HtmlColourStack::NameAt(int32_t i) const {
  return i < 0 || i >= Depth() ? "" : m_entries[static_cast<size_t>(i)].key.name;
}

inline bool HtmlColourStack::MakeKey(std::string_view name, Key* key) {
  *key = Key{};
  const size_t n = std::min(name.size(), static_cast<size_t>(kMaxStackName));
  for (size_t i = 0; i < n; ++i) key->name[i] = name[i];  // names are short: no call
  return n == name.size();
}

inline size_t HtmlColourStack::Probe(const Key& key) const {
  const size_t mask = m_slots.size() - 1;
  for (size_t at = HashKey(key.name) & mask;; at = (at + 1) & mask) {
    const Slot& slot = m_slots[at];
    if (!slot.used || SameKey(slot.key.name, key.name)) return at;
  }
}

bool HtmlColourStack::GrowIndex() {
  std::vector<Slot> old;
  try {
    old.assign(m_slots.empty() ? kFirstSlots : m_slots.size() * 2, Slot{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  old.swap(m_slots);
  for (const Slot& slot : old) {
    if (slot.used) m_slots[Probe(slot.key)] = slot;
  }
  return true;
}

int32_t HtmlColourStack::NameFor(const Key& key) {
  if (2 * (m_names.size() + 1) > m_slots.size() && !GrowIndex()) return -1;
  Slot& slot = m_slots[Probe(key)];
  if (!slot.used) {
    if (m_names.size() >= static_cast<size_t>(INT32_MAX)) return -1;
    try {
      m_names.push_back(Name{-1, IsBlockElement(key.name)});
    } catch (const std::bad_alloc&) {
      return -1;
    }
    slot.key = key;
    slot.name = static_cast<int32_t>(m_names.size() - 1);
    slot.used = true;
  }
  return slot.name;
}

void HtmlColourStack::Push(std::string_view name, uint32_t fg, uint32_t bg) {
  Key key;
  MakeKey(name, &key);  // a longer name is kept cut
  Push(key, fg, bg);
}

void HtmlColourStack::Push(const Key& key, uint32_t fg, uint32_t bg) {
  Entry e{};
  e.key = key;
  const int32_t place = NameFor(e.key);
  if (place < 0 || m_entries.size() >= static_cast<size_t>(INT32_MAX)) {
    // No room left: start over from an empty stack rather than from a stale index.
    Clear();
    return;
  }
  Name& record = m_names[static_cast<size_t>(place)];
  e.fg = fg;
  e.bg = bg;
  e.below = record.nearest;
  e.name = place;
  try {
    m_entries.push_back(e);
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  }
  record.nearest = Depth() - 1;
}

int32_t HtmlColourStack::FindNearest(std::string_view name) const {
  Key key;
  return MakeKey(name, &key) ? FindNearest(key) : -1;
}

int32_t HtmlColourStack::FindNearest(const Key& key) const {
  if (m_slots.empty()) return -1;
  const Slot& slot = m_slots[Probe(key)];
  return slot.used ? m_names[static_cast<size_t>(slot.name)].nearest : -1;
}

void HtmlColourStack::PopTo(int32_t index) {
  if (index < 0) return;
  while (Depth() > index) {
    const Entry& top = m_entries.back();
    // The top entry is the nearest of its name: the one below it becomes so.
    m_names[static_cast<size_t>(top.name)].nearest = top.below;
    m_entries.pop_back();
  }
}

void HtmlColourStack::PopTop() { PopTo(Depth() - 1); }

void HtmlColourStack::PopBackTo(std::string_view name) { PopTo(FindNearest(name)); }

// A closing tag most often closes the element on top: that entry is the nearest of its
// name, and no look-up is needed.
void HtmlColourStack::PopBackTo(const Key& key) {
  if (!m_entries.empty() && SameKey(m_entries.back().key.name, key.name)) PopTop();
  else PopTo(FindNearest(key));
}

void HtmlColourStack::PopParagraph() {
  if (!m_entries.empty() && !m_names[static_cast<size_t>(m_entries.back().name)].block) PopTop();
}

bool HtmlColourStack::IsBlockElement(const char* name) const {
  return name != nullptr && std::binary_search(kBlockSorted.begin(), kBlockSorted.end(),
                                               std::string_view(name));
}
