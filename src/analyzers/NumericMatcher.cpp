// The numeric matcher's tables, trie and match walk. Patterns come from a data file and
// texts from messages: patterns are cut at 63 bytes and outputs at 79, a match attempt
// looks at no more than 64 bytes and takes at most 63 steps (backtracking included), and
// every expansion is bounded by its 256-byte result.
#include "analyzers/NumericMatcher.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "analyzers/ObscuredText.h"
#include "model/AsciiClass.h"
#include "model/QrvHashTable.h"
#include "model/QrvVector.h"

namespace {

constexpr int kObscuredMatchCopy = 63;   // obscured pattern text read from a record
constexpr int kObscuredOutputCopy = 79;  // obscured output text read from a record
constexpr int kDecodedSize = 126;        // decoded texts: at most 125 characters
constexpr int kTrieInconsistency = 1016; // printed if a backtrack point lost its child

struct ClassDef {
  uint32_t flag;
  char classChar;
  const char* members;
};

constexpr ClassDef kClasses[] = {
    {0x1, '#', "0123456789#"}, {0x4, '(', "(<[{"},  {0x4, ')', ")>]}"},
    {0x8, '.', "*,.:;"},       {0x10, ' ', " \t\n\r-_"}, {0x20, '/', "/\\|"},
};
constexpr uint32_t kLetterClasses = 0x40;

struct ExactDef {
  uint32_t flag;
  const char* members;
};

constexpr ExactDef kExacts[] = {
    {0x200, "0123456789"},
    {0x400, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
    {0x800, "()<>[]{}"},
    {0x1000, "*,.:;"},
    {0x2000, "/\\|"},
    {0x4000, " \t\n\r-_"},
    {0x8000, "+"},
    {0x10000, "~"},
};

// The classes of a match byte for the expansion of an output template.
enum : uint8_t {
  kPassedOver = 0x01,  // punctuation and blanks: never copied, the expansion passes them
  kDigitByte = 0x02,
  kLetterByte = 0x04,
};

constexpr bool IsPunct(unsigned char c) {
  return c > ' ' && c < 127 && !ascii::IsAlpha(c) && !ascii::IsDigit(c);
}

constexpr std::array<uint8_t, 256> MakeExpandClasses() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    if (IsPunct(c) || ascii::IsCBlank(c)) table[b] |= kPassedOver;
    if (ascii::IsDigit(c)) table[b] |= kDigitByte;
    if (ascii::IsAlpha(c)) table[b] |= kLetterByte;
  }
  return table;
}
constexpr std::array<uint8_t, 256> kExpandClasses = MakeExpandClasses();

uint8_t ExpandClassOf(char c) { return kExpandClasses[static_cast<unsigned char>(c)]; }

// What a byte of an output template does: a literal is copied, '#' '@' '!' copy the next
// input byte of their classes (kDigitByte, kLetterByte or both), '?' skips one.
enum : uint8_t { kLiteral = 0, kSkipOne = 0x40, kTemplateEnd = 0x80 };

constexpr std::array<uint8_t, 256> MakeTemplateKinds() {
  std::array<uint8_t, 256> table{};
  table['\0'] = kTemplateEnd;
  table['#'] = kDigitByte;
  table['@'] = kLetterByte;
  table['!'] = kDigitByte | kLetterByte;
  table['?'] = kSkipOne;
  return table;
}
constexpr std::array<uint8_t, 256> kTemplateKinds = MakeTemplateKinds();

// A number must not go on past the match: the next byte may not be a digit or one of the
// letters commonly typed for digits, nor a separator followed by a digit.
bool AcceptsEndAt(const char* window, int32_t i, int32_t length) {
  if (!ascii::IsDigit(static_cast<unsigned char>(window[i])) || i + 1 >= length) return true;
  const char next = window[i + 1];
  if (ascii::IsDigit(static_cast<unsigned char>(next)) || next == '@' || next == 'O' || next == 'i' ||
      next == 'l' || next == 'o')
    return false;
  if ((next == ' ' || next == '-' || next == '_') && i + 2 < length &&
      ascii::IsDigit(static_cast<unsigned char>(window[i + 2])))
    return false;
  return true;
}

}  // namespace

