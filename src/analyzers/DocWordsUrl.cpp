// The document tokenizer's URL analysis: the user part, the decoded URL, the host with its
// labels, registered-domain top, prefix and suffix, the port and the path words, nested
// URLs and the extended URL templates; and the word measures shared with the word scan.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <cstring>
#include <strings.h>

#include "analyzers/BoundedCopy.h"
#include "analyzers/ByteTable.h"
#include "analyzers/DocWords.h"
#include "analyzers/DocWordsText.h"
#include "analyzers/DocWordsUrlAnalysis.h"
#include "analyzers/IpAddressClasses.h"
#include "analyzers/UrlTemplates.h"
#include "analyzers/UrlText.h"
#include "model/QrvString.h"

using namespace docwords;


namespace {

// Top-level labels after which the registered domain is the last two labels.
constexpr std::string_view kTwoLabelTops[] = {"to", "us", "ru", "nl", "tv", "bg", "ie", "mu", "de",
                                              "fr", "it", "st", "lt", "pl", "info", "name"};
constexpr std::string_view kGenericTops[] = {"com", "net", "gov", "edu", "mil", "org", "biz", "info", "name"};
constexpr int kMaxHostScan = 255;  // hosts scanned this far or more are taken as they are
constexpr int kAddressParts = 4;          // bytes of an IPv4 address, labels of a dotted one
constexpr int kMinRegisteredLabels = 3;   // fewer labels make the host its own domain top
constexpr size_t kGenericTopLength = 3;   // "com", "net", ...: the domain is two labels
constexpr int kDotsAfterLooseBytes = 2;   // '_' and '\'' count only while this many dots follow
constexpr int32_t kMinNumericHostDigits = 8;    // a decimal address has 8 to 10 digits
constexpr int32_t kMaxNumericHostDigits = 10;
constexpr long long kMaxNumericHostValue = 2147483647LL;  // larger numbers saturate here

// A leading fragment runs over the first set of bytes and ends at the last of the second
// set in it (or the byte just after it). One table holds both: kFragmentRun, kFragmentEnd.
constexpr uint8_t kFragmentRun = 1, kFragmentEnd = 2;
constexpr std::array<uint8_t, 256> FragmentClasses() {
  constexpr std::array<bool, 256> run = MakeByteTable(IsAlnum, "#%&-.;_");
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) classes[b] = static_cast<uint8_t>(run[b] ? kFragmentRun : 0);
  for (const char* p = "&;=~"; *p != '\0'; ++p) classes[static_cast<unsigned char>(*p)] |= kFragmentEnd;
  return classes;
}
constexpr std::array<uint8_t, 256> kFragmentClasses = FragmentClasses();
uint8_t FragmentClassOf(char c) { return kFragmentClasses[static_cast<unsigned char>(c)]; }

}  // namespace

