// Step 1, words: per-language digests of the dictionary words of a text ("TTen", "HTde", ...),
// and the framed block of a plain text (the part between separator lines, such as a mail
// wrapped in "-----" lines by a forwarding tool), which replaces the text when found.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "thumbprints/EngineSteps.h"
#include "thumbprints/MessageThumbprints.h"
#include "thumbprints/QrvSha1.h"
#include "thumbprints/TextChunks.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

#include "thumbprints/BuiltinWordLists.inc"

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
constexpr int kWordBytes = 32;                // a word buffer: up to 31 letters and their zero
static_assert(kWordBytes % 8 == 0 && kWordBytes >= engine::kMaxWordLetters, "whole chunks, every word");
static_assert(kLongestWord < kWordBytes, "the generator keeps listed words below 32 bytes");

constexpr const char* kLanguageCodes[3] = {"en", "de", "es"};

// The ASCII letters, the only bytes of a text's words.
constexpr bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr std::array<bool, 256> MakeLetters() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsAsciiLetter(c);
  return table;
}
constexpr std::array<bool, 256> kLetters = MakeLetters();

// The table's hash reads a word in chunks as TextChunks.h loads them (little-endian), as the
// generator does.
using chunks::kCaseBits;
using chunks::LoadChunk;

// The letters at the start of chunk (before its first other byte); 8 when all are letters.
int LeadingLetters(uint64_t chunk) { return chunks::LeadingMarked(chunks::LetterBits(chunk)); }

// A word lower-cased and padded with zero bytes as the table holds it: its letters and the
// zero bytes after them up to the next multiple of 8 (at least one), in chunks of 8 bytes.
struct PaddedWord {
  uint64_t chunk[kWordBytes / 8];
  int chunks;  // chunks in use: length / 8 + 1
  const char* Text() const { return reinterpret_cast<const char*>(chunk); }
};

// Padded words are equal when their chunks are.
bool SameWord(const PaddedWord& a, const PaddedWord& b) {
  if (a.chunks != b.chunks) return false;
  for (int k = 0; k < a.chunks; ++k)
    if (a.chunk[k] != b.chunk[k]) return false;
  return true;
}

// The hash of the word lists (the generator's word_hash): each chunk mixed in by a multiply,
// the high half of the product. Its top bits, where every byte of the word has reached, pick
// the first row.
uint32_t WordHash(const PaddedWord& word) {
  uint64_t h = 0;
  for (int k = 0; k < word.chunks; ++k) h = (h ^ word.chunk[k]) * 0xC6A4A7935BD1E995ULL;
  return static_cast<uint32_t>(h >> 32);
}

// The language mask of a word. A listed word is padded the same way, so the two are equal
// when their chunks are; the comparison stops at the first chunk that differs, which is never
// past the listed word's own padding (the chunk before it matched ours, letters only, so the
// listed word is at least that long).
inline uint32_t LookupPadded(const PaddedWord& word) {
  const uint32_t hash = WordHash(word);
  const uint32_t rowMask = (uint32_t{1} << kWordSlotBits) - 1;
  // The table is at most half full, so the probe meets an empty row.
  for (uint32_t i = hash >> (32 - kWordSlotBits);; i = (i + 1) & rowMask) {
    const uint32_t entry = kWordSlots[i][1];
    if (entry == 0) return 0;
    if (kWordSlots[i][0] != hash) continue;
    const char* listed = kWordText + (entry >> 3);
    int k = 0;
    while (k < word.chunks && LoadChunk(listed + 8 * k) == word.chunk[k]) ++k;
    if (k == word.chunks) return entry & kMaskBits;
  }
}

// One language's words: their digest (fed in batches, which gives the same digest as word
// by word), their letters and the first distinct ones.
struct Accumulator {
  QrvSha1 sha;
  int32_t letters = 0;
  int distinctCount = 0;
  PaddedWord distinct[engine::kDistinctWords];  // the first distinct words, as many as a digest needs
  char pending[kShaBatch + kWordBytes];  // room for a whole word buffer after the batch's bytes
  int32_t pendingLength = 0;

