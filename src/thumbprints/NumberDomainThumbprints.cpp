// Step 1, numbers and domains: phone numbers ("NM.i") and registered web domains ("DT.i") of
// the HTML text, its links, the plain text and the subject, each obscured, with its
// "plain." twin in clear. Candidates are collected in byte-ordered maps, so the indexes
// follow the order of the digits and domain texts, not their order in the message.
//
// Hostile input: the phone scanner keeps at most 63 digits and never reads past the text
// (the skip after "Date: " and the like stops at the end); tokens are cut to 190 bytes by
// the tokenizer's buffer; domain values are trimmed to 255 bytes before they are obscured.
// Scans that read 8 bytes at a time do so only where 8 bytes remain before the text's end.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "analyzers/ByteTable.h"
#include "analyzers/DocWords.h"
#include "analyzers/UrlParts.h"
#include "model/AsciiClass.h"
#include "model/QrvHashTable.h"
#include "model/QrvVector.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/TextChunks.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace engine {
namespace {

constexpr char kPhonePrefix[] = "PHONE_FULL_";   // 11 bytes, stripped from phone keys
constexpr char kDomainPrefix[] = "DOMAIN_TOP_";  // 11 bytes, stripped from domain keys
constexpr int kPrefixLength = 11;
constexpr int32_t kMinPhoneDigits = 10;
constexpr int32_t kMaxPhoneDigits = 16;
constexpr int kDottedGroups = 3;          // a.b.c.d has three dots: not a phone number
constexpr const char* kSkipTexts[] = {"SMTPSVC", "Virus Database: ", "Date: "};


void Add(CandidateMap& map, std::string key) { ++map[std::move(key)]; }

// Number of width digits at pos.
int Number(const char* digits, int pos, int width) {
  int value = 0;
  for (int i = 0; i < width; ++i) value = value * 10 + (digits[pos + i] - '0');
  return value;
}

// Candidates of one text: phone numbers into phones, web domains into domains (either may
// be null). The tokenizer's words do not depend on the family collected, so one pass over
// the text serves both.
void CollectCandidates(const QrvString* text, CandidateMap* phones, CandidateMap* domains,
                       int mode, NumericMatcher* matcher, HostDomainCache& hosts, DocWords& words) {
  if (text == nullptr) return;
  if (domains != nullptr) CollectUrlDomains(*text, *domains, kDomainPrefix, &hosts);
  if (phones != nullptr) ScanPhoneNumbersOfLine(text->CStr(), text->Length(), *phones);
  words.Reset(text->CStr(), text->Length(), matcher, mode);
  char token[kTokenBufferSize];
  for (int k = words.PeekKind(); k != END_STATE; k = words.PeekKind()) {
    if (k != PHONE_FULL && k != PUBLICWEBHOST_DOMAIN_ENTIRE && k != PREFIXED_TOKEN) {
      words.NextToken(nullptr, 0);  // a kind not read here: not copied out
      continue;
    }
    words.NextToken(token, sizeof token);
    if (k == PHONE_FULL) {
      if (phones != nullptr) Add(*phones, std::string(kPhonePrefix) + token);
    } else if (k == PUBLICWEBHOST_DOMAIN_ENTIRE) {
      if (domains != nullptr && std::strchr(token, '!') == nullptr)
        Add(*domains, std::string(kDomainPrefix) + token);
    } else if (k == PREFIXED_TOKEN) {
      if (phones != nullptr && std::strncmp(token, kPhonePrefix, kPrefixLength) == 0 &&
          std::strncmp(token, "PHONE_FULL_+0", 13) != 0)
        Add(*phones, token);
    }
  }
}

}  // namespace

bool LooksLikeTimestamp(const char* digits, int32_t length) {
  if (length < 10 || length > 14 || digits[0] != '2' || digits[1] != '0') return false;
  const int a = Number(digits, 4, 2);
  const int b = Number(digits, 6, 2);
  if (!((a >= 1 && a <= 12 && b >= 1 && b <= 31) || (a >= 1 && a <= 31 && b >= 1 && b <= 12)))
    return false;
  const int width = (length == 11 || length == 13) ? 1 : 2;
  const int h = Number(digits, 8, width);
  const int m = length > 10 ? Number(digits, 8 + width, 2) : -1;
  const int s = length > 12 ? Number(digits, 10 + width, 2) : -1;
  return h >= 0 && h < 24 && m >= -1 && m < 60 && s >= -1 && s < 60;
}