namespace docwords {

int32_t WordLength(const char* text, int32_t length, bool urlRules, bool* separator, bool* dollar) {
  *separator = false;
  *dollar = false;
  if (length <= 0) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (urlRules) {
    auto isSep = [](unsigned char c) { return c == '&' || c == '.' || c == '/' || c == '?'; };
    if (isSep(p[0])) {
      *separator = true;
      return 1;
    }
    int32_t n = 1;
    while (n < length && !isSep(p[n])) ++n;
    return n;
  }
  if (!IsAlnum(p[0])) {
    if (p[0] == '$' && length > 1 && ascii::IsDigit(p[1])) {
      *dollar = true;
    } else {
      *separator = true;
      return 1;
    }
  }
  int32_t n = 1;
  while (n < length) {
    const unsigned char c = p[n];
    const bool prevAlnum = IsAlnum(p[n - 1]);
    const bool nextAlnum = n + 1 < length && IsAlnum(p[n + 1]);
    const bool nextDigit = n + 1 < length && ascii::IsDigit(p[n + 1]);
    if (IsAlnum(c)) {
      ++n;
    } else if (c == '$' && prevAlnum && nextAlnum) {
      ++n;
    } else if ((c == ',' || c == '/') && ascii::IsDigit(p[n - 1]) && nextDigit) {
      ++n;
    } else if ((c == '.' || c == ':' || c == '_' || c == '\'' || c == '-') && prevAlnum && nextAlnum) {
      ++n;
    } else if (c == '%') {
      if (ascii::IsDigit(p[n - 1])) ++n;
      break;
    } else {
      break;
    }
  }
  return n;
}

// A spaced-out word: at least five letters or digits, each followed by the same single
// separator byte (blank, '-', '.', '_', '*' or '+') before the next one.
int32_t SpacedWordLength(const char* text, int32_t length) {
  constexpr int kMinLetters = 5;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (length < 3 || !IsAlnum(p[0])) return 0;
  const unsigned char sep = p[1];
  if (std::strchr(" -._*+", sep) == nullptr || sep == 0) return 0;
  int letters = 1;
  int32_t i = 1;
  while (i + 1 < length && p[i] == sep && IsAlnum(p[i + 1]) && (i + 2 >= length || !IsAlnum(p[i + 2]))) {
    ++letters;
    i += 2;
  }
  return letters >= kMinLetters ? i : 0;
}

}  // namespace docwords

bool IsPlausibleDomainTop(const char* text) {
  if (text == nullptr) return false;
  if (StartsNoCase(text, "cid")) return true;
  if (StartsNoCase(text, "http://")) text += 7;
  else if (StartsNoCase(text, "https://")) text += 8;
  const size_t n = std::strcspn(text, ":@/");
  // Labels: one to three dots, no empty label, none longer than 63 bytes; the last label is
  // a generic top-level label or two to six ASCII letters (a country or a newer top label).
  int dots = 0;
  size_t labelStart = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && text[i] != '.') continue;
    if (i == labelStart || i - labelStart > 63) return false;
    if (i < n) {
      ++dots;
      labelStart = i + 1;
    }
  }
  if (dots < 1 || dots > 3) return false;
  const char* last = text + labelStart;
  const size_t lastLength = n - labelStart;
  for (std::string_view top : kGenericTops)
    if (lastLength == top.size() && StartsNoCase(last, top.data())) return true;  // literals: terminated
  if (lastLength < 2 || lastLength > 6) return false;
  for (size_t i = 0; i < lastLength; ++i)
    if (!ascii::IsAlpha(static_cast<unsigned char>(last[i]))) return false;
  return true;
}

bool DocWords::UrlHasUser() const { return m_url && m_url->hasUser; }

void DocWords::QueueDomainTop() {
  QueueToken(m_url->domainTop, static_cast<int32_t>(std::strlen(m_url->domainTop)), DOMAIN_TOP);
}

// A host is, in this order of preference: a dotted address, a decimal number standing for
// an address, a name with a registered domain (three labels or more), or taken whole.
bool DocWords::AnalyzeHost(const char* url, int32_t length, bool emailRules, bool hostParts) {
  UrlAnalysis& u = *m_url;
  UrlAnalysis::HostScan scan = u.ParseLabels(url, length, hostParts);
  if (!hostParts) {
    // Every form below is accepted once a label byte (and with the e-mail rules, a dot) was
    // seen; else the labels are needed to tell.
    if (scan.anyLabelByte && (!emailRules || scan.anyDot)) return true;
    scan = u.ParseLabels(url, length, true);
  }
  if (u.TakeDottedAddress() || u.TakeNumericHost(scan)) return true;
  if ((emailRules && !scan.anyDot) || !scan.anyLabelByte) return false;
  if (u.labelCount >= kMinRegisteredLabels && scan.end < kMaxHostScan)
    u.TakeRegisteredDomain();
  else
    u.TakeWholeHost(url, scan.end);
  return true;
}

