// CTrie: a character trie holding a set of byte-string words, each optionally carrying an
// opaque value, with either case-insensitive (CompareNoCase) or exact (CompareBytes) byte
// comparison. Sibling lists are kept sorted by the comparison, so a lookup stops at the
// first larger character.
//
// Contract:
//  - A trie is constructed closed and opened once (Open or OpenFile). Every operation other
//    than Open, OpenFile, IsOpen, ResetState and destruction raises error_initialization on
//    a closed trie; opening an open trie raises it too. A failed Open (bad image, no
//    comparison) leaves the trie closed and holding nothing.
//  - Values belong to the trie. Whenever a word's value is replaced or removed, and for each
//    value when the trie is destroyed, a release function is called as
//    release(old value, new value, user argument); an operation may pass its own release
//    function instead of the trie's. A null release function releases nothing.
//  - Lookups return null for an absent word, kTrieNoValue for a word without a value, and
//    otherwise the value. A stored value is never null.
//  - AddWord with a null key or a length <= 0 returns false and does not take the value.
//  - Nothing here recurses on the shape of the trie: loading, saving, walking and
//    destruction keep their own stacks on the heap, so a trie of any depth is safe.
//  - A trie belongs to one thread at a time; it has no locks.
//
// The image format (Save/Open) and the word-list loader are in TrieImage.cpp and
// TrieWordList.cpp; TrieCursor.h enumerates the words; CTrieParam.h is an option table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iosfwd>
#include <vector>

// ---- Exceptions: the trie is the one component that throws. They carry no data. ----
class error_initialization : public std::exception {
 public:
  const char* what() const noexcept override { return "trie: not open, or opened twice"; }
};
class error_no_compare_func : public std::exception {
 public:
  const char* what() const noexcept override { return "trie: no comparison function"; }
};
class error_read : public std::exception {
 public:
  const char* what() const noexcept override { return "trie: image ends early or is corrupt"; }
};
class error_serialization : public std::exception {
 public:
  const char* what() const noexcept override { return "trie: value without reader, or key too long"; }
};
class error_write : public std::exception {
 public:
  const char* what() const noexcept override { return "trie: write failed"; }
};
class error_alloc_failed : public std::exception {
 public:
  const char* what() const noexcept override { return "trie: value copy could not be allocated"; }
};

// ---- Nodes ----
constexpr uint8_t kTrieWordEnd = 0x80;    // a word ends at this node
constexpr uint8_t kTrieHasValue = 0x40;   // the node has a value slot (TrieValueNode)
constexpr uint8_t kTrieReservedBits = 0x30;  // always 0: keeps FLAGS apart from 0x20 and 0x10
constexpr uint8_t kTrieValidBits = 0x07;  // valid bits of a partial last byte; 0 = all eight

// The marker FindWord and the cursor return for a word that carries no value.
inline void* const kTrieNoValue = reinterpret_cast<void*>(1);

// A node without a value. Nodes with kTrieHasValue are TrieValueNode; a node is reallocated
// when it gains or loses a value, so the flag always tells the allocated type.
struct TrieNode {
  TrieNode* child;    // first node of the child list, or the end node
  TrieNode* sibling;  // next node of the same list, or the end node
  uint8_t character;
  uint8_t flags;

  bool IsWord() const { return (flags & kTrieWordEnd) != 0; }
  bool HasValue() const { return (flags & kTrieHasValue) != 0; }
  void* Value() const;  // the value, or null when the node has no value slot
};

struct TrieValueNode : TrieNode {
  void* value;
};

// The one end node shared by all tries (null child and sibling, character 0xFF, flags 0).
// It stands for an empty child list and for the end of a sibling list.
TrieNode* TrieEndNode();

// ---- Function types ----
// compare(node character, key byte, valid bits): negative, zero or positive.
using TrieCompareFunc = int (*)(uint8_t nodeChar, uint8_t keyByte, int validBits);
using TrieReleaseFunc = void (*)(void* oldValue, void* newValue, void* userArg);
// Value readers return the new value (null: the node gets no value).
using TrieFileValueReader = void* (*)(FILE* source, void* userArg);
using TrieStreamValueReader = void* (*)(std::istream& source, void* userArg);
// Value writers return false when they could not write (Save then raises error_write).
using TrieValueWriter = bool (*)(void* value, FILE* file, void* userArg);
// WalkNodes visitor; depth 1 is a child of the root.
using TrieNodeVisitor = void (*)(const TrieNode& node, int32_t depth, void* userArg);

// tolower(a) - tolower(b) on unsigned bytes (ASCII folding); validBits is ignored.
int CompareNoCase(uint8_t a, uint8_t b, int validBits);
// (unsigned a) - (unsigned b); validBits is ignored.
int CompareBytes(uint8_t a, uint8_t b, int validBits);
// Frees the old value (free(3)); accepts null. Used for heap-copied text values.
void FreeValue(void* oldValue, void* newValue, void* userArg);

class CTrie {
 public:
  CTrie() = default;
  CTrie(const CTrie&) = delete;
  CTrie& operator=(const CTrie&) = delete;

