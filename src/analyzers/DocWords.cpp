// The document tokenizer's production loop: the numeric phase, the word scan, the
// classification of a word and the token queue.
#include "analyzers/DocWords.h"

#include <array>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "analyzers/ByteTable.h"
#include "analyzers/DocWordsMemo.h"
#include "analyzers/DocWordsText.h"
#include "analyzers/DocWordsUrlAnalysis.h"
#include "analyzers/NumericMatchScan.h"
#include "analyzers/PhoneTokens.h"
#include "analyzers/UrlTemplates.h"
#include "analyzers/UrlText.h"
#include "model/AsciiClass.h"
#include "model/QrvString.h"

using namespace docwords;

namespace {

constexpr int kMinUrlWord = 9;           // a URL scheme test needs this many bytes left
constexpr int kMinPhoneOverride = 7;     // a phone consuming more than this is kept
constexpr int32_t kMinMemoText = 1024;   // shorter texts seldom repeat a link: no word memory
const char kDollars[] = "DOLLARS$$$";

// The byte classes of the word scan, one table lookup per byte.
enum : uint8_t {
  kStartsWord = 1,   // a word starts at it
  kInWord = 2,       // a word goes on over it (a '*' belongs to a word too but ends it)
  kUrlMark = 4,      // '.', ':' or '@': a word holding one may be a URL, address or host
  kBlank = 8,        // ends a link or address word
  kKeptAtEnd = 16,   // trimming from the end stops at it
  kKeptAtStart = 32, // trimming from the start stops at it
  kGapStop = 64,     // '!' (a comment mark may start at it) and the zero byte (the text's end)
};

constexpr std::array<uint8_t, 256> WordClasses() {
  constexpr std::array<bool, 256> starts = MakeByteTable(IsAlnum, "$([<@+");
  constexpr std::array<bool, 256> inWord = MakeByteTable(IsAlnum, "-._':@/$(),?=&+%;[]#<>");
  constexpr std::array<bool, 256> blanks = MakeByteTable(ascii::IsCBlank, "");
  constexpr std::array<bool, 256> keptAtEnd = MakeByteTable(IsAlnum, "*%");
  constexpr std::array<bool, 256> keptAtStart = MakeByteTable(IsAlnum, "$@");
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b)
    classes[b] = static_cast<uint8_t>((starts[b] ? kStartsWord : 0) | (inWord[b] ? kInWord : 0) |
                                      (blanks[b] ? kBlank : 0) |
                                      (keptAtEnd[b] ? kKeptAtEnd : 0) | (keptAtStart[b] ? kKeptAtStart : 0));
  for (const char* p = ".:@"; *p != '\0'; ++p) classes[static_cast<unsigned char>(*p)] |= kUrlMark;
  classes['!'] |= kGapStop;
  classes[0] |= kGapStop;
  return classes;
}
constexpr std::array<uint8_t, 256> kWordClasses = WordClasses();

uint8_t ClassOf(char c) { return kWordClasses[static_cast<unsigned char>(c)]; }

// A word that is no URL, no address and no bare host: no '@' after its first byte, no '.'
// and no ':' (the mail prefixes "mailto:", "cid:" and "href='www." hold one of them).
bool IsPlainWord(const char* word, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    const char c = word[i];
    if ((ClassOf(c) & kUrlMark) && (c != '@' || i > 0)) return false;
  }
  return true;
}

// The length of the run at text[0, limit) of bytes whose classes, masked by mask, are want;
// classes receives the classes of its bytes, or'ed.
int32_t RunLength(const char* text, int32_t limit, uint8_t mask, uint8_t want, uint8_t& classes) {
  const char* p = text;
  const char* const end = text + limit;
  uint8_t seen = 0;
  for (; p < end; ++p) {
    const uint8_t c = ClassOf(*p);
    if ((c & mask) != want) break;
    seen |= c;
  }
  classes = seen;
  return static_cast<int32_t>(p - text);
}

// RunLength(text, limit, kBlank, 0, classes) for the long words of links and addresses:
// four bytes are looked up at a time while four are left before limit.
int32_t RunToBlank(const char* text, int32_t limit, uint8_t& classes) {
  int32_t n = 0;
  uint8_t seen = 0;
  for (; limit - n >= 4; n += 4) {
    const uint8_t any = ClassOf(text[n]) | ClassOf(text[n + 1]) | ClassOf(text[n + 2]) | ClassOf(text[n + 3]);
    if (any & kBlank) break;
    seen |= any;
  }
  uint8_t rest = 0;
  n += RunLength(text + n, limit - n, kBlank, 0, rest);
  classes = seen | rest;
  return n;
}

