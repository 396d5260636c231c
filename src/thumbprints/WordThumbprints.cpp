// Step 1, words: per-language digests of the dictionary words of a text ("TTen", "HTde", ...),
// and the framed block of a plain text (the part between separator lines, such as a mail
// wrapped in "-----" lines by a forwarding tool), which replaces the text when found.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "thumbprints/EngineSteps.h"
#include "thumbprints/MessageThumbprints.h"
#include "thumbprints/QrvSha1.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

#include "thumbprints/BuiltinWordLists.inc"

constexpr uint32_t kFnvBasis = 0x811C9DC5u;  // 32-bit FNV-1a, as the word-list generator hashes
constexpr uint32_t kFnvPrime = 0x01000193u;
constexpr uint32_t kMaskBits = 7;            // low bits of a table entry: the language mask
constexpr int kSeparatorRun = 4;              // separator characters that make a separator line
constexpr int kMaxTopLines = 6;               // the block must start within this many lines

// The index of each byte in the separator set "#*=_-", or -1.
constexpr char kSeparators[] = "#*=_-";
constexpr std::array<int8_t, 256> MakeSeparatorIndex() {
  std::array<int8_t, 256> index{};
  for (int8_t& i : index) i = -1;
  for (int8_t k = 0; kSeparators[k] != '\0'; ++k) index[static_cast<unsigned char>(kSeparators[k])] = k;
  return index;
}
constexpr std::array<int8_t, 256> kSeparatorIndex = MakeSeparatorIndex();

int SeparatorIndex(char c) { return kSeparatorIndex[static_cast<unsigned char>(c)]; }

// Bytes that end a quiet stretch of the framed-block scan: CR and the separators.
constexpr std::array<bool, 256> MakeQuietStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = true;
  for (int k = 0; kSeparators[k] != '\0'; ++k) stops[static_cast<unsigned char>(kSeparators[k])] = true;
  return stops;
}
constexpr std::array<bool, 256> kQuietStops = MakeQuietStops();

constexpr int32_t kShaBatch = 2048;           // words reach SHA-1 in batches of this many bytes

// One language's words: their digest (fed in batches, which gives the same digest as word
// by word), their letters and the first distinct ones.
struct Accumulator {
  QrvSha1 sha;
  int32_t letters = 0;
  std::vector<std::string> distinct;
  char pending[kShaBatch];
  int32_t pendingLength = 0;

  void AddWord(const char* word, int32_t length) {
    if (pendingLength + length > kShaBatch) Flush();
    std::memcpy(pending + pendingLength, word, static_cast<size_t>(length));
    pendingLength += length;
  }
  void Flush() {
    sha.Update(pending, pendingLength);
    pendingLength = 0;
  }
};

constexpr const char* kLanguageCodes[3] = {"en", "de", "es"};

// An ASCII letter in lower case, '\0' for every other byte.
constexpr std::array<char, 256> MakeLowerLetters() {
  std::array<char, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<char>(c | 0x20);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<char>(c);
  return table;
}
constexpr std::array<char, 256> kLowerLetters = MakeLowerLetters();

// One byte of the word lists' hash.
constexpr uint32_t HashStep(uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
}

}  // namespace

uint32_t LanguageWordTable::Lookup(const char* word, uint32_t hash) const {
  const uint32_t rowMask = (uint32_t{1} << kWordSlotBits) - 1;
  // The table is at most half full, so the probe meets an empty row.
  for (uint32_t i = hash & rowMask;; i = (i + 1) & rowMask) {
    const uint32_t entry = kWordSlots[i][1];
    if (entry == 0) return 0;
    if (kWordSlots[i][0] != hash) continue;
    const char* listed = kWordText + (entry >> 3);
    const char* p = word;
    while (*listed != '\0' && *listed == *p) {
      ++listed;
      ++p;
    }
    if (*listed == *p) return entry & kMaskBits;
  }
}

uint32_t LanguageWordTable::Lookup(const char* word) const {
  if (word == nullptr) return 0;
  uint32_t hash = kFnvBasis;
  for (const char* p = word; *p != '\0'; ++p) hash = HashStep(hash, *p);
  return Lookup(word, hash);
}