namespace {

// A letter, a control or an 8-bit byte (not the zero byte): such a run ends a number.
constexpr bool IsRunClass(unsigned char c) {
  return c != '\0' && (ascii::IsAlpha(c) || c < 0x20 || c >= 0x7F);
}
constexpr std::array<bool, 256> kRunBytes = MakeByteTable(IsRunClass, "");

// First letters of the skip texts in either case: any other run start rules them all out.
constexpr std::array<bool, 256> SkipTextStarts() {
  std::array<bool, 256> starts{};
  for (const char* skip : kSkipTexts) {
    starts[static_cast<unsigned char>(skip[0] | 0x20)] = true;
    starts[static_cast<unsigned char>(skip[0] & ~0x20)] = true;
  }
  return starts;
}
constexpr std::array<bool, 256> kSkipTextStarts = SkipTextStarts();

// Printable ASCII other than letters, digits and '+': outside a number (and after a run that
// starts no skip text) such a byte changes nothing.
constexpr bool IsQuietClass(unsigned char c) {
  return c >= 0x20 && c < 0x7F && !ascii::IsAlnum(c) && c != '+';
}
constexpr std::array<bool, 256> kQuietBytes = MakeByteTable(IsQuietClass, "");

// One pass of the phone scan over a text. A number is a run of digits with what may stand
// between them; it ends at a letter or a control or 8-bit byte, where it is kept when it
// looks like a phone number.
class PhoneScanner {
 public:
  PhoneScanner(const char* text, int32_t length, CandidateMap& map)
      : m_text(text), m_length(length), m_map(map) {}

  // Scans the text; true when the scan reached its end (not a zero byte or a skip text
  // without a space behind it).
  bool Run() {
    int32_t i = 0;
    for (; i < m_length && m_text[i] != '\0'; ++i) {
      if (IsClean() && ((i = SkipQuiet(i)) >= m_length || m_text[i] == '\0')) return i >= m_length;
      const unsigned char c = static_cast<unsigned char>(m_text[i]);
      if (ascii::IsDigit(c)) {
        OnDigit(i, c);
        // The digits right after it: no separator waits and no run is open before them.
        while (i + 1 < m_length && ascii::IsDigit(static_cast<unsigned char>(m_text[i + 1])))
          AddDigit(static_cast<unsigned char>(m_text[++i]));
      } else if (IsRunByte(c)) {  // c is not the zero byte here
        OnNumberEnd(i, c);
        // The rest of a run of such bytes changes nothing: the number is closed, the run
        // has its start, and no byte of it follows a digit.
        while (i + 1 < m_length && IsRunByte(static_cast<unsigned char>(m_text[i + 1]))) ++i;
      } else if (c == '.') {
        OnDot();
      } else if (!OnOther(i, c)) {
        return false;
      }
    }
    return i >= m_length;
  }

  // A line feed after the text: it closes the number at the end as the scan would.
  void EndLine() { OnNumberEnd(m_length, '\n'); }

 private:
  static constexpr int32_t kNoRun = -1;   // no run of letters or control bytes just before
  static constexpr int kNotDotted = -1;   // the digits can no longer be a dotted address
  static constexpr int kMaxAddressByte = 255;

  static bool IsRunByte(unsigned char c) { return kRunBytes[c]; }

  // The end of the run of letters, control and 8-bit bytes from i on. The letters at its
  // start (most runs are words) are counted 8 bytes at a time when 8 bytes remain in the text.
  int32_t RunEnd(int32_t i) const {
    if (m_length - i >= 8) {
      const int letters = chunks::LeadingMarked(chunks::LetterBits(chunks::LoadChunk(m_text + i)));
      i += letters;
    }
    while (i < m_length && IsRunByte(static_cast<unsigned char>(m_text[i]))) ++i;
    return i;
  }

  // No number begun, no flag set and no run waiting for its end.
  bool IsClean() const {
    return m_digitCount == 0 && m_runStart == kNoRun && m_dotGroups == 0 && m_groupValue == 0 &&
           !m_afterLetterOrColon && !m_separatorPending && !m_formatted;
  }

