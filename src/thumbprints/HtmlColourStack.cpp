// The colour stack: entries in a ColorStack vector, an index of positions by name.
#include "thumbprints/HtmlColourStack.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "thumbprints/HtmlColours.h"

namespace {

struct ColourEntry {
  char name[kMaxStackName + 1];
  uint32_t fg;
  uint32_t bg;
};

void FreeEntry(void* entry) { delete static_cast<ColourEntry*>(entry); }

constexpr const char* kBlockElements[] = {
    "table", "td",       "th",     "tr",       "tfoot",    "thead",    "tbody", "blockquote",
    "body",  "col",      "dd",     "dir",      "div",      "dl",       "dt",    "fieldset",
    "font",  "form",     "h1",     "h2",       "h3",       "h4",       "h5",    "h6",
    "html",  "head",     "li",     "link",     "menu",     "noframes", "noscript",
    "object", "ol",      "textarea", "ul"};

// The names sorted once at compile time: a lookup is a binary search.
constexpr auto kBlockSorted = [] {
  std::array<std::string_view, std::size(kBlockElements)> sorted{};
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = kBlockElements[i];
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}();

}  // namespace

HtmlColourStack::HtmlColourStack() : m_entries(FreeEntry) {}

void HtmlColourStack::Clear() {
  m_entries.DeleteAll();
  m_positions.clear();
}

uint32_t HtmlColourStack::TopForeground() const {
  const int32_t n = m_entries.Count();
  return n == 0 ? kDefaultForeground : static_cast<const ColourEntry*>(m_entries.At(n - 1))->fg;
}

uint32_t HtmlColourStack::TopBackground() const {
  const int32_t n = m_entries.Count();
  return n == 0 ? kDefaultBackground : static_cast<const ColourEntry*>(m_entries.At(n - 1))->bg;
}

const char* HtmlColourStack::NameAt(int32_t i) const {
  const auto* e = static_cast<const ColourEntry*>(m_entries.At(i));
  return e == nullptr ? "" : e->name;
}

void HtmlColourStack::Push(const char* name, uint32_t fg, uint32_t bg) {
  auto* e = new ColourEntry{};
  std::strncpy(e->name, name, kMaxStackName);
  e->fg = fg;
  e->bg = bg;
  const int32_t at = m_entries.Count();
  if (!m_entries.Push(e)) {
    // The vector lost its slots: start over from an empty stack rather than a stale index.
    delete e;
    Clear();
    return;
  }
  m_positions[e->name].push_back(at);
}

int32_t HtmlColourStack::FindNearest(const char* name) const {
  auto it = m_positions.find(name);
  return it == m_positions.end() || it->second.empty() ? -1 : it->second.back();
}

void HtmlColourStack::PopTo(int32_t index) {
  if (index < 0) return;
  for (int32_t i = m_entries.Count() - 1; i >= index; --i) {
    // A name whose last entry goes keeps its (empty) list: the next element of that name
    // reuses it instead of allocating again.
    auto it = m_positions.find(NameAt(i));
    if (it != m_positions.end() && !it->second.empty()) it->second.pop_back();
    m_entries.RemoveRange(i, 1);
  }
}

void HtmlColourStack::PopTop() { PopTo(m_entries.Count() - 1); }

void HtmlColourStack::PopBackTo(const char* name) { PopTo(FindNearest(name)); }

void HtmlColourStack::PopParagraph() {
  const int32_t n = m_entries.Count();
  if (n > 0 && !IsBlockElement(NameAt(n - 1))) PopTop();
}

bool HtmlColourStack::IsBlockElement(const char* name) const {
  return name != nullptr && std::binary_search(kBlockSorted.begin(), kBlockSorted.end(),
                                               std::string_view(name));
}