  // Virtual operations, in slot order.
  // Clears the search cursor, the node and word counts and the longest key length.
  virtual void ResetState();
  // Open with a file source (an image file opened for binary reading, or null).
  virtual void OpenFile(TrieCompareFunc compare, FILE* file, TrieReleaseFunc release,
                        void* userArg, TrieFileValueReader valueReader);
  // Releases every value and frees every node, children before their parent, the root last.
  virtual ~CTrie();
  virtual bool IsOpen() const { return m_root != nullptr; }
  // True when the word is new. A word that exists gets the new value (null removes the
  // value); the release function (override, else the trie's) sees (old, new, userArg)
  // whenever they differ. Keys are compared with the trie's comparison.
  virtual bool AddWord(const char* key, int32_t length, void* value, void* userArg = nullptr,
                       TrieReleaseFunc releaseOverride = nullptr);
  // True when a word was removed; its value is released with (value, null, userArg). Nodes
  // left without children and not part of another word are freed.
  virtual bool RemoveWord(const char* key, int32_t length, void* userArg = nullptr,
                          TrieReleaseFunc releaseOverride = nullptr);
  // length 0: key is NUL-terminated (an empty key gives null). compareOverride, when given,
  // replaces the trie's comparison for this call. prefix: finds the shortest word that is a
  // prefix of the key. Returns null, kTrieNoValue or the value.
  virtual void* FindWord(const char* key, int32_t length, TrieCompareFunc compareOverride = nullptr,
                         bool prefix = false);
  // Visits every node in preorder; it changes nothing. A null visitor only walks.
  virtual void WalkNodes(TrieNodeVisitor visitor = nullptr, void* userArg = nullptr) const;
  // Writes the image to file. With a null writer no values are written (FLAGS lose 0x40).
  // Raises error_serialization when the longest key length exceeds 65,535 and error_write
  // when a byte (or a value) cannot be written.
  virtual void Save(FILE* file, TrieValueWriter writer = nullptr, void* userArg = nullptr) const;
  // Reads a word list (see TrieWordList.cpp). separators and commentChars are sets of bytes
  // (null or "" for none). Values are NUL-terminated heap copies released with FreeValue.
  virtual void LoadWordList(FILE* file, const char* separators, const char* commentChars,
                            bool allowDuplicates);
  // Opens the trie, loading an image from the file source, else from the stream source,
  // else empty. Raises error_initialization (already open), error_no_compare_func,
  // error_read (image ends early) and error_serialization (a value without a reader).
  virtual void Open(TrieCompareFunc compare, FILE* file, std::istream* stream,
                    TrieReleaseFunc release, TrieFileValueReader fileReader,
                    TrieStreamValueReader streamReader, void* userArg);

  // Further operations (all raise error_initialization on a closed trie).
  int32_t WordCount() const;
  int32_t NodeCount() const;  // without the root
  int32_t LongestKeyLength() const;  // the image header's figure
  // Longest key length + 4: a buffer of this size holds any word and its NUL. It also
  // covers the real depth of a loaded image whose header understates it.
  int32_t BufferSizeHint() const;
  // 2: the key is a word; 1: the key is the path of longer words only; 0 otherwise.
  // length 0: the key is NUL-terminated (an empty key gives 0).
  int ClassifyKey(const char* key, int32_t length);
  // Opens path in text mode and loads it with comment characters "#", no duplicates.
  // A file that cannot be opened loads nothing, without error.
  void LoadWordListFile(const char* path, const char* separators);

  const TrieNode* Root() const;
  TrieCompareFunc Compare() const;
  const TrieNode* LastInserted() const { return m_lastInserted; }

 protected:
  void RequireOpen() const;

 private:
  struct ImageLevel;
  // Descends with the key bytes; the path holds the root and every matched node.
  bool Descend(const uint8_t* key, int32_t length, TrieCompareFunc compare, bool prefix);
  TrieNode* NewNode(uint8_t character, uint8_t flags, void* value);
  // Frees one node, releasing its value (if any) with release(value, null, userArg).
  void DestroyNode(TrieNode* node, TrieReleaseFunc release, void* userArg);
  // Replaces node (linked from parent or from prev) by a copy with or without a value slot.
  TrieNode* ReplaceNode(TrieNode* node, TrieNode* parent, TrieNode* prev, void* value);
  void Unlink(TrieNode* node, TrieNode* parent);
  void FreeAllNodes();
  template <class Source> void LoadImage(Source& source);
  template <class Source> void LoadList(Source& source, int firstFlags);
  template <class Source> TrieNode* LoadNode(Source& source, int flags, int character);

  TrieReleaseFunc m_release = nullptr;
  TrieNode* m_root = nullptr;
  TrieCompareFunc m_compare = nullptr;
  // Search cursor: key bytes matched, the last sibling passed over at the last level
  // reached, and whether the match ended at the head of that level's list.
  int32_t m_matched = 0;
  TrieNode* m_passed = nullptr;
  bool m_atHead = true;
  std::vector<TrieNode*> m_path;
  int32_t m_nodeCount = 0;
  int32_t m_wordCount = 0;
  int32_t m_longestKey = 0;
  TrieNode* m_lastInserted = nullptr;
  void* m_userArg = nullptr;  // given to Open; used when the trie releases its values
  int32_t m_deepest = 0;      // deepest node loaded or added, for BufferSizeHint
};
