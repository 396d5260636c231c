// The renderer's stack of open elements with the colours each one set, and the names of
// the block elements that a paragraph does not close.
//
// Every tag that is not a closing tag is pushed (void elements such as br or img too), so
// a hostile document can make the stack as deep as it has tags. Closing tags pop back to
// the nearest entry of their name; to keep that from scanning the whole stack for every
// closing tag, each entry links to the entry of its name below it and a name index holds
// the nearest entry of each name (entries refer to their name's record by its place), so every operation is constant time apart from the
// entries it removes (each entry is removed at most once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "thumbprints/HtmlColours.h"

constexpr int kMaxStackName = 15;  // bytes of an element name kept on the stack

class HtmlColourStack {
 public:
  HtmlColourStack();
  HtmlColourStack(const HtmlColourStack&) = delete;
  HtmlColourStack& operator=(const HtmlColourStack&) = delete;

  void Clear();
  int32_t Depth() const { return static_cast<int32_t>(m_entries.size()); }
  // Colours of the top entry; black on white for an empty stack.
  uint32_t TopForeground() const { return m_entries.empty() ? kDefaultForeground : m_entries.back().fg; }
  uint32_t TopBackground() const { return m_entries.empty() ? kDefaultBackground : m_entries.back().bg; }
  // Name of entry i (0 is the bottom), or "" outside the stack.
  const char* NameAt(int32_t i) const;

  // A name zero-padded to its full size: names compare and hash as two 64-bit words. A
  // caller that builds names byte by byte builds their keys directly, with no copy.
  struct Key {
    char name[kMaxStackName + 1];
  };

  // Pushes {name (cut to kMaxStackName bytes), fg, bg}. Names hold no zero byte and are
  // compared as stored: the renderer gives them in lower case.
  void Push(std::string_view name, uint32_t fg, uint32_t bg);
  void Push(const Key& key, uint32_t fg, uint32_t bg);
  void PopTop();
  // Index of the nearest (topmost) entry of the name, or -1.
  int32_t FindNearest(std::string_view name) const;
  // Removes entry index and every entry above it.
  void PopTo(int32_t index);
  // Removes the nearest entry of the name and all above; nothing when there is none.
  void PopBackTo(std::string_view name);
  void PopBackTo(const Key& key);
  // The paragraph rule: removes the top entry unless it is a block element.
  void PopParagraph();
  bool IsBlockElement(const char* name) const;

 private:
  struct Entry {
    Key key;
    uint32_t fg;
    uint32_t bg;
    int32_t below;  // the next entry of the same name further down, or -1
    int32_t name;   // the name's place in m_names
  };
  // What the stack knows of a name pushed since the last Clear (a name keeps it when its
  // last entry goes). Entries refer to it by its place, so a pop needs no hash look-up.
  struct Name {
    int32_t nearest;  // topmost entry of the name, or -1
    bool block;
  };
  // The index from a name to its place in m_names: open addressing in a table of a
  // power-of-two size.
  struct Slot {
    Key key;
    int32_t name;
    bool used;
  };
  // The key of the name cut to kMaxStackName bytes; false when the name is longer.
  static bool MakeKey(std::string_view name, Key* key);
  int32_t FindNearest(const Key& key) const;
  // The slot of the key, or the free slot where it goes.
  size_t Probe(const Key& key) const;
  // The place of the key's name in m_names, made when it has none; -1 when the index
  // cannot grow.
  int32_t NameFor(const Key& key);
  bool GrowIndex();

  std::vector<Entry> m_entries;  // bottom first
  std::vector<Slot> m_slots;
  std::vector<Name> m_names;
};