// The next word start at or after pos, the next "!-->" mark, or end. ('<' starts a word, so
// "<!--" is never passed over.) pos <= end, and base[end] must be the zero byte that ends
// the text: the scan stops at every zero byte and '!', and goes on over those before end
// that are no mark.
int32_t NextWordOrMark(const char* base, int32_t pos, int32_t end) {
  while (true) {
    while (!(ClassOf(base[pos]) & (kStartsWord | kGapStop))) ++pos;
    if ((ClassOf(base[pos]) & kStartsWord) || pos >= end) return pos;
    if (base[pos] == '!' && end - pos >= 4 && std::memcmp(base + pos, "!-->", 4) == 0) return pos;
    ++pos;
  }
}

// The prefixes start with a letter: a first byte that differs from it in more than case
// rules the prefix out without the full comparison.
bool StartsNoCase(const char* text, int32_t length, const char* prefix) {
  if (length < 1 || (text[0] | 0x20) != (prefix[0] | 0x20)) return false;
  const int32_t n = static_cast<int32_t>(std::strlen(prefix));
  return length >= n && strncasecmp(text, prefix, static_cast<size_t>(n)) == 0;
}

}  // namespace

DocWords::DocWords(const char* text, int32_t length, NumericMatcher* matcher, int mode) {
  Reset(text, length, matcher, mode);
}

void DocWords::Reset(const char* text, int32_t length, NumericMatcher* matcher, int mode) {
  if (text != nullptr && length > 0)
    m_text.assign(text, static_cast<size_t>(length));
  else
    m_text.clear();
  m_pos = 0;
  m_mode = mode == 1 ? 1 : 0;
  m_fill = m_read = 0;
  m_matcher = matcher;
  m_numericTexts.clear();
  m_numericOutputs.clear();
  m_regions.clear();
  m_nextOutput = m_nextRegion = 0;
  m_longRunEnd = 0;
  m_numericDone = false;
  m_phoneFull[0] = m_phoneArea[0] = m_spaced[0] = m_port[0] = m_nested[0] = '\0';
  m_foundAsBare = false;
  m_templateOutputs.DeleteAll();
  m_ended = false;
  // A word's tokens do not depend on the text around it: what was remembered stays.
  m_useMemo = length >= kMinMemoText;
  if (m_useMemo && !m_memo) m_memo = std::make_unique<WordMemo>();
}

DocWords::~DocWords() = default;

void DocWords::CollectNumericOutputs() {
  m_numericDone = true;
  if (m_matcher == nullptr || m_text.empty()) return;
  const char* base = m_text.c_str();
  NumericMatchScan scan(m_matcher, base, base + m_text.size());
  char out[kNumericMatchTextSize];
  const char* start = nullptr;
  int32_t length = 0;
  while (NextNumericMatch(scan, out, &start, &length)) {
    const size_t size = std::strlen(out);
    m_numericOutputs.emplace_back(static_cast<int32_t>(m_numericTexts.size()), static_cast<int32_t>(size));
    m_numericTexts.append(out, size);
    const int32_t begin = static_cast<int32_t>(start - base);
    m_regions.emplace_back(begin, begin + length);
  }
}