NumericMatcher::NumericMatcher(uint32_t flags) : m_flags(flags) {
  for (const ExactDef& exact : kExacts) {
    if ((flags & exact.flag) == 0) continue;
    for (const char* p = exact.members; *p != '\0'; ++p)
      m_exactOf[static_cast<unsigned char>(*p)] = static_cast<uint8_t>(*p);
  }
  for (const ClassDef& cls : kClasses) {
    if ((flags & cls.flag) == 0) continue;
    for (const char* p = cls.members; *p != '\0'; ++p)
      m_classOf[static_cast<unsigned char>(*p)] = static_cast<uint8_t>(cls.classChar);
  }
  if (flags & kLetterClasses) {
    for (int c = 'a'; c <= 'z'; ++c) {
      m_classOf[c] = static_cast<uint8_t>(c);
      m_classOf[c - 'a' + 'A'] = static_cast<uint8_t>(c);
    }
  }

  // Exact bytes take slots 1, 2, ... in byte order; then each class the next slot, classes
  // in the order of their lowest member byte. A class shares its slot among its members.
  int slot = 1;
  for (int b = 0; b < 256; ++b)
    if (m_exactOf[b] != 0) m_exactIndex[b] = static_cast<uint8_t>(slot++);
  uint8_t classSlot[256] = {};
  for (int b = 0; b < 256; ++b) {
    const uint8_t cls = m_classOf[b];
    if (cls == 0) continue;
    if (classSlot[cls] == 0) classSlot[cls] = static_cast<uint8_t>(slot++);
    m_classIndex[b] = classSlot[cls];
  }
  m_slotCount = slot;
}

NumericTrieNode* NumericMatcher::ChildFor(NumericTrieNode& node, int slot) {
  if (!node.children) {
    node.children.reset(new (std::nothrow) std::unique_ptr<NumericTrieNode>[m_slotCount + 1]);
    if (!node.children) {
      std::printf("malloc error line %d\n", __LINE__);
      return nullptr;
    }
  }
  if (!node.children[slot]) {
    node.children[slot].reset(new (std::nothrow) NumericTrieNode);
    if (!node.children[slot]) std::printf("malloc error line %d\n", __LINE__);
  }
  return node.children[slot].get();
}

// Bytes through whose exact or class slot the root has a child may start a match.
void NumericMatcher::NoteFirstSlot(int slot) {
  for (int b = 0; b < 256; ++b)
    if (m_exactIndex[b] == slot || m_classIndex[b] == slot) m_mayStart[b] = 1;
}

bool NumericMatcher::AddPattern(const char* pattern, const char* output) {
  if (pattern == nullptr || output == nullptr) return false;
  if (std::strlen(pattern) > static_cast<size_t>(kMaxNumericPattern)) return false;
  NumericTrieNode* node = &m_root;
  for (const char* p = pattern; *p != '\0'; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    const int slot = m_exactIndex[b] != 0 ? m_exactIndex[b] : m_classIndex[b];
    if (slot == 0) break;  // the rest of the pattern is ignored
    const bool newFirst = node == &m_root && !(m_root.children && m_root.children[slot]);
    node = ChildFor(*node, slot);
    if (node == nullptr) return false;
    if (newFirst) NoteFirstSlot(slot);
  }

  char upper[kMaxNumericOutput + 1];
  int n = 0;
  for (; output[n] != '\0' && n < kMaxNumericOutput; ++n) upper[n] = ascii::ToUpper(output[n]);
  upper[n] = '\0';
  if (node->outputCount >= kMaxNumericOutputsPerNode) return false;
  for (int k = 0; k < node->outputCount; ++k)
    if (std::strcmp(node->outputs[k], upper) == 0) return false;
  std::memcpy(node->outputs[node->outputCount++], upper, static_cast<size_t>(n) + 1);
  return true;
}