// Splits the host at the start of url into labels (the first kMaxLabels are kept, each cut
// to its buffer; none without copy). '_' and '\'' belong to a label only while two dots or more follow, so
// never to the registered domain.
DocWords::UrlAnalysis::HostScan DocWords::UrlAnalysis::ParseLabels(const char* url, int32_t length, bool copy) {
  HostScan found;
  // The dots still to come matter only at a '_' or '\'' (seldom in a host): the dots of the
  // whole text are counted there, once.
  int dotsPassed = 0, dots = -1;
  int32_t labelStart = 0;
  labelCount = 0;
  auto closeLabel = [&](int32_t end) {
    if (copy && labelCount < kMaxLabels)
      BoundedCopy(labels[labelCount++], std::string_view(url + labelStart, end - labelStart), kBufferSize);
  };
  int32_t i = 0;
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == '.') {
      closeLabel(i);
      labelStart = i + 1;
      ++dotsPassed;
      found.anyDot = true;
    } else if (IsAlnum(c) || c == '!' || c == '-') {
      found.anyLabelByte = true;
    } else if (c == '_' || c == '\'') {
      if (dots < 0) dots = static_cast<int>(std::count(url, url + length, '.'));
      if (dots - dotsPassed < kDotsAfterLooseBytes) break;
      found.anyLabelByte = true;
    } else {
      break;
    }
  }
  closeLabel(i);
  hostEnd = found.end = i;
  return found;
}

// "10.1.2.3", "10.258", "0x0a.1.2.3": a reserved address becomes "internal_IP".
bool DocWords::UrlAnalysis::TakeDottedAddress() {
  if (labelCount > kAddressParts) return false;
  const char* parts[kAddressParts];
  for (int i = 0; i < labelCount; ++i) parts[i] = labels[i];
  const DottedForm form = ParseDottedAddress(parts, labelCount, address);
  if (form == kNotAnAddress) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
  if (IsReservedPrefix(text)) {
    BoundedCopy(host, "internal_IP", kBufferSize);
  } else {
    isAddress = true;
    unusual = form == kUnusualForm;
    BoundedCopy(host, text, kBufferSize);
  }
  std::snprintf(prefix, kBufferSize, "%d.%d.%d", address[0], address[1], address[2]);
  std::strcpy(domainTop, host);
  return true;
}

// "167838211" for 10.1.2.3: one label of 8 to 10 decimal digits and no dot.
bool DocWords::UrlAnalysis::TakeNumericHost(const HostScan& scan) {
  if (scan.anyDot || scan.end < kMinNumericHostDigits || labelCount != 1) return false;
  const char* label = labels[0];
  const size_t digits = std::strlen(label);
  if (digits < static_cast<size_t>(kMinNumericHostDigits) || digits > static_cast<size_t>(kMaxNumericHostDigits) ||
      std::strspn(label, "0123456789") != digits)
    return false;
  long long value = 0;
  for (const char* p = label; *p; ++p) value = std::min(value * 10 + (*p - '0'), kMaxNumericHostValue);
  for (int i = 0; i < kAddressParts; ++i) address[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  std::snprintf(host, kBufferSize, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
  std::strcpy(domainTop, host);
  std::snprintf(prefix, kBufferSize, "%d.%d.%d", address[0], address[1], address[2]);
  isAddress = true;
  return true;
}

// The registered domain is the last two labels after a three-letter or a listed top label,
// else the last three; trailing non-letters are cut from it. The first label is the prefix,
// the last the suffix.
void DocWords::UrlAnalysis::TakeRegisteredDomain() {
  const int n = labelCount;
  const char* last = labels[n - 1];
  const std::string_view lastLabel(last);
  bool twoLabels = lastLabel.size() == kGenericTopLength;
  for (std::string_view top : kTwoLabelTops) twoLabels |= lastLabel == top;
  int first = twoLabels ? n - 2 : n - 3;
  if (labels[first][0] == '\0' && first > 0) --first;
  // All labels joined by dots (every label is shorter than kBufferSize); the domain top is
  // the part from the label `first` on.
  char joined[kMaxLabels * (kBufferSize + 1)];
  size_t length = 0, topStart = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0) joined[length++] = '.';
    if (i == first) topStart = length;
    const size_t label = std::strlen(labels[i]);
    std::memcpy(joined + length, labels[i], label);
    length += label;
  }
  size_t top = length - topStart;
  while (top > 0 && !IsLetter(static_cast<unsigned char>(joined[topStart + top - 1]))) --top;
  BoundedCopy(domainTop, std::string_view(joined + topStart, top), kBufferSize);
  BoundedCopy(host, std::string_view(joined, length), kBufferSize);
  std::strcpy(suffix, last);
  if (first > 0) std::strcpy(prefix, labels[0]);
}