  void Add(const PaddedWord& word, int32_t length) {
    AddBytes(word.Text(), length);
    letters += length;
    if (distinctCount == engine::kDistinctWords) return;
    for (int d = 0; d < distinctCount; ++d)
      if (SameWord(distinct[d], word)) return;
    distinct[distinctCount++] = word;
  }
  // word is a word buffer (kWordBytes bytes) holding length letters. The whole buffer is
  // copied, a fixed size the compiler copies without a call; the bytes after the letters are
  // overwritten by the next word or left out of the digest.
  void AddBytes(const char* word, int32_t length) {
    if (pendingLength + length > kShaBatch) Flush();
    std::memcpy(pending + pendingLength, word, kWordBytes);
    pendingLength += length;
  }
  void Flush() {
    sha.Update(pending, pendingLength);
    pendingLength = 0;
  }
};

// Fills word with the letters text[start, start + letters) (fewer than kMaxWordLetters),
// lower-cased. Whole chunks are read from the text only when they end inside it (before
// length); otherwise the letters are first copied to a zeroed buffer.
void LoadTextWord(const char* text, int32_t length, int32_t start, int32_t letters, PaddedWord& word) {
  word.chunks = letters / 8 + 1;
  const char* from = text + start;
  char copy[kWordBytes];
  if (length - start < 8 * word.chunks) {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, from, static_cast<size_t>(letters));
    from = copy;
  }
  for (int k = 0; k < word.chunks; ++k) {
    const int inChunk = letters - 8 * k;  // letters in chunk k: 0 to 7 in the last one
    const uint64_t keep = inChunk >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * inChunk)) - 1;
    word.chunk[k] = (LoadChunk(from + 8 * k) | kCaseBits) & keep;
  }
}

}  // namespace

uint32_t LanguageWordTable::Lookup(const char* word) const {
  if (word == nullptr) return 0;
  const size_t length = std::strlen(word);
  if (length > static_cast<size_t>(kLongestWord)) return 0;  // no listed word is this long
  PaddedWord padded{};
  std::memcpy(padded.chunk, word, length);
  padded.chunks = static_cast<int>(length / 8 + 1);
  return LookupPadded(padded);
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

void AddWordThumbprints(QrvStringMap& table, const char* prefix, const char* text, int32_t length) {
  if (text == nullptr || length < kMinWordText) return;
  Accumulator acc[3];
  PaddedWord word{};
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // Each round starts after the byte that ended the last word, a byte known to be no letter.
  for (int32_t i = -1;;) {
    ++i;
    while (i < length && !kLetters[p[i]]) ++i;
    if (i >= length) break;
    const int32_t start = i;
    bool loaded = false;
    // Most words are shorter than 8 letters: one chunk read at the start (when it lies inside
    // the text) gives both the word's length and its padded form.
    if (length - start >= 8) {
      const uint64_t head = LoadChunk(text + start);
      const int inHead = LeadingLetters(head);
      i = start + inHead;
      if (inHead < 8) {
        word.chunk[0] = (head | kCaseBits) & ((uint64_t{1} << (8 * inHead)) - 1);
        word.chunks = 1;
        loaded = true;
      }
    }
    if (!loaded) {
      while (i < length && kLetters[p[i]]) ++i;
      if (i >= length) break;  // a word that runs to the end of the text has no byte ending it
    }
    const int32_t letters = i - start;
    if (letters >= kMaxWordLetters || letters > kLongestWord) continue;  // too long to be listed
    if (!loaded) LoadTextWord(text, length, start, letters, word);
    const uint32_t mask = LookupPadded(word);
    if (mask & 1u) acc[0].Add(word, letters);
    if (mask & 2u) acc[1].Add(word, letters);
    if (mask & 4u) acc[2].Add(word, letters);
  }
  for (int lang = 2; lang >= 0; --lang) {  // "es" before "de" before "en"
    Accumulator& a = acc[lang];
    if (a.letters < kMinLanguageLetters || a.distinctCount < kDistinctWords) continue;
    QrvString key(prefix);
    key.Append(kLanguageCodes[lang]);
    a.Flush();
    QrvString value = ThumbprintDigestFinal(a.sha);
    table.Set(key.CStr(), value.CStr());
  }
}

}  // namespace engine
