// TrieCursor: enumerates the nodes of a trie in preorder and its words in the order of the
// trie's comparison (a word before the longer words it is a prefix of).
//
// The cursor reads the trie it was made for; the trie must stay open and unchanged while
// the cursor is used (a change may leave the cursor on a freed node). Constructing a cursor
// on a closed trie raises error_initialization.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTrie;
struct TrieNode;

class TrieCursor {
 public:
  // Case modes of NextWord: the bytes as stored, ASCII lower case, ASCII upper case.
  static constexpr int kCaseAsStored = 0;
  static constexpr int kCaseLower = 1;
  static constexpr int kCaseUpper = 2;

  TrieCursor(const CTrie& trie, int caseMode);

  // Back to the root: the next NextNode gives the first node again.
  void Reset();
  // The next node in preorder; the root once the walk is over (and on every call after).
  const TrieNode* NextNode();
  // Writes the next word's bytes, mapped by the case mode, and a NUL into buffer (at most
  // bufferSize - 1 bytes; a buffer of BufferSizeHint() bytes always holds a whole word),
  // sets length to the bytes written and returns the word's value or kTrieNoValue. When no
  // word is left (or buffer is null or bufferSize < 1): null and length 0.
  void* NextWord(char* buffer, int32_t bufferSize, int32_t& length);
  // The same into a string; null (and an empty word) when no word is left.
  void* NextWord(std::string& word);

 private:
  // The next word node, or null when the walk is over.
  const TrieNode* NextWordNode();
  char MapCase(uint8_t c) const;

  const TrieNode* m_root;
  int m_caseMode;
  std::vector<const TrieNode*> m_path;  // the root, then the nodes down to the current one
  bool m_over = false;
};
