// The numeric matcher: a trie of patterns over byte classes that turns telephone numbers and
// similar identifiers, in their many layouts, into canonical texts such as
// PHONE_FULL_415_555_1234.
//
// Pattern language (as loaded with the engine's flag word 0x827D): a digit or '+' matches
// itself; '#' any digit (or '#'); ' ' or '-' any separator (blank, tab, CR, LF, '-', '_');
// '(' any opening and ')' any closing bracket; '.' any of * , . : ; ; '/' any of / \ |;
// a letter that letter in either case. Other bytes end the pattern.
// Output language (upper-cased when stored): '#' copies the next input digit, '@' the next
// letter, '!' the next letter or digit, '?' skips one input byte, anything else is literal;
// punctuation and blanks of the input are passed over.
//
// The matcher is built once (LoadNumericMatcher), owned by the engine and then only read:
// concurrent scans may share it. Limits: patterns < 64 bytes, outputs <= 79 bytes, eight
// outputs a node; a match tries at most 63 steps over a window of at most 64 bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "model/QrvString.h"

constexpr uint32_t kNumericMatchFlags = 0x827D;   // the classes and exact bytes the engine uses
constexpr int kMaxNumericPattern = 63;            // longer patterns are ignored
constexpr int kMaxNumericOutput = 79;             // output templates are cut here
constexpr int kMaxNumericOutputsPerNode = 8;      // a ninth output of a node is dropped
constexpr int kNumericWindow = 64;                // bytes a match may look at
constexpr int kMaxNumericSteps = 63;              // trie steps per match attempt
constexpr int kNumericResultSize = 256;           // an expanded output, terminator included

struct NumericTrieNode {
  std::unique_ptr<std::unique_ptr<NumericTrieNode>[]> children;  // slotCount + 1, slot 0 unused
  int outputCount = 0;
  char outputs[kMaxNumericOutputsPerNode][kMaxNumericOutput + 1] = {};
};

class NumericMatcher {
 public:
  // Builds the tables for the flag word (bits: 0x1 class '#', 0x4 brackets, 0x8 class '.',
  // 0x10 separators, 0x20 slashes, 0x40 one class per letter, 0x200 exact digits,
  // 0x400 exact letters, 0x800 exact brackets, 0x1000 exact punctuation, 0x2000 exact
  // slashes, 0x4000 exact separators, 0x8000 exact '+', 0x10000 exact '~'); other bits are
  // not supported and ignored.
  explicit NumericMatcher(uint32_t flags = kNumericMatchFlags);
  NumericMatcher(const NumericMatcher&) = delete;
  NumericMatcher& operator=(const NumericMatcher&) = delete;

  // Adds pattern -> output. A pattern of 64 bytes or more is ignored; the walk stops at the
  // first byte without a class or exact slot. The output (cut to 79 bytes, upper-cased) is
  // dropped when the node already holds it or already holds eight. False when nothing was
  // added (or memory ran out; "malloc error line %d\n" is then printed).
  bool AddPattern(const char* pattern, const char* output);

  // Tries a match at the start of window[0, windowLength) (at most kNumericWindow bytes are
  // looked at). Returns the length of the longest accepted match (0 for none) and expands
  // that match's outputs into results (kMaxNumericOutputsPerNode texts of
  // kNumericResultSize bytes; unused ones are emptied).
  int32_t MatchAt(const char* window, int32_t windowLength,
                  char results[kMaxNumericOutputsPerNode][kNumericResultSize]) const;

  // False when no pattern starts with byte b, so that MatchAt at a window starting with it
  // returns 0 at once.
  bool MayStartWith(unsigned char b) const { return m_mayStart[b] != 0; }

  uint32_t Flags() const { return m_flags; }
  int SlotCount() const { return m_slotCount; }
  int ClassSlot(unsigned char byte) const { return m_classIndex[byte]; }  // 0 for none
  int ExactSlot(unsigned char byte) const { return m_exactIndex[byte]; }  // 0 for none
  char ClassOf(unsigned char byte) const { return static_cast<char>(m_classOf[byte]); }
  const NumericTrieNode& Root() const { return m_root; }

 private:
  NumericTrieNode* ChildFor(NumericTrieNode& node, int slot);
  void NoteFirstSlot(int slot);

  uint32_t m_flags;
  uint8_t m_classOf[256] = {};     // class character of a byte, or 0
  uint8_t m_exactOf[256] = {};     // the byte itself when it matches exactly, or 0
  uint8_t m_classIndex[256] = {};  // child slot through the class, or 0
  uint8_t m_exactIndex[256] = {};  // child slot through the exact byte, or 0
  uint8_t m_mayStart[256] = {};    // 1 when the root has a child through the byte's slots
  int m_slotCount = 1;
  NumericTrieNode m_root;
};

// Free-function names of the matcher's operations.
inline bool AddNumericPattern(NumericMatcher& matcher, const char* pattern, const char* output) {
  return matcher.AddPattern(pattern, output);
}

// Reads numeric_match.xml: every element below the root is a record whose child elements
// `match` and `output1` hold a pattern and an output template, both in the obscured text
// format (mode 1). Records lacking either are ignored. Null when the file cannot be opened.
std::unique_ptr<NumericMatcher> LoadNumericMatcher(const QrvString& path);

// Expands an output template over the matched bytes window[0, matchEnd] (matchEnd is the
// index of the last matched byte) into out (outSize bytes, at most 255 characters used).
void ExpandNumericOutput(const char* outputTemplate, const char* window, int32_t matchEnd,
                         char* out, int32_t outSize);