int32_t LanguageWordTable::Count() const { return kWordCount; }

namespace engine {

bool FindFramedBlock(const QrvString& text, int32_t* outStart, int32_t* outEnd) {
  const char* p = text.CStr();
  const int32_t length = text.Length();
  int counts[5] = {0, 0, 0, 0, 0};
  bool quiet = true;
  int32_t pairs = 0;
  int32_t firstIndex = -1, firstCr = -1, lastIndex = -1, lastCr = -1;
  for (int32_t i = 0; i < length; ++i) {
    // Between separator runs, bytes other than CR and the separators change nothing.
    if (quiet)
      while (i < length && !kQuietStops[static_cast<unsigned char>(p[i])]) ++i;
    if (i >= length) break;
    const char c = p[i];
    if (c == '\r' && i + 1 < length && p[i + 1] == '\n') {
      bool separatorLine = false;
      for (int k = 0; k < 5; ++k) separatorLine |= !quiet && counts[k] >= kSeparatorRun;
      if (separatorLine) {
        lastIndex = pairs;
        lastCr = i;
        if (firstIndex <= 0) {  // a line 0 separator holds the place only until another comes
          firstIndex = pairs;
          firstCr = i;
        }
      }
      ++pairs;
    }
    const int sep = SeparatorIndex(c);
    if (sep >= 0) {
      ++counts[sep];
      quiet = false;
    } else if (c != ' ' && !quiet) {
      for (int& count : counts) count = 0;
      quiet = true;
    }
  }
  if (firstIndex < 0 || lastIndex < 0) return false;
  const int32_t top = std::min(static_cast<int32_t>(pairs * 0.4), kMaxTopLines);
  const int32_t span = std::max(static_cast<int32_t>(pairs * 0.3333), 2);
  if (lastIndex - firstIndex + 1 < span) return false;
  if (!(firstIndex > 0 && firstIndex <= top)) return false;
  if (!(lastIndex > 0 && pairs - lastIndex <= top)) return false;
  const int32_t start = firstCr + 1;
  const int32_t end = lastCr - 1;
  if (start > end || end > length - 1) return false;
  *outStart = start;
  *outEnd = end;
  return true;
}

void AddWordThumbprints(const LanguageWordTable& words, QrvStringMap& table, const char* prefix,
                        const char* text, int32_t length) {
  if (text == nullptr || length < kMinWordText) return;
  Accumulator acc[3];
  char word[kMaxWordLetters + 1];
  int32_t letters = 0;
  uint32_t hash = kFnvBasis;  // of the word's letters so far (only words that are looked up)
  for (int32_t i = 0; i < length; ++i) {
    const char lower = kLowerLetters[static_cast<unsigned char>(text[i])];
    if (lower != '\0') {
      if (letters < kMaxWordLetters) {
        word[letters] = lower;
        hash = HashStep(hash, lower);
      }
      ++letters;
      continue;
    }
    if (letters > 0 && letters < kMaxWordLetters) {
      word[letters] = '\0';
      const uint32_t mask = words.Lookup(word, hash);
      for (int lang = 0; lang < 3; ++lang) {
        if ((mask & (1u << lang)) == 0) continue;
        Accumulator& a = acc[lang];
        a.AddWord(word, letters);
        a.letters += letters;
        if (static_cast<int>(a.distinct.size()) < kDistinctWords &&
            std::find(a.distinct.begin(), a.distinct.end(), word) == a.distinct.end())
          a.distinct.emplace_back(word);
      }
    }
    letters = 0;
    hash = kFnvBasis;
  }
  for (int lang = 2; lang >= 0; --lang) {  // "es" before "de" before "en"
    Accumulator& a = acc[lang];
    if (a.letters < kMinLanguageLetters || static_cast<int>(a.distinct.size()) < kDistinctWords)
      continue;
    QrvString key(prefix);
    key.Append(kLanguageCodes[lang]);
    a.Flush();
    QrvString value = ThumbprintDigestFinal(a.sha);
    table.Set(key.CStr(), value.CStr());
  }
}

}  // namespace engine