  // From a clean state: skips what leaves it clean and returns the next byte that needs the
  // scan (a digit, '+', the zero byte, or the byte after a run that starts a skip text or
  // that a digit, '+' or the zero byte ends; m_runStart is then set as the scan sets it).
  // Dots and other punctuation change nothing here, nor does a run followed by one of them
  // when it starts no skip text (a dot after it never skips).
  int32_t SkipQuiet(int32_t i) {
    while (i < m_length) {
      const unsigned char c = static_cast<unsigned char>(m_text[i]);
      if (kQuietBytes[c]) {
        ++i;
        continue;
      }
      if (!IsRunByte(c)) return i;  // a digit, '+' or the zero byte
      const int32_t start = i;
      i = RunEnd(i);
      if (i < m_length && kQuietBytes[static_cast<unsigned char>(m_text[i])] &&
          (m_text[i] == '.' || SkipTextLength(start) < 0)) {
        ++i;
        continue;
      }
      m_runStart = start;
      return i;
    }
    return i;
  }

  bool FollowsDigit(int32_t i) const { return i > 0 && ascii::IsDigit(m_text[i - 1]); }
  bool FollowsLetter(int32_t i) const { return i > 0 && ascii::IsAlpha(m_text[i - 1]); }

  void OnDigit(int32_t i, unsigned char c) {
    if (m_digitCount == 0 && FollowsLetter(i)) m_afterLetterOrColon = true;
    if (m_separatorPending) {
      m_separatorPending = false;
      m_formatted = true;
    }
    m_runStart = kNoRun;
    AddDigit(c);
  }

  // The digit's part in the number, the same for every digit.
  void AddDigit(unsigned char c) {
    if (m_digitCount < kPhoneDigitsKept) m_digits[m_digitCount] = static_cast<char>(c);
    ++m_digitCount;
    ++m_digitCounts[c - '0'];
    // Only "above 255" matters: the value saturates just past it.
    m_groupValue = std::min(m_groupValue * 10 + (c - '0'), kMaxAddressByte + 1);
    if (m_groupValue > kMaxAddressByte) m_dotGroups = kNotDotted;
  }

  // A letter, a control or an 8-bit byte ends the number.
  void OnNumberEnd(int32_t i, unsigned char c) {
    const bool endsInLetter = ascii::IsAlpha(c) && FollowsDigit(i);
    if (m_digitCount >= kMinPhoneDigits && m_digitCount <= kMaxPhoneDigits && !endsInLetter &&
        m_dotGroups != kDottedGroups && m_formatted)
      KeepNumber();
    ResetNumber();
    if (m_runStart == kNoRun) m_runStart = i;
  }

  // Kept unless it reads as a time stamp or more than half its digits are one digit.
  void KeepNumber() {
    bool rejected = LooksLikeTimestamp(m_digits, m_digitCount);
    for (int d = 0; d < 10 && !rejected; ++d) rejected = m_digitCounts[d] > m_digitCount / 2;
    if (!rejected) Add(m_map, std::string(kPhonePrefix) + std::string(m_digits, static_cast<size_t>(m_digitCount)));
  }

  void OnDot() {
    if (m_dotGroups >= 0 && m_digitCount > 0) ++m_dotGroups;
    m_runStart = kNoRun;
    m_groupValue = 0;
  }

  // Any other byte. Before a number, a skip text ending here jumps to the next space; false
  // when that space is not in the text (the scan ends).
  bool OnOther(int32_t& i, unsigned char c) {
    if (m_digitCount == 0) {
      if (m_runStart != kNoRun) {
        const int32_t skipEnd = SkipTextEnd(i);
        if (skipEnd >= 0) {
          int32_t j = skipEnd;
          while (j < m_length && m_text[j] != ' ' && m_text[j] != '\0') ++j;
          if (j >= m_length || m_text[j] == '\0') return false;
          m_runStart = kNoRun;
          i = j - 1;  // the space is the next byte scanned
          return true;
        }
      }
      if (c == '+') m_formatted = true;
    } else if (!m_afterLetterOrColon) {
      if (c == '-' || c == '(' || c == ')') m_separatorPending = true;
      if (c == ':') m_afterLetterOrColon = true;
    }
    m_runStart = kNoRun;
    if (m_dotGroups != 0 && m_dotGroups != kDottedGroups) m_dotGroups = kNotDotted;
    return true;
  }

