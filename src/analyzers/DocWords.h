// DocWords: the document tokenizer. It walks one text once and hands out typed tokens: first
// the outputs of the numeric matcher, then, word by word, words, spaced-out words, e-mail
// names and domains, URL hosts and path parts, and the outputs of the extended URL
// templates. The caller pulls tokens with NextToken until END_STATE.
//
// Mode 0 reads running text; mode 1 reads a link or address text whose words are separated
// by white space.
//
// Bounds (hostile text): the tokenizer works on its own zero-terminated copy of the text
// (the scans between and over plain words stop at that terminator);
// every word is cut at 1,024 bytes, every analysis buffer is a fixed array and every write
// into one is cut at its size; the queue holds at most 99 tokens (later ones of the same
// word are dropped); at most 100 template outputs are kept. On long texts the tokenizer
// remembers the tokens of URL and address words (at most 1 MB of them, kept across Reset),
// so a repeated link is analysed once; the tokens and their order are the same as without.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/QrvVector.h"

class NumericMatcher;
struct NumericMatchScan;

enum DocTokenKind {
  WORD = 0,
  PWORD = 1,
  URL_PATH = 2,
  DOMAIN_TOP = 3,
  DOMAIN_PREFIX = 4,
  DOMAIN_SUFFIX = 5,
  DOMAIN_USER = 6,
  EDOMAIN_TOP = 7,
  EMAILNAME = 8,
  DOMAIN_ENTIRE = 9,
  PUBLICWEBHOST_DOMAIN_ENTIRE = 10,
  PHONE_PART = 11,
  PHONE_FULL = 12,
  PHONE_AREA = 13,
  EMAILNAME_AND_DOMAIN = 14,
  WM_DOMAIN = 15,
  WM_EDOMAIN = 16,
  WM_PHONE = 17,
  SPACED_WORD = 18,
  SCRABBLED_WORD = 19,
  REG_EXP = 20,
  JAPAN_WORD = 21,
  SPECIAL_TOKEN = 22,
  PREFIXED_TOKEN = 23,
  TICKER = 24,
  SCRABBLED_TICKER = 25,
  END_STATE = 26,
};

// Accepts a domain-top text as a token (see DocWordsUrl.cpp for the rule).
bool IsPlausibleDomainTop(const char* text);

class DocWords {
 public:
  static constexpr int kQueueSize = 99;       // tokens queued at most
  static constexpr int kMaxWord = 1024;       // a word is cut here
  static constexpr int kBufferSize = 256;     // host, label, prefix, suffix, user buffers
  static constexpr int kUrlBufferSize = 1024; // decoded and nested URL buffers
  static constexpr int kMaxLabels = 10;       // host labels kept

  // text[0, length) is copied; matcher may be null (no numeric phase); mode 0 or 1.
  DocWords(const char* text, int32_t length, NumericMatcher* matcher, int mode);
  ~DocWords();
  // Starts over on a new text as a new tokenizer would (the SkipPlainWords setting stays),
  // keeping the memory of its buffers and of the words it has classified.
  void Reset(const char* text, int32_t length, NumericMatcher* matcher, int mode);
  DocWords(const DocWords&) = delete;
  DocWords& operator=(const DocWords&) = delete;

  // Copies the next token into buffer (at most size - 1 bytes, terminated) and returns its
  // kind; END_STATE with nothing copied (an empty text) when the text is exhausted.
  int NextToken(char* buffer, int32_t size);
  // The kind of the token NextToken hands out next (END_STATE at the end), without taking
  // it: a caller that reads only some kinds passes the others a null buffer.
  int PeekKind();

  // For callers that read only the PREFIXED_TOKEN, PHONE_FULL and PUBLICWEBHOST_DOMAIN_ENTIRE
  // tokens (phone numbers, numeric-matcher outputs and template outputs): words that can give
  // none of them are not analysed at all, and the tokens of other kinds of the rest may be
  // left out. Those three kinds come out as before, in the same order and under the same
  // queue and template limits.
  void SkipPlainWords(bool skip) { m_skipPlainWords = skip; }

 private:
  struct Token {
    const char* text;
    int32_t length;
    int kind;
  };
  struct UrlAnalysis;  // the URL analysis buffers
  struct WordMemo;     // the results of the words classified so far (DocWordsMemo.cpp)

  // A word's result depends on its bytes, its URL start and the two flags in the key, and
  // on the queue and template room left, which ReplayWord and RememberWord check.
  // The key lives in the memory and is rewritten by the next call.
  const std::string& MemoKey(const char* word, int32_t length, int32_t urlStart);
  bool ReplayWord(const std::string& key);
  void RememberWord(const std::string& key, int fillBefore, int32_t templatesBefore);

  void FillQueue();  // runs the production loop until a token is queued or the text ends
  void CollectNumericOutputs();
  bool ScanWord();  // one pass of the production loop over the text; false at the end
  void PassPlainWords(const char* base, int32_t end);
  // marked: the word holds '.', ':' or '@'.
  void Classify(const char* word, int32_t length, int32_t urlStart, bool phone, bool spaced, bool marked);
  void ClassifyWord(const char* word, int32_t length, int32_t urlStart);
  void QueueTemplateOutputs(const char* url, int32_t length);
  void QueueToken(const char* text, int32_t length, int kind);
  void AnalyzeWord(const char* text, int32_t length, int kind);
  void AnalyzeDomainWord(const char* text, int32_t length, int kind);
  void AnalyzeSpacedWord(const char* text, int32_t length);
  void AnalyzePlainWord(const char* text, int32_t length);
  void QueuePathWords(const char* decoded, int32_t length);
  bool AnalyzeUrlText(const char* text, int32_t length, bool emailRules);
  void DecodeUrl(const char* text, int32_t length);  // the first steps: user part, decoded text
  // The rest: host, marks. With hostParts false only the host's end is found (the host, its
  // labels, domain top, prefix and suffix are not filled), which is all the templates need.
  bool AnalyzeDecodedUrl(bool emailRules, bool hostParts);
  bool AnalyzeHost(const char* url, int32_t length, bool emailRules, bool hostParts);
  int32_t ApplyTemplates();  // adds the URL's template outputs; returns the first one's index
  void QueueTemplatesFrom(int32_t first);
  bool UrlHasUser() const;
  void QueueDomainTop();

  std::string m_text;  // zero-terminated copy
  int32_t m_pos = 0;
  int m_mode = 0;
  Token m_queue[kQueueSize];
  int m_fill = 0;
  int m_read = 0;

  NumericMatcher* m_matcher = nullptr;
  std::string m_numericTexts;  // the numeric outputs one after the other
  std::vector<std::pair<int32_t, int32_t>> m_numericOutputs;  // offset, length in m_numericTexts
  std::vector<std::pair<int32_t, int32_t>> m_regions;  // [start, end) of each output's match
  size_t m_nextOutput = 0;
  size_t m_nextRegion = 0;
  int32_t m_longRunEnd = 0;  // end of the last word run found longer than kMaxWord
  bool m_numericDone = false;

  char m_phoneFull[kBufferSize];
  char m_phoneArea[kBufferSize];
  char m_spaced[kBufferSize];
  char m_port[16];
  char m_nested[kUrlBufferSize];
  char m_wordCopy[kMaxWord + 1];
  std::unique_ptr<UrlAnalysis> m_url;
  std::unique_ptr<WordMemo> m_memo;  // made for the first long text
  bool m_useMemo = false;            // the text is long: words are remembered
  bool m_foundAsBare = false;
  QrvStringVector m_templateOutputs;
  bool m_ended = false;
  bool m_skipPlainWords = false;
};
