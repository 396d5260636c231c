// The colour stack: entries in a vector, each linked to the entry of its name below it,
// and an open-addressing index from a name to its nearest entry.
#include "thumbprints/HtmlColourStack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "thumbprints/HtmlColours.h"

namespace {

constexpr size_t kFirstSlots = 64;  // the index's first size; it doubles at half load
constexpr size_t kNoSlot = static_cast<size_t>(-1);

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

size_t NameLength(const char* name) {
  size_t n = 0;
  while (n <= static_cast<size_t>(kMaxStackName) && name[n] != '\0') ++n;
  return n;
}

size_t HashName(const char* name, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return h;
}

}  // namespace

HtmlColourStack::HtmlColourStack() = default;

void HtmlColourStack::Clear() {
  m_entries.clear();
  for (Slot& slot : m_slots) slot.used = false;
  m_slotsUsed = 0;
}

uint32_t HtmlColourStack::TopForeground() const {
  return m_entries.empty() ? kDefaultForeground : m_entries.back().fg;
}

uint32_t HtmlColourStack::TopBackground() const {
  return m_entries.empty() ? kDefaultBackground : m_entries.back().bg;
}

const char* HtmlColourStack::NameAt(int32_t i) const {
  return i < 0 || i >= Depth() ? "" : m_entries[static_cast<size_t>(i)].name;
}

size_t HtmlColourStack::Probe(const char* name, size_t length) const {
  const size_t mask = m_slots.size() - 1;
  for (size_t at = HashName(name, length) & mask;; at = (at + 1) & mask) {
    const Slot& slot = m_slots[at];
    if (!slot.used) return at;
    if (slot.name[length] == '\0' && std::memcmp(slot.name, name, length) == 0) return at;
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
    if (slot.used) m_slots[Probe(slot.name, std::strlen(slot.name))] = slot;
  }
  return true;
}

size_t HtmlColourStack::SlotFor(const char* name, size_t length) {
  if (2 * (m_slotsUsed + 1) > m_slots.size() && !GrowIndex()) return kNoSlot;
  const size_t at = Probe(name, length);
  Slot& slot = m_slots[at];
  if (!slot.used) {
    std::memcpy(slot.name, name, length);
    slot.name[length] = '\0';
    slot.nearest = -1;
    slot.used = true;
    slot.block = IsBlockElement(slot.name);
    ++m_slotsUsed;
  }
  return at;
}

void HtmlColourStack::Push(const char* name, uint32_t fg, uint32_t bg) {
  const size_t length = std::min(NameLength(name), static_cast<size_t>(kMaxStackName));
  const size_t at = SlotFor(name, length);
  if (at == kNoSlot || m_entries.size() >= static_cast<size_t>(INT32_MAX)) {
    // No room left: start over from an empty stack rather than from a stale index.
    Clear();
    return;
  }
  Slot& slot = m_slots[at];
  Entry e{};
  std::memcpy(e.name, name, length);
  e.fg = fg;
  e.bg = bg;
  e.below = slot.nearest;
  e.block = slot.block;
  try {
    m_entries.push_back(e);
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  }
  slot.nearest = Depth() - 1;
}

int32_t HtmlColourStack::FindNearest(const char* name) const {
  const size_t length = NameLength(name);
  if (length > static_cast<size_t>(kMaxStackName) || m_slots.empty()) return -1;
  const Slot& slot = m_slots[Probe(name, length)];
  return slot.used ? slot.nearest : -1;
}

void HtmlColourStack::PopTo(int32_t index) {
  if (index < 0) return;
  while (Depth() > index) {
    const Entry& top = m_entries.back();
    // The top entry is the nearest of its name: the one below it becomes so.
    m_slots[Probe(top.name, std::strlen(top.name))].nearest = top.below;
    m_entries.pop_back();
  }
}

void HtmlColourStack::PopTop() { PopTo(Depth() - 1); }

void HtmlColourStack::PopBackTo(const char* name) { PopTo(FindNearest(name)); }

void HtmlColourStack::PopParagraph() {
  if (!m_entries.empty() && !m_entries.back().block) PopTop();
}

bool HtmlColourStack::IsBlockElement(const char* name) const {
  return name != nullptr && std::binary_search(kBlockSorted.begin(), kBlockSorted.end(),
                                               std::string_view(name));
}