  // When the run before i starts with a skip text, i plus its length; else -1.
  int32_t SkipTextEnd(int32_t i) const {
    const int32_t len = SkipTextLength(m_runStart);
    return len < 0 ? -1 : i + len;
  }

  // The length of the skip text the text has at runStart, or -1.
  int32_t SkipTextLength(int32_t runStart) const {
    const char* run = m_text + runStart;
    if (!kSkipTextStarts[static_cast<unsigned char>(run[0])]) return -1;
    const int32_t left = m_length - runStart;
    for (const char* skip : kSkipTexts) {
      // Every skip text starts with two letters: first bytes that differ from them in more
      // than case rule the text out before the full comparison.
      const int32_t len = static_cast<int32_t>(std::strlen(skip));
      if (left < len || (run[0] | 0x20) != (skip[0] | 0x20) || (run[1] | 0x20) != (skip[1] | 0x20))
        continue;
      if (strncasecmp(run, skip, static_cast<size_t>(len)) == 0) return len;
    }
    return -1;
  }

  void ResetNumber() {
    // Between numbers (a run of letters) there is nothing to clear.
    if (m_digitCount == 0 && m_dotGroups == 0 && m_groupValue == 0 && !m_afterLetterOrColon &&
        !m_separatorPending && !m_formatted)
      return;
    m_digitCount = 0;
    m_dotGroups = 0;
    m_groupValue = 0;
    for (int& count : m_digitCounts) count = 0;
    m_afterLetterOrColon = m_separatorPending = m_formatted = false;
  }

  const char* m_text;
  const int32_t m_length;
  CandidateMap& m_map;
  char m_digits[kPhoneDigitsKept + 1];
  int32_t m_digitCount = 0;       // digits of the number so far (the first 63 are kept)
  int m_digitCounts[10] = {};     // how often each digit occurs in it
  bool m_afterLetterOrColon = false;  // it follows a letter or holds a ':': separators do not count
  bool m_separatorPending = false;    // a '-', '(' or ')' waits for the next digit
  bool m_formatted = false;           // a '+' before it, or a separator between its digits
  int m_dotGroups = 0;                // dots between its digit groups, or kNotDotted
  int m_groupValue = 0;               // value of the current digit group
  int32_t m_runStart = kNoRun;        // start of the run of letters or control bytes before
};

}  // namespace

void ScanPhoneNumbers(const char* p, int32_t length, CandidateMap& map) {
  PhoneScanner(p, length, map).Run();
}

void ScanPhoneNumbersOfLine(const char* p, int32_t length, CandidateMap& map) {
  PhoneScanner scanner(p, length, map);
  if (scanner.Run()) scanner.EndLine();
}

namespace {

// name + the registered domain of an http(s) link, or empty when it has none.
std::string DomainKeyOf(std::string_view link, const char* name) {
  std::unique_ptr<UrlParts> parts =
      ExtractRegisteredDomain(QrvString(link.data(), static_cast<int32_t>(link.size())));
  if (parts && parts->domain && !parts->domain->domain.IsEmpty())
    return std::string(name) + parts->domain->domain.CStr();
  return std::string();
}

// The bytes that separate the words of a text where links are looked for.
constexpr std::array<bool, 256> kLinkBlanks = MakeByteTable([](unsigned char) { return false; }, " \t\n");

}  // namespace

