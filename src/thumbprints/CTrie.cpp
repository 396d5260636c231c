// CTrie: nodes, descent, adding, removing and finding words, walking and destruction.
// Every traversal keeps its stack on the heap (the search path or a local vector), so a
// trie as deep as its longest word, however long, never deepens the call stack.
#include "thumbprints/CTrie.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/AsciiClass.h"

namespace {


}  // namespace

// The cast is valid because kTrieHasValue is set only on nodes that NewNode allocated as
// TrieValueNode, and ReplaceNode reallocates a node whenever that flag would change.
void* TrieNode::Value() const {
  return HasValue() ? static_cast<const TrieValueNode*>(this)->value : nullptr;
}

// The returned address is the sentinel that every child and sibling pointer is compared against,
// so a single shared node ends every list in every trie.
TrieNode* TrieEndNode() {
  // Created on first use (the first Open), shared by all tries, never written.
  static TrieNode endNode{nullptr, nullptr, 0xFF, 0};
  return &endNode;
}

// The result is the difference of the two lowered bytes, so the sign gives the sibling order and 0
// means a match; validBits plays no part.
int CompareNoCase(uint8_t a, uint8_t b, int /*validBits*/) {
  return static_cast<int>(ascii::ToLower(a)) - static_cast<int>(ascii::ToLower(b));
}

// Bytes are compared as unsigned, so 'a' (0x61) against 'b' (0x62) gives -1, and bytes from 0x80
// up sort after all ASCII.
int CompareBytes(uint8_t a, uint8_t b, int /*validBits*/) {
  return static_cast<int>(a) - static_cast<int>(b);
}

// The new value and user argument are ignored, and a null old value frees nothing, as
// free(nullptr) does nothing.
void FreeValue(void* oldValue, void* /*newValue*/, void* /*userArg*/) { std::free(oldValue); }

// ---- State ----

void CTrie::RequireOpen() const {
  // A null root is the only mark of a closed trie; FreeAllNodes sets it back to null.
  if (m_root == nullptr) throw error_initialization();
}

// Only the cursor and the counters are cleared: the root, the nodes, the comparison, the release
// function and m_lastInserted stay as they were, so the counts read zero while words remain.
void CTrie::ResetState() {
  m_matched = 0;
  m_passed = nullptr;
  m_atHead = true;
  m_path.clear();
  m_nodeCount = 0;
  m_wordCount = 0;
  m_longestKey = 0;
  m_deepest = 0;
}

int32_t CTrie::WordCount() const {
  RequireOpen();
  return m_wordCount;
}

int32_t CTrie::NodeCount() const {
  RequireOpen();
  return m_nodeCount;
}

int32_t CTrie::LongestKeyLength() const {
  RequireOpen();
  return m_longestKey;
}

// With a longest key of 10 and a deepest node of 12, the hint is 12 + 4 = 16.
int32_t CTrie::BufferSizeHint() const {
  RequireOpen();
  return std::max(m_longestKey, m_deepest) + 4;
}

const TrieNode* CTrie::Root() const {
  RequireOpen();
  return m_root;
}

TrieCompareFunc CTrie::Compare() const {
  RequireOpen();
  return m_compare;
}

// ---- Nodes ----

TrieNode* CTrie::NewNode(uint8_t character, uint8_t flags, void* value) {
  // Whether a value is given decides the allocated type, and the kTrieHasValue bit is forced to
  // match it whatever the caller's flags say; both links start at the end node.
  TrieNode* end = TrieEndNode();
  if (value != nullptr) {
    auto* node = new TrieValueNode;
    node->child = end;
    node->sibling = end;
    node->character = character;
    node->flags = static_cast<uint8_t>(flags | kTrieHasValue);
    node->value = value;
    return node;
  }
  return new TrieNode{end, end, character, static_cast<uint8_t>(flags & ~kTrieHasValue)};
}

// Each node is deleted through its own type, so a TrieValueNode is freed as one; its value is
// released as (value, null, userArg) only when both the release function and the value are
// non-null.
void CTrie::DestroyNode(TrieNode* node, TrieReleaseFunc release, void* userArg) {
  if (node->HasValue()) {
    auto* valueNode = static_cast<TrieValueNode*>(node);
    if (release != nullptr && valueNode->value != nullptr) release(valueNode->value, nullptr, userArg);
    delete valueNode;
  } else {
    delete node;
  }
}

// prev is the sibling that links to node, or null when node heads parent's child list. The copy
// takes over both links, and m_lastInserted is redirected so that it does not point to freed
// memory. The old node is freed without releasing its value.
TrieNode* CTrie::ReplaceNode(TrieNode* node, TrieNode* parent, TrieNode* prev, void* value) {
  TrieNode* copy = NewNode(node->character, node->flags, value);
  copy->child = node->child;
  copy->sibling = node->sibling;
  if (prev != nullptr) {
    prev->sibling = copy;
  } else {
    parent->child = copy;
  }
  if (m_lastInserted == node) m_lastInserted = copy;
  // The old value has been handed to the release function by the caller (or moved).
  if (node->HasValue()) {
    delete static_cast<TrieValueNode*>(node);
  } else {
    delete node;
  }
  return copy;
}

