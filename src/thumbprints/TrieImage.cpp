// The trie image: Open (from a file or a stream) and Save.
//
// Image: 0x05, the longest key length (two bytes, high first), the root's child list, 0x10.
// A node is FLAGS, CHARACTER, the value (when FLAGS has 0x40; the value reader's bytes),
// then a space (no children) or its child list. A list is its nodes in order ended by a
// space; the final 0x10 ends every list still open.
//
// Images are untrusted input. The loader keeps the open lists on a heap stack instead of
// recursing, so an image nested millions of levels deep costs memory, not the call stack;
// every read checks for the end of the data and raises error_read there. A header whose
// longest key length understates the real depth is tolerated: BufferSizeHint follows the
// deepest node loaded, so buffers sized from it always hold a word.
#include <algorithm>
#include <istream>
#include <streambuf>

#include "thumbprints/CTrie.h"

namespace {

constexpr int kImageMagic = 0x05;    // first byte of an image
constexpr int kImageEnd = 0x10;      // ends the image and every list still open
constexpr int kListEnd = 0x20;       // a space: no children / end of a list
constexpr int32_t kMaxHeaderLength = 65535;  // the header holds the length in two bytes
constexpr int32_t kInitialLongestKey = 8;    // an open trie's longest key length

// Byte sources for the loader. Get returns 0..255 or EOF.
struct FileSource {
  FILE* file;
  TrieFileValueReader reader;
  void* userArg;

  int Get() { return std::getc(file); }
  void Unget(int c) { std::ungetc(c, file); }
  bool HasReader() const { return reader != nullptr; }
  void* ReadValue() { return reader(file, userArg); }
};

struct StreamSource {
  std::istream& stream;
  std::streambuf* buffer;
  TrieStreamValueReader reader;
  void* userArg;

  int Get() {
    if (buffer == nullptr) return EOF;
    const auto c = buffer->sbumpc();  // an unsigned byte, or eof()
    return c == std::char_traits<char>::eof() ? EOF : static_cast<int>(c);
  }
  void Unget(int c) {
    if (buffer != nullptr) buffer->sputbackc(static_cast<char>(c));
  }
  bool HasReader() const { return reader != nullptr; }
  void* ReadValue() { return reader(stream, userArg); }
};

template <class Source>
int Need(Source& source) {
  const int c = source.Get();
  if (c == EOF) throw error_read();
  return c & 0xFF;
}

}  // namespace

// One open list while loading: the node whose children it holds and its last node so far.
struct CTrie::ImageLevel {
  TrieNode* parent;
  TrieNode* tail;
};

void CTrie::OpenFile(TrieCompareFunc compare, FILE* file, TrieReleaseFunc release, void* userArg,
                     TrieFileValueReader valueReader) {
  Open(compare, file, nullptr, release, valueReader, nullptr, userArg);
}

void CTrie::Open(TrieCompareFunc compare, FILE* file, std::istream* stream,
                 TrieReleaseFunc release, TrieFileValueReader fileReader,
                 TrieStreamValueReader streamReader, void* userArg) {
  if (m_root != nullptr) throw error_initialization();
  TrieEndNode();
  ResetState();
  if (compare == nullptr) throw error_no_compare_func();
  m_compare = compare;
  m_release = release;
  m_userArg = userArg;
  TrieNode* end = TrieEndNode();
  m_root = new TrieNode{end, end, 0xFF, 0};
  m_longestKey = kInitialLongestKey;
  try {
    if (file != nullptr) {
      FileSource source{file, fileReader, userArg};
      LoadImage(source);
    } else if (stream != nullptr) {
      StreamSource source{*stream, stream->rdbuf(), streamReader, userArg};
      LoadImage(source);
    }
  } catch (...) {
    // Nothing half-loaded stays behind: the trie is closed again, and can be opened again
    // with another image. Left open it would hold a part of the words and refuse any
    // further Open, which is of no use to anyone.
    FreeAllNodes();
    ResetState();
    m_compare = nullptr;
    m_release = nullptr;
    m_userArg = nullptr;
    throw;
  }
}

