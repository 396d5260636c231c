// Step 1, words: per-language digests of the dictionary words of a text ("TTen", "HTde", ...),
// and the framed block of a plain text (the part between separator lines, such as a mail
// wrapped in "-----" lines by a forwarding tool), which replaces the text when found.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/AsciiClass.h"
#include "model/QrvHashTable.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/MessageThumbprints.h"
#include "thumbprints/QrvSha1.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace {

constexpr int32_t kWordTableBuckets = 20000;  // the language word table's bucket count
constexpr int kSeparatorRun = 4;              // separator characters that make a separator line
constexpr int kMaxTopLines = 6;               // the block must start within this many lines
const char kSeparators[] = "#*=_-";


struct Accumulator {
  QrvSha1 sha;
  int32_t letters = 0;
  std::vector<std::string> distinct;
};

constexpr const char* kLanguageCodes[3] = {"en", "de", "es"};

}  // namespace

LanguageWordTable::LanguageWordTable() : m_words(kWordTableBuckets, nullptr, false) {}

void LanguageWordTable::AddList(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) {
    ++m_listCounter;
    return;
  }
  const uintptr_t bit = uintptr_t{1} << (m_listCounter - 1);
  int32_t pos = 0;
  std::string line;  // one buffer for every line
  while (pos < length) {
    const void* nl = std::memchr(text + pos, '\n', static_cast<size_t>(length - pos));
    const int32_t end = nl ? static_cast<int32_t>(static_cast<const char*>(nl) - text) : length;
    // The word is the line without its CR and without blanks around it; a NUL inside it
    // ends it.
    int32_t first = pos, last = end;
    if (last > first && text[last - 1] == '\r') --last;
    while (last > first && ascii::IsMailBlank(text[last - 1])) --last;
    while (first < last && ascii::IsMailBlank(text[first])) ++first;
    line.assign(text + first, static_cast<size_t>(last - first));
    if (void** slot = m_words.Slot(line.c_str()))
      *slot = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(*slot) | bit);
    pos = end + 1;
  }
  ++m_listCounter;
}

uint32_t LanguageWordTable::Lookup(const char* word) const {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_words.Get(word)));
}

namespace engine {

bool FindFramedBlock(const QrvString& text, int32_t* outStart, int32_t* outEnd) {
  const char* p = text.CStr();
  const int32_t length = text.Length();
  int counts[5] = {0, 0, 0, 0, 0};
  bool quiet = true;
  int32_t pairs = 0;
  int32_t firstIndex = -1, firstCr = -1, lastIndex = -1, lastCr = -1;
  for (int32_t i = 0; i < length; ++i) {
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
    const char* sep = c != '\0' ? std::strchr(kSeparators, c) : nullptr;
    if (sep != nullptr) {
      ++counts[sep - kSeparators];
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
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (isLetter) {
      if (letters < kMaxWordLetters) word[letters] = static_cast<char>(c | 0x20);
      ++letters;
      continue;
    }
    if (letters > 0 && letters < kMaxWordLetters) {
      word[letters] = '\0';
      const uint32_t mask = words.Lookup(word);
      for (int lang = 0; lang < 3; ++lang) {
        if ((mask & (1u << lang)) == 0) continue;
        Accumulator& a = acc[lang];
        a.sha.Update(word, letters);
        a.letters += letters;
        if (static_cast<int>(a.distinct.size()) < kDistinctWords &&
            std::find(a.distinct.begin(), a.distinct.end(), word) == a.distinct.end())
          a.distinct.emplace_back(word);
      }
    }
    letters = 0;
  }
  for (int lang = 2; lang >= 0; --lang) {  // "es" before "de" before "en"
    Accumulator& a = acc[lang];
    if (a.letters < kMinLanguageLetters || static_cast<int>(a.distinct.size()) < kDistinctWords)
      continue;
    QrvString key(prefix);
    key.Append(kLanguageCodes[lang]);
    QrvString value = ThumbprintDigestFinal(a.sha);
    table.Set(key.CStr(), value.CStr());
  }
}

}  // namespace engine