void DocWords::QueueToken(const char* text, int32_t length, int kind) {
  if (text == nullptr || length < 0) return;
  const bool star = kind == URL_PATH && length == 1 && text[0] == '*';
  if (!star) {
    if (length < 2 && kind != DOMAIN_USER) return;
    if (kind == DOMAIN_TOP) {
      char top[kBufferSize];
      const int32_t n = length < kBufferSize ? length : kBufferSize - 1;
      std::memcpy(top, text, static_cast<size_t>(n));
      top[n] = '\0';
      if (!IsPlausibleDomainTop(top)) return;
    }
  }
  if (m_fill >= kQueueSize) return;
  m_queue[m_fill++] = Token{text, length, kind};
  if (kind != WORD) return;

  // Camel-case pieces: "getElementById" also gives "Element".
  bool asciiOnly = true;
  int lower = 0, upper = 0;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    asciiOnly &= ascii::IsAlpha(c);
    lower += c >= 'a' && c <= 'z';
    upper += c >= 'A' && c <= 'Z';
  }
  const bool onlyInitialCapital = upper == 1 && text[0] >= 'A' && text[0] <= 'Z';
  if (asciiOnly && lower > 1 && upper > 0 && !onlyInitialCapital) {
    int32_t start = 0;
    for (int32_t i = 1; i <= length; ++i) {
      if (i < length && !(text[i] >= 'A' && text[i] <= 'Z')) continue;
      if (i - start > 3 && m_fill < kQueueSize) m_queue[m_fill++] = Token{text + start, i - start, WORD};
      start = i;
    }
  }
  // Hyphen pieces: "don't-Stop" also gives "Stop".
  if (std::memchr(text, '-', static_cast<size_t>(length)) || std::memchr(text, '_', static_cast<size_t>(length))) {
    int32_t run = 0;
    for (int32_t i = 0; i <= length; ++i) {
      const unsigned char c = i < length ? static_cast<unsigned char>(text[i]) : 0;
      if (i < length && ascii::IsAlpha(c)) {
        ++run;
        continue;
      }
      if ((i == length || c == '-' || c == '_') && run > 3 && m_fill < kQueueSize)
        m_queue[m_fill++] = Token{text + i - run, run, WORD};
      run = 0;
    }
  }
}

void DocWords::AnalyzeSpacedWord(const char* text, int32_t length) {
  if (length > kBufferSize - 1) length = kBufferSize - 1;
  int separators = 0, spaces = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    separators += c == '\'' || c == '-' || c == '.' || c == '=';
    spaces += ascii::IsCBlank(static_cast<unsigned char>(c));
  }
  int32_t kept = 0;
  bool allDigits = true;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool separator = c == '\'' || c == '-' || c == '.' || c == '=';
    if (IsAlnum(c) || (separator && separators == 1)) {
      m_spaced[kept++] = static_cast<char>(c);
      allDigits &= ascii::IsDigit(c);
    }
  }
  m_spaced[kept] = '\0';
  if (kept > 0 && allDigits) {
    QueueToken(m_spaced, kept, WORD);
  } else if (kept < 3 || (spaces < 2 && separators < 2)) {
    AnalyzePlainWord(text, length);
  } else {
    QueueToken(m_spaced, kept, SPACED_WORD);
  }
}

void DocWords::AnalyzePlainWord(const char* text, int32_t length) {
  int32_t i = 0;
  while (i < length) {
    bool separator = false, dollar = false;
    const int32_t n = WordLength(text + i, length - i, false, &separator, &dollar);
    if (!separator) {
      if (text[i] == '$' && i + 1 < length && ascii::IsDigit(static_cast<unsigned char>(text[i + 1])))
        QueueToken(kDollars, static_cast<int32_t>(sizeof kDollars - 1), WORD);
      QueueToken(text + i, n, WORD);
    }
    i += n;
  }
}

void DocWords::AnalyzeWord(const char* text, int32_t length, int kind) {
  switch (kind) {
    case PREFIXED_TOKEN:
      QueueToken(text, length, kind);
      return;
    case EMAILNAME_AND_DOMAIN: {
      const void* at = std::memchr(text, '@', static_cast<size_t>(length));
      const int32_t i = at ? static_cast<int32_t>(static_cast<const char*>(at) - text) : -1;
      if (i > 0 && AnalyzeUrlText(text + i + 1, length - i - 1, true)) {
        QueueToken(text, i, EMAILNAME);
        AnalyzeDomainWord(text + i + 1, length - i - 1, WM_EDOMAIN);
      } else {
        AnalyzePlainWord(text, length);
      }
      return;
    }
    case WM_DOMAIN:
    case WM_EDOMAIN:
      AnalyzeDomainWord(text, length, kind);
      return;
    case SPACED_WORD:
      AnalyzeSpacedWord(text, length);
      return;
    default:
      AnalyzePlainWord(text, length);
  }
}

// Trims a word in place: trailing bytes other than letters, digits, '*', '%'; leading bytes
// other than letters, digits, '$', '@'.
static void TrimWord(const char*& word, int32_t& length) {
  while (length > 0 && !(ClassOf(word[length - 1]) & kKeptAtEnd)) --length;
  while (length > 0 && !(ClassOf(word[0]) & kKeptAtStart)) {
    ++word;
    --length;
  }
}

