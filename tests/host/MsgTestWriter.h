// Test helper: writes Compound Files (version 3, 512-byte sectors, small streams in the
// mini stream) and .msg files from property lists, so tests can build well-formed items
// and then damage them on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/MessagePropertyStore.h"

namespace msgtest {

// Only the root and nodes with storage set become storages. Every other node is written as a
// stream carrying data. The root is always written as type 5, whatever its flag says.
struct CfbNode {
  std::string name;
  bool storage = false;
  std::string data;
  std::vector<CfbNode> children;
};

// Writes over existing bytes through operator[], so the caller must have sized s to hold at..at+1.
// Only the low 16 bits of v are kept.
inline void PutLe16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

class CfbWriter {
 public:
  // These are the compound-file FAT markers for end of chain, free sector and FAT sector. kNone is
  // the "no sibling/child" value in directory links.
  static constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  std::string Write(const CfbNode& root) {
    entries_.clear();
    // Type 5 makes entries_[0] the root. Later code relies on that for the mini stream's start and
    // size.
    Flatten(root, 5);
    // Small streams go to the mini stream.
    std::string mini;
    std::vector<uint32_t> miniFat;
    for (auto& e : entries_) {
      // Non-empty streams under 4096 bytes go to the mini stream. That matches the cutoff written
      // at header offset 56. Empty streams get start kEnd later.
      if (e.type != 2 || e.data.size() >= 4096 || e.data.empty()) continue;
      e.start = static_cast<uint32_t>(mini.size() / 64);
      // For example, a 100-byte stream starting at mini sector 3 needs n = 2, so the mini FAT gets
      // 4 followed by kEnd.
      size_t n = (e.data.size() + 63) / 64;
      for (size_t i = 0; i < n; ++i) miniFat.push_back(i + 1 < n ? e.start + i + 1 : kEnd);
      mini += e.data;
      // Pads to a multiple of 64 so the next stream starts on a mini-sector boundary. For example,
      // 100 bytes grows to 128.
      mini.resize(mini.size() + (64 - mini.size() % 64) % 64, '\0');
      e.inMini = true;
    }
    // Sector plan: directory, mini FAT, mini stream, big streams; FAT sectors first.
    auto sectors = [](size_t bytes) { return (bytes + 511) / 512; };
    // A 512-byte sector holds four 128-byte directory entries.
    size_t dirSectors = sectors(entries_.size() * 128);
    size_t miniFatSectors = sectors(miniFat.size() * 4);
    size_t miniSectors = sectors(mini.size());
    size_t bigSectors = 0;
    for (auto& e : entries_)
      if (e.type == 2 && !e.inMini) bigSectors += sectors(e.data.size());
    size_t data = dirSectors + miniFatSectors + miniSectors + bigSectors;
    size_t fatSectors = 1;
    while (fatSectors * 128 < data + fatSectors) ++fatSectors;
    std::vector<uint32_t> fat(fatSectors * 128, kFree);
    uint32_t next = 0;
    for (size_t i = 0; i < fatSectors; ++i) fat[next++] = kFatSect;
    std::string body;
    // Allocates count consecutive sectors, chaining each to the next, and appends the zero-padded
    // bytes to body. The order of calls must therefore match body's byte order.
    auto place = [&](const std::string& bytes, size_t count) -> uint32_t {
      if (count == 0) return kEnd;
      uint32_t first = next;
      for (size_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : kEnd;
      std::string padded = bytes;
      padded.resize(count * 512, '\0');
      body += padded;
      return first;
    };
    uint32_t dirStart = next;
    // The directory bytes are not in body but are spliced in before it, so the directory must be
    // reserved before any place call.
    next += static_cast<uint32_t>(dirSectors);  // filled in once starts are known
    for (uint32_t i = 0; i < dirSectors; ++i) fat[dirStart + i] = i + 1 < dirSectors ? dirStart + i + 1 : kEnd;
    std::string miniFatBytes(miniFat.size() * 4, '\0');
    for (size_t i = 0; i < miniFat.size(); ++i) PutLe32(miniFatBytes, 4 * i, miniFat[i]);
    uint32_t miniFatStart = place(miniFatBytes, miniFatSectors);
    // The root entry's start and size describe the mini stream container itself.
    entries_[0].start = place(mini, miniSectors);
    entries_[0].size = mini.size();
    for (auto& e : entries_)
      if (e.type == 2 && !e.inMini) e.start = place(e.data, sectors(e.data.size()));
    for (auto& e : entries_)
      if (e.type == 2) e.size = e.data.size();
    for (auto& e : entries_)
      if (e.type == 2 && e.data.empty()) e.start = kEnd;
    std::string dir(dirSectors * 512, '\0');
    // Unused slots in the last directory sector keep an empty name and type 0, with all three
    // links set to none.
    for (size_t i = 0; i < dirSectors * 4; ++i) WriteEntry(dir, i);
    std::string header(512, '\0');
    const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    header.replace(0, 8, sig, 8);
    PutLe16(header, 24, 0x3E);
    PutLe16(header, 26, 3);
    PutLe16(header, 28, 0xFFFE);
    // Shift 9 means 512-byte sectors, and the mini shift of 6 means 64-byte mini sectors.
    PutLe16(header, 30, 9);
    PutLe16(header, 32, 6);
    PutLe32(header, 44, static_cast<uint32_t>(fatSectors));
    PutLe32(header, 48, dirStart);
    PutLe32(header, 56, 4096);
    PutLe32(header, 60, miniFatSectors ? miniFatStart : kEnd);
    PutLe32(header, 64, static_cast<uint32_t>(miniFatSectors));
    PutLe32(header, 68, kEnd);
    PutLe32(header, 72, 0);
    // The header's 109 DIFAT slots list FAT sectors 0..fatSectors-1. No DIFAT sectors are written,
    // so more than 109 FAT sectors cannot be described.
    for (size_t i = 0; i < 109; ++i) PutLe32(header, 76 + 4 * i, i < fatSectors ? i : kFree);
    std::string fatBytes(fatSectors * 512, '\0');
    for (size_t i = 0; i < fat.size(); ++i) PutLe32(fatBytes, 4 * i, fat[i]);
    // body holds the sectors after the directory; splice the directory in.
    return header + fatBytes + dir + body;
  }

 private:
  struct Entry {
    std::string name;
    uint8_t type = 0;
    std::string data;
    uint32_t left = kNone, right = kNone, child = kNone;
    uint32_t start = kEnd;
    uint64_t size = 0;
    bool inMini = false;
  };

  // Orders by length first, then by uppercased bytes, so "b" sorts before "aa" and "ab" equals
  // "AB".
  static bool Less(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
      int x = toupper(static_cast<unsigned char>(a[i])), y = toupper(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return false;
  }

  // Ids are assigned depth-first in preorder. Children are flattened before sorting, so ids follow
  // input order while the tree follows name order.
  uint32_t Flatten(const CfbNode& node, uint8_t type) {
    uint32_t id = static_cast<uint32_t>(entries_.size());
    entries_.push_back({});
    entries_[id].name = type == 5 ? "Root Entry" : node.name;
    entries_[id].type = type;
    entries_[id].data = node.data;
    std::vector<uint32_t> kids;
    for (const auto& child : node.children) kids.push_back(Flatten(child, child.storage ? 1 : 2));
    std::sort(kids.begin(), kids.end(),
              [&](uint32_t a, uint32_t b) { return Less(entries_[a].name, entries_[b].name); });
    entries_[id].child = Tree(kids, 0, kids.size());
    return id;
  }

  // Takes the middle of a sorted range as the subtree root and recurses on each half. For five
  // ids, index 2 is the root and 1 and 4 are its children. Every node is written black.
  uint32_t Tree(const std::vector<uint32_t>& ids, size_t lo, size_t hi) {
    if (lo >= hi) return kNone;
    size_t mid = (lo + hi) / 2;
    entries_[ids[mid]].left = Tree(ids, lo, mid);
    entries_[ids[mid]].right = Tree(ids, mid + 1, hi);
    return ids[mid];
  }

  void WriteEntry(std::string& dir, size_t i) {
    size_t at = i * 128;
    if (i >= entries_.size()) {
      PutLe32(dir, at + 68, kNone);
      PutLe32(dir, at + 72, kNone);
      PutLe32(dir, at + 76, kNone);
      return;
    }
    const Entry& e = entries_[i];
    // Each byte is widened to one UTF-16 unit and names are cut at 31 units. Byte 64 gets the
    // length in bytes including the terminator, so "Root Entry" gives 22.
    for (size_t k = 0; k < e.name.size() && k < 31; ++k) PutLe16(dir, at + 2 * k, static_cast<uint8_t>(e.name[k]));
    PutLe16(dir, at + 64, static_cast<uint32_t>(2 * (std::min<size_t>(e.name.size(), 31) + 1)));
    dir[at + 66] = static_cast<char>(e.type);
    dir[at + 67] = 1;  // black
    PutLe32(dir, at + 68, e.left);
    PutLe32(dir, at + 72, e.right);
    PutLe32(dir, at + 76, e.child);
    PutLe32(dir, at + 116, e.start);
    // Only the low 32 bits of the size are written.
    PutLe32(dir, at + 120, static_cast<uint32_t>(e.size));
  }

  std::vector<Entry> entries_;
};

inline std::string Hex8(uint32_t v) {
  char buf[9];
  // Gives eight uppercase hex digits with leading zeros, so 0 gives "00000000".
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// The storage of one message, attachment or recipient: the properties stream and one value
// stream per string or binary property.
inline void AddProperties(CfbNode* node, const std::vector<SPropValue>& props, size_t headerSize,
                          uint32_t recipients = 0, uint32_t attachments = 0) {
  std::string stream(headerSize, '\0');
  // The 32-byte header is used for the top-level message only. It carries the recipient and
  // attachment counts at 8 and 12, and again at 16 and 20. Attachments and recipients use the
  // 8-byte header with no counts.
  if (headerSize == 32) {
    PutLe32(stream, 8, recipients);
    PutLe32(stream, 12, attachments);
    PutLe32(stream, 16, recipients);
    PutLe32(stream, 20, attachments);
  }
  for (const SPropValue& p : props) {
    std::string record(16, '\0');
    PutLe32(record, 0, p.ulPropTag);
    PutLe32(record, 4, 6);  // readable, writable
    uint32_t type = PROP_TYPE(p.ulPropTag);
    std::string value;
    if (type == PT_STRING8) {
      // The size recorded at offset 8 includes the terminator: one NUL for 8-bit strings, two for
      // Unicode, none for binary.
      value = p.bytes + std::string(1, '\0');
    } else if (type == PT_UNICODE) {
      // UTF-16LE: low byte first, then high byte.
      for (char16_t u : p.wide) value += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
      value += std::string(2, '\0');
    } else if (type == PT_BINARY) {
      value = p.bytes;
    }
    if (type == PT_STRING8 || type == PT_UNICODE || type == PT_BINARY) {
      PutLe32(record, 8, static_cast<uint32_t>(value.size()));
      node->children.push_back({"__substg1.0_" + Hex8(p.ulPropTag), false, value, {}});
    } else {
      // Every other type puts p.l in the 4-byte value slot. Nothing else is written for it.
      PutLe32(record, 8, static_cast<uint32_t>(p.l));
    }
    stream += record;
  }
  // Appending the properties stream last does not affect the file, because Flatten sorts siblings
  // by name.
  node->children.push_back({"__properties_version1.0", false, stream, {}});
}

// A .msg file with these message properties, attachments and recipients.
inline std::string BuildMsg(const std::vector<SPropValue>& message,
                            const std::vector<std::vector<SPropValue>>& attachments = {},
                            const std::vector<std::vector<SPropValue>>& recipients = {}) {
  CfbNode root;
  root.storage = true;
  AddProperties(&root, message, 32, static_cast<uint32_t>(recipients.size()),
                static_cast<uint32_t>(attachments.size()));
  for (size_t i = 0; i < attachments.size(); ++i) {
    // Attachment storages are numbered with Hex8 of their position, so attachment 0 has suffix
    // 00000000.
    CfbNode a{"__attach_version1.0_#" + Hex8(static_cast<uint32_t>(i)), true, "", {}};
    AddProperties(&a, attachments[i], 8);
    root.children.push_back(a);
  }
  for (size_t i = 0; i < recipients.size(); ++i) {
    CfbNode r{"__recip_version1.0_#" + Hex8(static_cast<uint32_t>(i)), true, "", {}};
    AddProperties(&r, recipients[i], 8);
    root.children.push_back(r);
  }
  return CfbWriter().Write(root);
}

}  // namespace msgtest