// A host of one or two labels, or one too long to split, is its own domain top (cut at
// kMaxHostScan bytes).
void DocWords::UrlAnalysis::TakeWholeHost(const char* url, int32_t end) {
  const int32_t take = end < kMaxHostScan ? end : kMaxHostScan;
  BoundedCopy(host, std::string_view(url, take), kBufferSize);
  BoundedCopy(domainTop, std::string_view(url, take), kBufferSize);
  if (labelCount == 2) std::strcpy(suffix, labels[1]);
}

bool DocWords::AnalyzeUrlText(const char* text, int32_t length, bool emailRules) {
  DecodeUrl(text, length);
  return AnalyzeDecodedUrl(emailRules, true);
}

void DocWords::DecodeUrl(const char* text, int32_t length) {
  // Default-initialised: Reset sets what is read before being written (no 5 KB clearing).
  if (!m_url) m_url.reset(new UrlAnalysis);
  UrlAnalysis& u = *m_url;
  u.Reset();
  // User part: "user@" before the host, over URL bytes (an escape "%hh" among them). Only
  // an '@' after the first byte makes one.
  const bool anyAt = length > 1 && std::memchr(text + 1, '@', static_cast<size_t>(length - 1)) != nullptr;
  for (int32_t i = 0; anyAt && i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool escape = c == '%' && i + 2 < length && ascii::IsHexDigit(static_cast<unsigned char>(text[i + 1])) &&
                        ascii::IsHexDigit(static_cast<unsigned char>(text[i + 2]));
    if (!(IsUrlByte(c) || escape) || c == ',' || c == '/' || c == ';') break;
    if (c == '@' && i > 0) {
      DecodeUrlText(text, i, u.user, kBufferSize, true, false);
      if (char* underscore = std::strchr(u.user, '_')) *underscore = '\0';
      u.hasUser = true;
      text += i + 1;
      length -= i + 1;
      break;
    }
  }
  // Leading fragment: "x=www.host" and "a&b;www.host" lose what comes before the host.
  int32_t run = 0, cut = -1;
  for (; run < length && (FragmentClassOf(text[run]) & kFragmentRun); ++run)
    if (FragmentClassOf(text[run]) & kFragmentEnd) cut = run;
  if (run < length && (FragmentClassOf(text[run]) & kFragmentEnd)) cut = run;
  text += cut + 1;
  length -= cut + 1;
  DecodeUrlText(text, length, u.decoded, kUrlBufferSize, true, false, &u.decodedLength);
}

bool DocWords::AnalyzeDecodedUrl(bool emailRules, bool hostParts) {
  UrlAnalysis& u = *m_url;
  if (!AnalyzeHost(u.decoded, u.decodedLength, emailRules, hostParts)) {
    u.decoded[0] = '\0';
    u.decodedLength = u.hostEnd = 0;
    return false;
  }
  // Mark the first '$' or broken escape after the host, else its first non-URL byte.
  char* after = u.decoded + u.hostEnd;
  const int32_t rest = u.decodedLength - u.hostEnd;
  for (int32_t i = 0; i < rest; ++i) {
    const bool broken = after[i] == '%' && rest - i > 2 &&
                        !(ascii::IsHexDigit(static_cast<unsigned char>(after[i + 1])) && ascii::IsHexDigit(static_cast<unsigned char>(after[i + 2])));
    if (after[i] == '$' || broken) {
      after[i] = '!';
      return true;
    }
  }
  for (int32_t i = 0; i < rest; ++i) {
    if (!IsUrlByte(static_cast<unsigned char>(after[i])) && after[i] != '%') {
      after[i] = '~';
      break;
    }
  }
  return true;
}