// For a caller that skips plain words: from the word start at m_pos, passes over the words
// that are plain in any case (running text, no numeric region at them, no "http" or '1' at
// their start, two bytes or more without '.', ':' and '@'), as ScanWord
// would, and over the bytes between them. m_pos is left at the first other word, at a
// "!-->" mark or at the end.
void DocWords::PassPlainWords(const char* base, int32_t end) {
  if (m_mode == 1) return;
  const int32_t region = m_nextRegion < m_regions.size() ? m_regions[m_nextRegion].first : end;
  int32_t w = m_pos;
  while (w < end && w < region) {
    // A phone number starts with '1', a URL scheme with "http" (each byte read only when
    // the one before it matched, so never past the terminator).
    const char* p = base + w;
    if (p[0] == '1' || ((p[0] | 0x20) == 'h' && (p[1] | 0x20) == 't' && (p[2] | 0x20) == 't' && (p[3] | 0x20) == 'p'))
      break;
    // The run over word bytes other than '.', ':' and '@' ends at the text's terminating
    // zero byte at the latest (no class). A word cut at kMaxWord is left to ScanWord, and so
    // are the later pieces of its run (m_longRunEnd), so no run is scanned here twice.
    if (w < m_longRunEnd) break;
    const char* q = p;
    while ((ClassOf(*q) & (kInWord | kUrlMark)) == kInWord) ++q;
    int32_t length = static_cast<int32_t>(q - p);
    if (length >= kMaxWord) {
      m_longRunEnd = w + length;
      break;
    }
    if (length < 2 || (ClassOf(base[w + length]) & kInWord)) break;  // spaced, or a URL mark
    if (base[w + length] == '*') ++length;  // not the terminator: the word ends before end
    m_foundAsBare = false;
    w = NextWordOrMark(base, w + length, end);
    if (w < end && !(ClassOf(base[w]) & kStartsWord)) break;  // a comment mark
  }
  m_pos = w;
}

bool DocWords::ScanWord() {
  const char* base = m_text.c_str();
  const int32_t end = static_cast<int32_t>(m_text.size());
  while (true) {
    m_pos = NextWordOrMark(base, m_pos, end);
    if (m_pos >= end) return false;
    if (m_skipPlainWords && (ClassOf(base[m_pos]) & kStartsWord)) {
      PassPlainWords(base, end);
      if (m_pos >= end) return false;
    }
    if (ClassOf(base[m_pos]) & kStartsWord) break;
    QueueToken(base + m_pos, 4, SPECIAL_TOKEN);
    m_pos += 4;
  }

  const int32_t w = m_pos;
  int32_t urlStart = -1;
  if (end - w >= kMinUrlWord) {
    // Without bare hosts only the schemes count, and they all start with "http".
    if ((base[w] | 0x20) == 'h') urlStart = FindUrlStart(base + w, false);
    m_foundAsBare = false;  // a bare host found in an earlier word says nothing about this one
  }
  // A word inside a numeric-matcher region was handed out by the numeric phase already.
  if (m_nextRegion < m_regions.size() && m_regions[m_nextRegion].first <= w) {
    const int32_t regionEnd = m_regions[m_nextRegion].second;
    ++m_nextRegion;
    if (regionEnd > m_pos) m_pos = regionEnd < end ? regionEnd : end;  // never back over text already tokenized
    return true;
  }

  int32_t length = 0;
  bool spaced = false;
  int32_t phoneConsumed = 0;
  uint8_t classes = 0;  // the classes of the word's bytes, or'ed
  const int32_t limit = end - w < kMaxWord ? end - w : kMaxWord;
  if (m_mode == 1 || urlStart >= 0) {
    length = RunToBlank(base + w, limit, classes);
  } else {
    length = RunLength(base + w, limit, kInWord, kInWord, classes);
    if (length < limit && base[w + length] == '*') ++length;
    if (length == 1) {
      const int32_t h = SpacedWordLength(base + w, end - w);
      if (h > 4) {
        length = h;
        spaced = true;
      }
    }
    PhoneTokenBuffers phone;
    // A phone number word starts with the digit 1; any other word gives no tokens.
    if (base[w] == '1' && BuildPhoneTokens(phone, base + w, &phoneConsumed, base + end)) {
      std::memcpy(m_phoneFull, phone.full, sizeof m_phoneFull);
      std::memcpy(m_phoneArea, phone.area, sizeof m_phoneArea);
    } else {
      phoneConsumed = 0;
    }
  }

  const char* word = base + w;
  int32_t trimmed = length;
  TrimWord(word, trimmed);
  bool phone = false;
  m_pos = w + length;
  if (phoneConsumed > 0 && phoneConsumed >= trimmed) {
    m_pos = phoneConsumed < end - w ? w + phoneConsumed : end;
    phone = true;
  }
  if (trimmed < 2 && !(phone && phoneConsumed > kMinPhoneOverride)) return true;
  // A word without '.', ':' and '@' is plain whatever its trimming.
  if (!phone && !spaced && urlStart < 0 && m_skipPlainWords &&
      (!(classes & kUrlMark) || IsPlainWord(word, trimmed))) {
    m_foundAsBare = false;
    return true;  // only WORD and SPACED_WORD tokens would follow
  }
  // The URL start was measured from w; keep it relative to the trimmed word.
  if (urlStart >= 0) urlStart -= static_cast<int32_t>(word - (base + w));
  Classify(word, trimmed, urlStart, phone, spaced, (classes & kUrlMark) != 0);
  return true;
}