// When node is not in parent's child list, nothing is changed.
void CTrie::Unlink(TrieNode* node, TrieNode* parent) {
  if (parent->child == node) {
    parent->child = node->sibling;
    return;
  }
  TrieNode* end = TrieEndNode();
  for (TrieNode* prev = parent->child; prev != end; prev = prev->sibling) {
    if (prev->sibling == node) {
      prev->sibling = node->sibling;
      return;
    }
  }
}

// Before a child is pushed, its parent's child pointer is set to the end node, so when the parent
// is back on top it looks childless and is freed. Example: root with children A and B gives [root]
// → [root,A] → free A, push B → [root,B] → free B → free root.
void CTrie::FreeAllNodes() {
  if (m_root == nullptr) return;
  TrieNode* end = TrieEndNode();
  // Post-order without recursion: a node leaves the stack once its children are gone, and
  // its next sibling takes its place.
  std::vector<TrieNode*> stack{m_root};
  while (!stack.empty()) {
    TrieNode* node = stack.back();
    if (node->child != end) {
      TrieNode* first = node->child;
      node->child = end;
      stack.push_back(first);
      continue;
    }
    stack.pop_back();
    TrieNode* next = node->sibling;
    DestroyNode(node, m_release, m_userArg);
    // The root's sibling is never followed, so only nodes reachable below the root are freed.
    if (node != m_root && next != end) stack.push_back(next);
  }
  m_root = nullptr;
  m_lastInserted = nullptr;
}

CTrie::~CTrie() { FreeAllNodes(); }

// ---- Lookup ----

bool CTrie::Descend(const uint8_t* key, int32_t length, TrieCompareFunc compare, bool prefix) {
  TrieNode* end = TrieEndNode();
  m_path.clear();
  m_path.push_back(m_root);
  m_matched = 0;
  m_passed = nullptr;
  m_atHead = true;
  TrieNode* node = m_root;
  for (int32_t i = 0; i < length; ++i) {
    TrieNode* prev = nullptr;
    TrieNode* child = node->child;
    // On an empty child list the loop does not run, and child == end fails the match whatever
    // order holds.
    int order = 1;
    for (; child != end; child = child->sibling) {
      order = compare(child->character, key[i], 0);
      if (order >= 0) break;
      prev = child;
    }
    m_passed = prev;
    m_atHead = prev == nullptr;
    if (child == end || order != 0) return false;
    m_path.push_back(child);
    ++m_matched;
    node = child;
    // In prefix mode the first word met along the key wins, so the shortest matching word is
    // returned.
    if (prefix && node->IsWord()) return true;
  }
  return node->IsWord();
}

// The kTrieNoValue marker tells a word that has no value apart from an absent word, which gives
// null.
void* CTrie::FindWord(const char* key, int32_t length, TrieCompareFunc compareOverride,
                      bool prefix) {
  RequireOpen();
  if (key == nullptr || length < 0) return nullptr;
  if (length == 0) length = static_cast<int32_t>(std::strlen(key));
  if (length == 0) return nullptr;
  TrieCompareFunc compare = compareOverride != nullptr ? compareOverride : m_compare;
  if (!Descend(reinterpret_cast<const uint8_t*>(key), length, compare, prefix)) return nullptr;
  void* value = m_path.back()->Value();
  return value != nullptr ? value : kTrieNoValue;
}

int CTrie::ClassifyKey(const char* key, int32_t length) {
  RequireOpen();
  if (key == nullptr || length < 0) return 0;
  if (length == 0) length = static_cast<int32_t>(std::strlen(key));
  if (length == 0) return 0;
  if (Descend(reinterpret_cast<const uint8_t*>(key), length, m_compare, false)) return 2;
  // With the words "cat" and "cats": "cat" gives 2; "ca" matches both bytes onto a non-word node
  // that has a child, giving 1; "cb" gives 0.
  if (m_matched == length && m_path.back()->child != TrieEndNode()) return 1;
  return 0;
}

// ---- Changes ----