int32_t NumericMatcher::MatchAt(const char* window, int32_t windowLength,
                                char results[kMaxNumericOutputsPerNode][kNumericResultSize]) const {
  for (int k = 0; k < kMaxNumericOutputsPerNode; ++k) results[k][0] = '\0';
  if (window == nullptr || windowLength <= 0) return 0;
  const int32_t length = windowLength < kNumericWindow ? windowLength : kNumericWindow;
  if (!MayStartWith(static_cast<unsigned char>(window[0]))) return 0;  // most words cannot

  struct Backtrack {
    const NumericTrieNode* node;
    int32_t i;
    int slot;
  };
  Backtrack stack[kMaxNumericSteps];  // at most one point per step
  int depth = 0;
  const NumericTrieNode* node = &m_root;
  int32_t recordedEnd = 0;
  const NumericTrieNode* written = nullptr;  // the match whose outputs are written, and its end
  int32_t writtenEnd = 0;
  int steps = 0;
  for (int32_t i = 0; i < length && steps < kMaxNumericSteps; ++i, ++steps) {
    const unsigned char b = static_cast<unsigned char>(window[i]);
    const int exact = m_exactIndex[b], cls = m_classIndex[b];
    const NumericTrieNode* next = nullptr;
    if (node->children) {
      if (exact != 0 && node->children[exact]) {
        next = node->children[exact].get();
        if (cls != 0 && node->children[cls] && depth < kMaxNumericSteps)
          stack[depth++] = Backtrack{node, i, cls};
      } else if (cls != 0 && node->children[cls]) {
        next = node->children[cls].get();
      }
    }
    if (next == nullptr) {
      if (depth == 0) break;
      const Backtrack point = stack[--depth];
      next = point.node->children[point.slot].get();
      if (next == nullptr) {
        std::printf("ERR %d\n", kTrieInconsistency);
        break;
      }
      i = point.i;
    }
    node = next;
    // An accepted match ending at i is written only when i lies past the recorded end, and
    // sets that end in any case, also lower after a backtrack. So a match one byte longer
    // than the last one keeps the last one's outputs with its own length, and a match at
    // index 0 writes nothing. The server's tokenizer follows this same rule, and the tokens
    // must come out alike on both sides.
    // Each write replaces every output of the one before, so only the last is expanded.
    if (node->outputCount > 0 && AcceptsEndAt(window, i, length)) {
      if (i > recordedEnd) {
        written = node;
        writtenEnd = i;
      }
      recordedEnd = i + 1;
    }
  }
  if (written != nullptr)
    for (int k = 0; k < written->outputCount; ++k)
      ExpandNumericOutput(written->outputs[k], window, writtenEnd, results[k], kNumericResultSize);
  return recordedEnd;
}

void ExpandNumericOutput(const char* outputTemplate, const char* window, int32_t matchEnd,
                         char* out, int32_t outSize) {
  if (out == nullptr || outSize <= 0) return;
  const int32_t limit = (outSize < kNumericResultSize ? outSize : kNumericResultSize) - 1;
  int32_t o = 0, j = 0;
  for (const char* t = outputTemplate != nullptr ? outputTemplate : ""; o < limit; ++t) {
    const uint8_t kind = kTemplateKinds[static_cast<unsigned char>(*t)];
    if (kind == kLiteral) {  // the input is not looked at
      out[o++] = *t;
      continue;
    }
    if (kind == kTemplateEnd) break;
    // Punctuation and blanks of the match are passed over before a byte is read.
    while (j <= matchEnd && (ExpandClassOf(window[j]) & kPassedOver) != 0) ++j;
    if (kind == kSkipOne) {
      if (j <= matchEnd) ++j;
      continue;
    }
    if (j > matchEnd) break;
    if ((ExpandClassOf(window[j]) & kind) != 0) out[o++] = window[j++];
  }
  out[o] = '\0';
}

std::unique_ptr<NumericMatcher> LoadNumericMatcher(const QrvString& path) {
  auto matcher = std::make_unique<NumericMatcher>(kNumericMatchFlags);
  FILE* file = path.IsEmpty() ? nullptr : std::fopen(path.CStr(), "rb");
  if (file == nullptr) return nullptr;
  std::fclose(file);

  QrvStringMapVector records;
  records.LoadXmlFile(path.CStr());
  for (int32_t i = 0; i < records.Count(); ++i) {
    const QrvStringMap& record = *records.At(i);
    const char* match = record.Get("match");
    const char* output = record.Get("output1");
    if (match == nullptr || output == nullptr) continue;
    char obscured[kObscuredOutputCopy + 1];
    char pattern[kDecodedSize], plainOutput[kDecodedSize];
    std::snprintf(obscured, kObscuredMatchCopy + 1, "%s", match);
    tp_unobscure(kObscureModeText, obscured, pattern, kDecodedSize);
    std::snprintf(obscured, kObscuredOutputCopy + 1, "%s", output);
    tp_unobscure(kObscureModeText, obscured, plainOutput, kDecodedSize);
    if (pattern[0] != '\0') matcher->AddPattern(pattern, plainOutput);
  }
  return matcher;
}