void DocWords::Classify(const char* word, int32_t length, int32_t urlStart, bool phone, bool spaced,
                        bool marked) {
  if (phone) {
    const int32_t full = static_cast<int32_t>(std::strlen(m_phoneFull));
    const int32_t area = static_cast<int32_t>(std::strlen(m_phoneArea));
    if (full > 2) QueueToken(m_phoneFull, full, PREFIXED_TOKEN);
    if (area > 2) QueueToken(m_phoneArea, area, PREFIXED_TOKEN);
    return;
  }
  if (spaced) {
    if (!m_skipPlainWords) AnalyzeWord(word, length, SPACED_WORD);
    return;
  }
  // Only URL and address words are remembered: a plain word is classified faster than looked up.
  if (!m_useMemo || (urlStart < 0 && !marked)) {
    ClassifyWord(word, length, urlStart);
    return;
  }
  const std::string& key = MemoKey(word, length, urlStart);
  if (ReplayWord(key)) return;
  const int fillBefore = m_fill;
  const int32_t templatesBefore = m_templateOutputs.Count();
  ClassifyWord(word, length, urlStart);
  RememberWord(key, fillBefore, templatesBefore);
}

// A caller that skips plain words reads none of the tokens of "mailto:", "href='www.",
// "cid:" and e-mail words, nor the domain and path tokens of a URL: only its template outputs.
void DocWords::ClassifyWord(const char* word, int32_t length, int32_t urlStart) {
  const bool readsAll = !m_skipPlainWords;
  if (StartsNoCase(word, length, "mailto:")) {
    if (readsAll) AnalyzeWord(word + 7, length - 7, EMAILNAME_AND_DOMAIN);
    return;
  }
  if (StartsNoCase(word, length, "href='www.")) {
    if (readsAll) AnalyzeWord(word + 6, length - 6, WM_DOMAIN);
    return;
  }
  if (StartsNoCase(word, length, "cid:")) {
    if (readsAll) {
      QueueToken("cid", 3, DOMAIN_TOP);
      QueueToken(word + 4, length - 4, URL_PATH);
    }
    return;
  }
  if (urlStart < 0) {
    const void* at = length > 1 ? std::memchr(word + 1, '@', static_cast<size_t>(length - 1)) : nullptr;
    if (at != nullptr) {
      if (readsAll) AnalyzeWord(word, length, EMAILNAME_AND_DOMAIN);
      return;
    }
    std::memcpy(m_wordCopy, word, static_cast<size_t>(length));
    m_wordCopy[length] = '\0';
    m_foundAsBare = true;
    urlStart = FindUrlStart(m_wordCopy, true);
    if (urlStart < 0) {
      m_foundAsBare = false;
      if (m_skipPlainWords) return;  // only WORD and SPACED_WORD tokens would follow
      const int32_t h = SpacedWordLength(word, length);
      if (h != length) {
        const int before = m_fill;
        AnalyzeWord(word, length, WORD);
        if (m_fill == before && h > 4) AnalyzeWord(word, h, SPACED_WORD);
      } else if (h > 4) {
        AnalyzeWord(word, length, SPACED_WORD);
      }
      return;
    }
  } else {
    m_foundAsBare = false;
  }
  if (urlStart > length) urlStart = length;
  if (!readsAll) return QueueTemplateOutputs(word + urlStart, length - urlStart);
  AnalyzeWord(word + urlStart, length - urlStart, WM_DOMAIN);
  QueueTemplatesFrom(ApplyTemplates());
}