// Words are separated by spaces, tabs and line feeds; a word in angle brackets counts
// without them. Only words starting with "http://" or "https://" are links; each has a ':'
// right after its "http" or "https", so the scan goes from one ':' to the next (a rare byte
// in running text) and looks at the word around it only when that "http" starts the word
// (or follows its opening '<').
void CollectUrlDomains(const QrvString& text, CandidateMap& map, const char* name,
                       HostDomainCache* cache) {
  const std::string_view all(text.CStr(), static_cast<size_t>(text.Length()));
  const auto isBlank = [](char c) { return kLinkBlanks[static_cast<unsigned char>(c)]; };
  HostDomainCache localCache;
  HostDomainCache& keyOfHost = cache != nullptr ? *cache : localCache;
  size_t from = 0;
  for (size_t colon = all.find(':'); colon != std::string_view::npos; colon = all.find(':', from)) {
    from = colon + 1;
    size_t at;
    if (colon >= 4 && all.compare(colon - 4, 4, "http") == 0)
      at = colon - 4;
    else if (colon >= 5 && all.compare(colon - 5, 5, "https") == 0)
      at = colon - 5;
    else
      continue;
    size_t start = at;
    if (at > 0 && !isBlank(all[at - 1])) {
      if (all[at - 1] != '<' || (at > 1 && !isBlank(all[at - 2]))) continue;  // inside a word
      start = at - 1;
    }
    const size_t end = chunks::FindAnyOf3(all.data(), all.size(), colon, ' ', '\t', '\n');
    from = end;
    size_t first = start, last = end;
    if (last - first >= 2 && all[first] == '<' && all[last - 1] == '>') {
      ++first;
      --last;
    }
    const std::string_view word = all.substr(first, last - first);
    if (word.substr(0, 7) != "http://" && word.substr(0, 8) != "https://") continue;
    // The domain depends on the host alone, so each distinct host is taken apart once. A
    // zero byte in the link ends the text for the string operations of the extraction, so
    // such a link is taken apart on its own.
    const std::string_view afterScheme = word.substr(word[4] == 's' ? 8 : 7);
    if (afterScheme.find('\0') != std::string_view::npos) {
      const std::string key = DomainKeyOf(word, name);
      if (!key.empty()) Add(map, key);
      continue;
    }
    const size_t hostEnd = chunks::FindAnyOf3(afterScheme.data(), afterScheme.size(), 0, '/', '?', '#');
    const std::string_view host = afterScheme.substr(0, hostEnd);
    auto known = keyOfHost.find(host);
    if (known == keyOfHost.end()) known = keyOfHost.emplace(host, DomainKeyOf(word, name)).first;
    if (!known->second.empty()) ++map[known->second];
  }
}

void TrimDomainValue(QrvString& d) {
  if (d.Length() <= kMaxDomainValue) return;
  const int32_t slash = d.Find('/', 0);
  if (slash >= 0) d.Erase(slash < 256 ? kMaxDomainValue : slash, d.Length());
  if (d.Length() > kMaxDomainValue) d.Erase(0, d.Length() - kMaxDomainValue);
}

void AddNumberAndDomainThumbprints(NumericMatcher* matcher, QrvStringMap& table,
                                   const QrvString* text, const QrvString* html,
                                   const QrvStringVector* links, const QrvString* subject) {
  CandidateMap phones, domains;
  HostDomainCache hosts;
  // One tokenizer serves every text (Reset keeps its buffers and its memory of URL words).
  DocWords words(nullptr, 0, matcher, 0);
  words.SkipPlainWords(true);  // only phone, prefixed and domain tokens are read below
  // Both maps are ordered by their keys, so the order of the texts does not matter.
  if (html != nullptr) {
    CollectCandidates(html, &phones, &domains, 0, matcher, hosts, words);
    for (int32_t i = 0; links != nullptr && i < links->Count(); ++i)
      CollectCandidates(links->At(i), nullptr, &domains, 1, matcher, hosts, words);
  }
  CollectCandidates(text, &phones, &domains, 0, matcher, hosts, words);
  CollectCandidates(subject, &phones, &domains, 0, matcher, hosts, words);

  auto emit = [&table](const char* family, const QrvString& clear, int index) {
    QrvString obscured;
    if (!ObscureValue(clear, obscured)) return;
    QrvString key(family);
    key.AppendInt(index);
    table.Set(key.CStr(), obscured.CStr());
    QrvString plainKey("plain.");
    plainKey.Append(key);
    table.Set(plainKey.CStr(), clear.CStr());
  };
  int index = 0;
  for (const auto& [key, count] : phones) {
    const bool prefixed = key.compare(0, kPrefixLength, kPhonePrefix) == 0;
    QrvString digits(key.c_str() + (prefixed ? kPrefixLength : 0));
    emit("NM.", digits, index++);
  }
  index = 0;
  for (const auto& [key, count] : domains) {
    QrvString d(key.size() >= kPrefixLength ? key.c_str() + kPrefixLength : "");
    TrimDomainValue(d);
    emit("DT.", d, index++);
  }
}

}  // namespace engine
