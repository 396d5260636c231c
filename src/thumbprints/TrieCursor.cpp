// TrieCursor: a preorder walk kept as the path from the root, so it needs no recursion and
// a word's bytes are the characters along the path.
#include "thumbprints/TrieCursor.h"

#include <algorithm>

#include "thumbprints/CTrie.h"

TrieCursor::TrieCursor(const CTrie& trie, int caseMode)
    : m_root(trie.Root()), m_caseMode(caseMode) {
  Reset();
}

void TrieCursor::Reset() {
  m_path.clear();
  m_path.push_back(m_root);
  m_over = false;
}

const TrieNode* TrieCursor::NextNode() {
  if (m_over) return m_root;
  const TrieNode* end = TrieEndNode();
  const TrieNode* current = m_path.back();
  // A node with a child always descends first, so a word is met before the longer words below it;
  // for root→a→b with a's sibling c, the order is a, b, c.
  if (current->child != end) {
    m_path.push_back(current->child);
    return m_path.back();
  }
  // No children: the next sibling here or of the nearest ancestor that has one.
  while (m_path.size() > 1) {
    const TrieNode* node = m_path.back();
    if (node->sibling != end) {
      m_path.back() = node->sibling;
      return m_path.back();
    }
    m_path.pop_back();
  }
  // With m_over set, later calls return the root at once instead of walking again.
  m_over = true;
  return m_root;
}

const TrieNode* TrieCursor::NextWordNode() {
  for (;;) {
    const TrieNode* node = NextNode();
    // NextNode returns the root only as its end signal, so no real node is mistaken for it.
    if (node == m_root) return nullptr;
    if (node->IsWord()) return node;
  }
}

char TrieCursor::MapCase(uint8_t c) const {
  if (m_caseMode == kCaseLower && c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (m_caseMode == kCaseUpper && c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return static_cast<char>(c);
}

void* TrieCursor::NextWord(char* buffer, int32_t bufferSize, int32_t& length) {
  length = 0;
  if (buffer == nullptr || bufferSize < 1) return nullptr;
  buffer[0] = '\0';
  const TrieNode* node = NextWordNode();
  if (node == nullptr) return nullptr;
  // The root carries no character, so the path below it spells the word, one byte per node.
  const size_t wordLength = m_path.size() - 1;
  // The word is cut to bufferSize - 1 bytes so the NUL always fits.
  const size_t written = std::min(wordLength, static_cast<size_t>(bufferSize - 1));
  for (size_t i = 0; i < written; ++i) buffer[i] = MapCase(m_path[i + 1]->character);
  buffer[written] = '\0';
  length = static_cast<int32_t>(written);
  void* value = node->Value();
  // kTrieNoValue marks a word without a value, so null can still mean no word is left.
  return value != nullptr ? value : kTrieNoValue;
}

void* TrieCursor::NextWord(std::string& word) {
  word.clear();
  const TrieNode* node = NextWordNode();
  if (node == nullptr) return nullptr;
  word.reserve(m_path.size() - 1);
  for (size_t i = 1; i < m_path.size(); ++i) word.push_back(MapCase(m_path[i]->character));
  void* value = node->Value();
  return value != nullptr ? value : kTrieNoValue;
}