// The template outputs of a URL for a caller that skips plain words. Most URLs hold no
// template name: without escapes and references ('%', '&') the decoded text is a part of
// the URL text with some bytes marked, so such a URL is tested before its decoding, any
// other one after it. The host is taken apart only when a template matched: the URL's
// domain and path tokens, queued before the outputs, are then made as for every caller,
// since they may fill the queue.
void DocWords::QueueTemplateOutputs(const char* url, int32_t length) {
  const size_t n = static_cast<size_t>(length);
  if (std::memchr(url, '%', n) == nullptr && std::memchr(url, '&', n) == nullptr &&
      !MayMatchAUrlTemplate(std::string_view(url, n)))
    return;
  DecodeUrl(url, length);
  if (!MayMatchAUrlTemplate(std::string_view(m_url->decoded, static_cast<size_t>(m_url->decodedLength)))) return;
  if (!AnalyzeDecodedUrl(false, false)) return;
  const int32_t first = ApplyTemplates();
  if (m_templateOutputs.Count() == first) return;
  AnalyzeDomainWord(url, length, WM_DOMAIN);
  QueueTemplatesFrom(first);
}

int DocWords::PeekKind() {
  FillQueue();
  return m_fill == 0 ? END_STATE : m_queue[m_read].kind;
}

void DocWords::FillQueue() {
  while (m_fill == 0 && !m_ended) {
    if (!m_numericDone) CollectNumericOutputs();
    if (m_nextOutput < m_numericOutputs.size()) {
      // Every output is in m_numericTexts before the first is queued: the texts stay put.
      const std::pair<int32_t, int32_t> out = m_numericOutputs[m_nextOutput++];
      AnalyzeWord(m_numericTexts.data() + out.first, out.second, PREFIXED_TOKEN);
      continue;
    }
    if (m_nested[0] != '\0') {
      // A nested URL gives only a DOMAIN_TOP token, which a caller skipping plain words
      // does not read.
      const int32_t n = static_cast<int32_t>(std::strlen(m_nested));
      if (!m_skipPlainWords && AnalyzeUrlText(m_nested, n, true) && !(UrlHasUser() && m_foundAsBare))
        QueueDomainTop();
      m_nested[0] = '\0';
      continue;
    }
    // Word after word until one queues a token or leaves a nested URL.
    while (m_fill == 0 && m_nested[0] == '\0') {
      if (!ScanWord()) {
        m_ended = true;
        break;
      }
    }
  }
}

int DocWords::NextToken(char* buffer, int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  FillQueue();
  if (m_fill == 0) return END_STATE;
  const Token token = m_queue[m_read++];
  if (m_read >= m_fill) m_read = m_fill = 0;
  if (buffer != nullptr && size > 0) {
    // At most size - 1 bytes of the token are looked at; the dropped bytes among them do
    // not make room for more of it.
    int32_t out = 0;
    const int32_t take = token.length < size - 1 ? token.length : size - 1;
    if (token.kind == PREFIXED_TOKEN && std::memchr(token.text, ',', static_cast<size_t>(take)) == nullptr) {
      // Prefixed tokens keep their case: without a comma the bytes are copied as they are.
      std::memcpy(buffer, token.text, static_cast<size_t>(take));
      buffer[take] = '\0';
      return token.kind;
    }
    for (int32_t i = 0; i < token.length && i < size - 1; ++i) {
      char c = token.text[i];
      if (c == ',') continue;
      if (token.kind != PREFIXED_TOKEN) {
        if (token.kind == WORD && (c == '\'' || c == '-')) continue;
        c = ascii::ToLower(c);
      }
      buffer[out++] = c;
    }
    buffer[out] = '\0';
  }
  return token.kind;
}