bool CTrie::AddWord(const char* key, int32_t length, void* value, void* userArg,
                    TrieReleaseFunc releaseOverride) {
  // Descend first finds how much of the key is already present, and m_path, m_passed and m_atHead
  // then tell where to link or replace.
  RequireOpen();
  if (key == nullptr || length <= 0) return false;
  m_lastInserted = nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(key);
  const bool wasWord = Descend(bytes, length, m_compare, false);
  // The word count is raised once the key is known not to be a word yet, including when the key
  // ends on an existing path node.
  if (!wasWord) ++m_wordCount;

  TrieNode* last = nullptr;
  void* oldValue = nullptr;
  // Example: with "cat" present, adding "cow" matches 'c'; 'o' is linked after 'a', the last
  // sibling passed, and 'w' becomes the only child of 'o'. The node count rises by 2.
  if (m_matched < length) {
    // New chain: the first node goes after the last sibling passed over (or at the head of
    // the list), each further node is the only child of the one before.
    TrieNode* parent = m_path.back();
    for (int32_t i = m_matched; i < length; ++i) {
      TrieNode* node = NewNode(bytes[i], 0, i == length - 1 ? value : nullptr);
      if (i == m_matched) {
        if (m_passed != nullptr) {
          node->sibling = m_passed->sibling;
          m_passed->sibling = node;
        } else {
          node->sibling = parent->child;
          parent->child = node;
        }
      } else {
        parent->child = node;
      }
      m_path.push_back(node);
      ++m_nodeCount;
      parent = node;
    }
    last = parent;
  } else {
    last = m_path.back();
    oldValue = last->Value();
    if ((oldValue == nullptr) != (value == nullptr)) {
      TrieNode* parent = m_path[m_path.size() - 2];
      last = ReplaceNode(last, parent, m_atHead ? nullptr : m_passed, value);
      m_path.back() = last;
    } else if (last->HasValue()) {
      static_cast<TrieValueNode*>(last)->value = value;
    }
  }
  last->flags |= kTrieWordEnd;

  TrieReleaseFunc release = releaseOverride != nullptr ? releaseOverride : m_release;
  // For a new word the release sees (null, value, userArg); re-adding the same pointer releases
  // nothing.
  if (oldValue != value && release != nullptr) release(oldValue, value, userArg);
  m_longestKey = std::max(m_longestKey, length);
  m_deepest = std::max(m_deepest, length);
  m_lastInserted = last;
  // The return value is true only when the key was not already a word; an update of an existing
  // word returns false.
  return !wasWord;
}

bool CTrie::RemoveWord(const char* key, int32_t length, void* userArg,
                       TrieReleaseFunc releaseOverride) {
  RequireOpen();
  TrieNode* end = TrieEndNode();
  // An empty trie returns false at once, without a descent.
  if (key == nullptr || length <= 0 || m_root->child == end) return false;
  if (!Descend(reinterpret_cast<const uint8_t*>(key), length, m_compare, false)) return false;

  if (m_wordCount > 0) --m_wordCount;
  TrieReleaseFunc release = releaseOverride != nullptr ? releaseOverride : m_release;
  size_t depth = m_path.size() - 1;
  TrieNode* node = m_path[depth];
  // The value is released here, before any node is freed. A node that will be freed below gets a
  // null slot, so DestroyNode does not release the value a second time.
  if (node->HasValue()) {
    if (release != nullptr) release(node->Value(), nullptr, userArg);
    if (node->child != end) {
      // The node stays as a path to longer words: it loses its value slot.
      node = ReplaceNode(node, m_path[depth - 1], m_atHead ? nullptr : m_passed, nullptr);
      m_path[depth] = node;
    } else {
      static_cast<TrieValueNode*>(node)->value = nullptr;
    }
  }
  node->flags &= static_cast<uint8_t>(~kTrieWordEnd);
  // A node with children stays as a path to longer words and only loses its word mark.
  if (node->child != end) return true;

  // Free the node and every ancestor left without children, word or value; never the root.
  while (depth >= 1) {
    TrieNode* parent = m_path[depth - 1];
    Unlink(node, parent);
    // A freed node is cleared from m_lastInserted so that LastInserted never returns freed memory.
    if (m_lastInserted == node) m_lastInserted = nullptr;
    DestroyNode(node, release, userArg);
    --m_nodeCount;
    m_path.pop_back();
    --depth;
    if (depth == 0 || parent->child != end || parent->IsWord()) break;
    node = parent;
  }
  return true;
}

// ---- Walk ----

void CTrie::WalkNodes(TrieNodeVisitor visitor, void* userArg) const {
  // Each visited node's stack slot is replaced by its sibling before its child list is pushed, so
  // a node's whole subtree is visited before its next sibling. Example: root children a(b) and c
  // visit a at depth 1, b at depth 2, then c at depth 1.
  RequireOpen();
  TrieNode* end = TrieEndNode();
  // stack[i] is the next node to visit at depth i + 1.
  std::vector<const TrieNode*> stack{m_root->child};
  while (!stack.empty()) {
    const TrieNode* node = stack.back();
    if (node == end) {
      stack.pop_back();
      continue;
    }
    const auto depth = static_cast<int32_t>(stack.size());
    if (visitor != nullptr) visitor(*node, depth, userArg);
    stack.back() = node->sibling;
    if (node->child != end) stack.push_back(node->child);
  }
}