template <class Source>
void CTrie::LoadImage(Source& source) {
  if (source.Get() != kImageMagic) return;  // not an image: open and empty
  const int high = Need(source);
  const int low = Need(source);
  m_longestKey = (high << 8) | low;
  const int first = Need(source);
  if (first != kImageEnd) LoadList(source, first);
}

template <class Source>
TrieNode* CTrie::LoadNode(Source& source, int flags, int character) {
  auto nodeFlags = static_cast<uint8_t>(flags & ~kTrieReservedBits);
  void* value = nullptr;
  if ((nodeFlags & kTrieHasValue) != 0) {
    if (!source.HasReader()) throw error_serialization();
    value = source.ReadValue();
  }
  // A reader that gives null leaves the node without a value slot.
  return NewNode(static_cast<uint8_t>(character), nodeFlags, value);
}

template <class Source>
void CTrie::LoadList(Source& source, int firstFlags) {
  std::vector<ImageLevel> open{{m_root, nullptr}};
  int flags = firstFlags;
  for (;;) {
    const int character = Need(source);
    TrieNode* node = LoadNode(source, flags, character);
    ImageLevel& level = open.back();
    // Linked at once, so an error further on frees it with the rest.
    if (level.tail != nullptr) {
      level.tail->sibling = node;
    } else {
      level.parent->child = node;
    }
    level.tail = node;
    ++m_nodeCount;
    if (node->IsWord()) ++m_wordCount;
    m_deepest = std::max(m_deepest, static_cast<int32_t>(open.size()));

    int next = Need(source);
    if (next == kImageEnd) {
      source.Unget(next);
    } else if (next != kListEnd) {
      open.push_back({node, nullptr});  // next is the FLAGS of the first child
      flags = next;
      continue;
    }
    // The node is complete: a sibling follows, or this list (and maybe its parents') ends.
    for (;;) {
      next = Need(source);
      if ((next & (kImageEnd | kListEnd)) == 0) break;
      if ((next & kImageEnd) != 0) source.Unget(next);  // ends every open list
      open.pop_back();
      if (open.empty()) return;
    }
    flags = next;
  }
}

// ---- Save ----

namespace {

struct SaveState {
  FILE* file;
  TrieValueWriter writer;
  void* userArg;
  int32_t previousDepth;
};

void Put(FILE* file, int byte) {
  if (std::fputc(byte, file) == EOF) throw error_write();
}

void SaveNode(const TrieNode& node, int32_t depth, void* arg) {
  auto* state = static_cast<SaveState*>(arg);
  // Each space closes one list: the lists below the node written before this one.
  if (depth != state->previousDepth + 1) {
    for (int32_t spaces = state->previousDepth - depth + 1; spaces > 0; --spaces) {
      Put(state->file, kListEnd);
    }
  }
  auto flags = static_cast<uint8_t>(node.flags & ~kTrieReservedBits);
  if (state->writer == nullptr) flags &= static_cast<uint8_t>(~kTrieHasValue);
  Put(state->file, flags);
  Put(state->file, node.character);
  if (state->writer != nullptr && node.HasValue()) {
    if (!state->writer(node.Value(), state->file, state->userArg)) throw error_write();
  }
  state->previousDepth = depth;
}

}  // namespace

void CTrie::Save(FILE* file, TrieValueWriter writer, void* userArg) const {
  RequireOpen();
  if (m_longestKey > kMaxHeaderLength) throw error_serialization();
  if (file == nullptr) throw error_write();
  Put(file, kImageMagic);
  Put(file, (m_longestKey >> 8) & 0xFF);
  Put(file, m_longestKey & 0xFF);
  SaveState state{file, writer, userArg, 0};
  WalkNodes(SaveNode, &state);
  Put(file, kImageEnd);
  if (std::fflush(file) != 0) throw error_write();
}
