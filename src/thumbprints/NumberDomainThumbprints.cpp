// Step 1, numbers and domains: phone numbers ("NM.i") and registered web domains ("DT.i") of
// the HTML text, its links, the plain text and the subject, each obscured, with its
// "plain." twin in clear. Candidates are collected in byte-ordered maps, so the indexes
// follow the order of the digits and domain texts, not their order in the message.
//
// Hostile input: the phone scanner keeps at most 63 digits and never reads past the text
// (the skip after "Date: " and the like stops at the end); tokens are cut to 190 bytes by
// the tokenizer's buffer; domain values are trimmed to 255 bytes before they are obscured.
#include <cstring>
#include <string>

#include "analyzers/DocWords.h"
#include "analyzers/UrlParts.h"
#include "model/QrvHashTable.h"
#include "model/QrvVector.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/ThumbprintEncoding.h"

namespace engine {
namespace {

constexpr char kPhonePrefix[] = "PHONE_FULL_";   // 11 bytes, stripped from phone keys
constexpr char kDomainPrefix[] = "DOMAIN_TOP_";  // 11 bytes, stripped from domain keys
constexpr int kPrefixLength = 11;
constexpr int32_t kMinPhoneDigits = 10;
constexpr int32_t kMaxPhoneDigits = 16;
constexpr int kDottedGroups = 3;          // a.b.c.d has three dots: not a phone number
const char* const kSkipTexts[] = {"SMTPSVC", "Virus Database: ", "Date: "};

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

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
                       int mode, NumericMatcher* matcher) {
  if (text == nullptr) return;
  if (domains != nullptr) CollectUrlDomains(*text, *domains, kDomainPrefix);
  if (phones != nullptr) {
    QrvString copy(*text);
    copy.Append("\n");
    ScanPhoneNumbers(copy.CStr(), copy.Length(), *phones);
  }
  DocWords words(text->CStr(), text->Length(), matcher, mode);
  words.SkipPlainWords(true);  // only phone, prefixed and domain tokens are read below
  char token[kTokenBufferSize];
  for (int k = words.NextToken(token, sizeof token); k != END_STATE;
       k = words.NextToken(token, sizeof token)) {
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

void ScanPhoneNumbers(const char* p, int32_t length, CandidateMap& map) {
  constexpr int32_t kNone = -1;
  char digits[kPhoneDigitsKept + 1];
  int32_t n = 0;
  int counters[10] = {};
  bool letterOrColon = false, separatorPending = false, formatted = false;
  int g = 0, v = 0;
  int32_t w = 0;
  auto reset = [&] {
    n = 0;
    g = 0;
    v = 0;
    for (int& c : counters) c = 0;
    letterOrColon = separatorPending = formatted = false;
  };
  for (int32_t i = 0; i < length && p[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (IsDigit(c)) {
      if (n == 0 && i > 0 && IsAsciiLetter(static_cast<unsigned char>(p[i - 1]))) letterOrColon = true;
      if (separatorPending) {
        separatorPending = false;
        formatted = true;
      }
      if (n < kPhoneDigitsKept) digits[n] = static_cast<char>(c);
      ++n;
      ++counters[c - '0'];
      w = kNone;
      v = std::min(v * 10 + (c - '0'), 256);  // only "above 255" matters
      if (v > 255) g = -1;
    } else if (IsAsciiLetter(c) || c < 0x20 || c >= 0x7F) {
      const bool endsInLetter = IsAsciiLetter(c) && i > 0 && IsDigit(static_cast<unsigned char>(p[i - 1]));
      if (n >= kMinPhoneDigits && n <= kMaxPhoneDigits && !endsInLetter && g != kDottedGroups &&
          formatted) {
        bool rejected = LooksLikeTimestamp(digits, n);
        for (int d = 0; d < 10 && !rejected; ++d) rejected = counters[d] > n / 2;
        if (!rejected) Add(map, std::string(kPhonePrefix) + std::string(digits, static_cast<size_t>(n)));
      }
      reset();
      if (w == kNone) w = i;
    } else if (c == '.') {
      if (g >= 0 && n > 0) ++g;
      w = kNone;
      v = 0;
    } else {
      if (n == 0) {
        bool matched = false;
        if (w != kNone) {
          for (const char* skip : kSkipTexts) {
            // Every skip text starts with a letter: a first byte that differs from it in
            // more than case rules the text out before the full comparison.
            if ((p[w] | 0x20) != (skip[0] | 0x20)) continue;
            const int32_t len = static_cast<int32_t>(std::strlen(skip));
            if (length - w >= len && strncasecmp(p + w, skip, static_cast<size_t>(len)) == 0) {
              matched = true;
              int32_t j = i + len;
              while (j < length && p[j] != ' ' && p[j] != '\0') ++j;
              if (j >= length || p[j] == '\0') return;
              w = kNone;
              i = j - 1;  // the space is the next byte scanned
              break;
            }
          }
        }
        if (matched) continue;
        if (c == '+') formatted = true;
      } else if (!letterOrColon) {
        if (c == '-' || c == '(' || c == ')') separatorPending = true;
        if (c == ':') letterOrColon = true;
      }
      w = kNone;
      if (g != 0 && g != kDottedGroups) g = -1;
    }
  }
}

void CollectUrlDomains(const QrvString& text, CandidateMap& map, const char* name) {
  const char* p = text.CStr();
  const int32_t length = text.Length();
  int32_t i = 0;
  while (i < length) {
    while (i < length && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n')) ++i;
    int32_t start = i;
    while (i < length && p[i] != ' ' && p[i] != '\t' && p[i] != '\n') ++i;
    if (i == start) break;
    int32_t end = i;
    if (end - start >= 2 && p[start] == '<' && p[end - 1] == '>') {
      ++start;
      --end;
    }
    const int32_t n = end - start;
    if (!(n >= 7 && std::memcmp(p + start, "http://", 7) == 0) &&
        !(n >= 8 && std::memcmp(p + start, "https://", 8) == 0))
      continue;
    QrvString word(p + start, n);
    std::unique_ptr<UrlParts> parts = ExtractRegisteredDomain(word);
    if (parts && parts->domain && !parts->domain->domain.IsEmpty())
      Add(map, std::string(name) + parts->domain->domain.CStr());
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
  // Both maps are ordered by their keys, so the order of the texts does not matter.
  if (html != nullptr) {
    CollectCandidates(html, &phones, &domains, 0, matcher);
    for (int32_t i = 0; links != nullptr && i < links->Count(); ++i)
      CollectCandidates(links->At(i), nullptr, &domains, 1, matcher);
  }
  CollectCandidates(text, &phones, &domains, 0, matcher);
  CollectCandidates(subject, &phones, &domains, 0, matcher);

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
