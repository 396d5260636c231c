// The renderer's stack of open elements with the colours each one set, and the names of
// the block elements that a paragraph does not close.
//
// Every tag that is not a closing tag is pushed (void elements such as br or img too), so
// a hostile document can make the stack as deep as it has tags. Closing tags pop back to
// the nearest entry of their name; to keep that from scanning the whole stack for every
// closing tag, the positions of each name are indexed, so every operation is constant
// time apart from the entries it removes (each entry is removed at most once).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/QrvHashTable.h"
#include "model/QrvVector.h"

constexpr int kMaxStackName = 15;  // bytes of an element name kept on the stack

class HtmlColourStack {
 public:
  HtmlColourStack();
  HtmlColourStack(const HtmlColourStack&) = delete;
  HtmlColourStack& operator=(const HtmlColourStack&) = delete;

  void Clear();
  int32_t Depth() const { return m_entries.Count(); }
  // Colours of the top entry; black on white for an empty stack.
  uint32_t TopForeground() const;
  uint32_t TopBackground() const;
  // Name of entry i (0 is the bottom), or "" outside the stack.
  const char* NameAt(int32_t i) const;

  // Pushes {name (cut to kMaxStackName bytes), fg, bg}. Names are compared as stored:
  // the renderer gives them in lower case.
  void Push(const char* name, uint32_t fg, uint32_t bg);
  void PopTop();
  // Index of the nearest (topmost) entry of the name, or -1.
  int32_t FindNearest(const char* name) const;
  // Removes entry index and every entry above it.
  void PopTo(int32_t index);
  // Removes the nearest entry of the name and all above; nothing when there is none.
  void PopBackTo(const char* name);
  // The paragraph rule: removes the top entry unless it is a block element.
  void PopParagraph();
  bool IsBlockElement(const char* name) const;

 private:
  ColorStack m_entries;         // owns the entries, bottom first
  // Positions of the entries of each name, ascending; the last one is the nearest. Every
  // name pushed since the last Clear keeps its list, empty or not.
  std::unordered_map<std::string, std::vector<int32_t>> m_positions;
};