void DocWords::AnalyzeDomainWord(const char* text, int32_t length, int kind) {
  if (!AnalyzeUrlText(text, length, kind == WM_EDOMAIN)) return;
  UrlAnalysis& u = *m_url;
  auto queue = [this](const char* t, int k) { QueueToken(t, static_cast<int32_t>(std::strlen(t)), k); };
  if (u.isAddress) queue("RAW_IP", DOMAIN_PREFIX);
  if (u.isAddress && u.unusual) queue("HEX_RAW_IP", REG_EXP);
  if (kind == WM_EDOMAIN) {
    queue(u.host, DOMAIN_ENTIRE);
    queue(u.domainTop, EDOMAIN_TOP);
  } else if (u.hasUser && m_foundAsBare) {
    queue(u.domainTop, EDOMAIN_TOP);
  } else {
    queue(u.domainTop, DOMAIN_TOP);
    queue(u.host, DOMAIN_ENTIRE);
  }
  queue(u.prefix, DOMAIN_PREFIX);
  if (u.suffix[0] != '\0') queue(u.suffix, DOMAIN_SUFFIX);
  if (u.hasUser) {
    queue("USER", DOMAIN_PREFIX);
    queue(u.user, DOMAIN_USER);
  }
  QueuePathWords(u.decoded + u.hostEnd, u.decodedLength - u.hostEnd);
}

void DocWords::QueuePathWords(const char* p, int32_t length) {
  int32_t i = 0;
  if (length >= 2 && p[0] == ':' && ascii::IsDigit(static_cast<unsigned char>(p[1]))) {
    int32_t digits = 1;
    while (1 + digits < length && ascii::IsDigit(static_cast<unsigned char>(p[1 + digits]))) ++digits;
    if (!(digits == 2 && p[1] == '8' && p[2] == '0')) {
      m_port[0] = ':';
      BoundedCopy(m_port + 1, std::string_view(p + 1, digits), sizeof m_port - 1);
      QueueToken(m_port, static_cast<int32_t>(std::strlen(m_port)), URL_PATH);
      QueueToken("ns_port", 7, URL_PATH);
    }
    i = 1 + digits;
  }
  while (i < length) {
    bool separator = false, dollar = false;
    const int32_t n = WordLength(p + i, length - i, true, &separator, &dollar);
    if (!separator) {
      QueueToken(p + i, n, URL_PATH);
      if (n > 4 && m_nested[0] == '\0' && (strncasecmp(p + i, "url=", 4) == 0 || strncasecmp(p + i, "www.", 4) == 0)) {
        int32_t j = i + 4;
        if (length - j >= 5 && strncasecmp(p + j, "http:", 5) == 0) j += 5;
        for (int slash = 0; slash < 2 && j < length && p[j] == '/'; ++slash) ++j;
        if (j < length && IsLetter(static_cast<unsigned char>(p[j]))) BoundedCopy(m_nested, std::string_view(p + j, length - j), kUrlBufferSize);
      }
    }
    i += n;
  }
}

int32_t DocWords::ApplyTemplates() {
  const int32_t before = m_templateOutputs.Count();
  if (m_url && m_url->decodedLength > 0)
    ApplyUrlTemplates(QrvString(m_url->decoded, m_url->decodedLength), m_templateOutputs);
  return before;
}

void DocWords::QueueTemplatesFrom(int32_t first) {
  for (int32_t i = first; i < m_templateOutputs.Count(); ++i) {
    const QrvString* out = m_templateOutputs.At(i);
    QueueToken(out->CStr(), out->Length(), PUBLICWEBHOST_DOMAIN_ENTIRE);
  }
}
