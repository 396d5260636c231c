// Taking URLs apart. Inputs are words of untrusted message text; every step works on owned
// copies through the bounded QrvString operations, so no index leaves the text.
#include "analyzers/UrlParts.h"

#include <strings.h>

#include <cstring>

#include "analyzers/DomainNames.h"
#include "analyzers/IpAddressClasses.h"
#include "analyzers/UrlText.h"
#include "model/AsciiClass.h"

namespace {

constexpr int kMaxSchemeIndex = 6;    // a separator further in is not a scheme
constexpr int kMaxEmailLabels = 9;    // a tenth label makes the address invalid

// Index of the last `byte` before position `before`, or -1.
int32_t LastIndexBefore(const QrvString& text, char byte, int32_t before) {
  const char* s = text.CStr();
  for (int32_t i = before - 1; i >= 0; --i)
    if (s[i] == byte) return i;
  return -1;
}

QrvString After(const QrvString& text, int32_t index) {
  QrvString out;
  // With index -1 (no dot found) the copy starts at 0, so the whole text is returned.
  text.Substring(out, index + 1, text.Length());
  return out;
}

void AsciiLower(QrvString& text) {
  for (int32_t i = 0; i < text.Length(); ++i) {
    const char c = text.CharAt(i);
    if (c >= 'A' && c <= 'Z') text.SetCharAt(i, static_cast<char>(c - 'A' + 'a'));
  }
}

// Step 4 of the split: host, port and the terminator of the host part; false for the texts
// that are not split.
bool SplitHostAndPort(QrvString& t, UrlParts& parts) {
  const int32_t s = t.Find('/'), q = t.Find('?'), h = t.Find('#'), c = t.Find(':');
  if (c < 0 && s < 0 && q < 0 && h < 0) {
    parts.host = t;
    t.Clear();
    return true;
  }
  // A leading ':' with none of '/', '?', '#' after it would leave an empty host, so the text is
  // not split.
  if (c == 0 && s < 0 && q < 0 && h < 0) return false;
  if ((s >= 0 && q >= 0 && q < s) || (q >= 0 && h >= 0 && h < q) ||
      (s >= 0 && h >= 0 && h < s) || s == 0)
    return false;
  // The order checks above make the first present separator in the order '/', '?', '#' also the
  // earliest in the text. For "h:8080/a?b", c is 1 and s is 6, so host is "h", portText is ":8080"
  // and t keeps "/a?b".
  int32_t terminator = s >= 0 ? s : q >= 0 ? q : h >= 0 ? h : t.Length();
  // A ':' past the terminator belongs to the path or query, not to a port.
  if (c >= 1 && c < terminator) {
    t.Substring(parts.host, 0, c);
    t.Substring(parts.portText, c, terminator - c);
  } else {
    t.Substring(parts.host, 0, terminator);
  }
  t.Erase(0, terminator);
  return true;
}

bool IsEmailDomainByte(unsigned char c) {
  return ascii::IsAlnum(c) || c == '%' || c == '-' || c == '.';
}

bool IsTwoLabelCountry(const char* label) {
  static const char* const kLabels[] = {"to", "us", "ru", "nl", "tv", "bg",
                                        "ie", "mu", "de", "fr", "it", "info"};
  for (const char* known : kLabels)
    if (strcasecmp(label, known) == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<UrlParts> SplitUrl(const QrvString& url) {
  QrvString t(url);
  if (LooksLikeHttpUrl(t) && (t.CharAt(1) == 'h' || t.CharAt(1) == 'H')) t.Erase(0, 1);

  auto parts = std::make_unique<UrlParts>();
  int32_t a = t.Find(":/");
  const int32_t b = t.Find("://");
  if (b >= a) a = b;
  if (a >= 0 && a <= kMaxSchemeIndex) {
    t.Substring(parts->scheme, 0, a);
    t.Erase(0, b >= 0 ? a + 3 : a + 2);
  }

  // User information: removed only when no '/', '?', '#' follows or all three follow it.
  const int32_t at = t.Length() > 1 ? t.Find('@', 1) : -1;
  if (at >= 1) {
    const int32_t s = t.Find('/'), q = t.Find('?'), h = t.Find('#');
    if ((s < 0 && q < 0 && h < 0) || (s > at && q > at && h > at)) t.Erase(0, at + 1);
  }

  if (!SplitHostAndPort(t, *parts)) return nullptr;

  parts->labels = std::make_unique<QrvStringVector>();
  QrvString::Split(parts->host, '.', true, *parts->labels);

  int32_t pathEnd = t.FindAnyOf("?#");
  if (pathEnd < 0) pathEnd = t.Length();
  // The leading '/' is skipped, so "/a/b?x" gives pathEnd 4 and the path "a/b".
  t.Substring(parts->path, t.StartsWithChar('/') ? 1 : 0, t.StartsWithChar('/') ? pathEnd - 1 : pathEnd);
  t.Erase(0, pathEnd);

  if (t.StartsWithChar('?')) {
    int32_t queryEnd = t.Find('#');
    if (queryEnd < 0) queryEnd = t.Length();
    t.Substring(parts->query, 1, queryEnd - 1);
    t.Erase(0, queryEnd);
  }
  // Runs even without a query, so queryMap is never null after a split.
  parts->queryMap = ParseQueryString(parts->query);
  // At this point t is empty or starts with '?' or '#', so a remaining '#' starts the fragment.
  if (t.Find('#') >= 0) parts->fragment = t;
  return parts;
}

std::unique_ptr<QrvStringMap> ParseQueryString(const QrvString& query) {
  auto map = std::make_unique<QrvStringMap>();
  QrvString text(query);
  if (text.StartsWithChar('?')) text.Erase(0, 1);
  QrvStringVector pieces, fields;
  QrvString::Split(text, '&', false, pieces);
  for (int32_t i = 0; i < pieces.Count(); ++i) {
    QrvString::Split(*pieces.At(i), '=', false, fields);
    if (fields.Count() == 0) continue;
    QrvString value;
    // Fields after the first are joined again with '='. Splitting "c==d" gives "c", "" and "d", so
    // the value becomes "=d".
    for (int32_t f = 1; f < fields.Count(); ++f) {
      if (f > 1) value.AppendChar('=');
      value.Append(*fields.At(f));
    }
    map->Set(fields.At(0)->CStr(), value.CStr());
  }
  return map;
}

std::unique_ptr<UrlParts> ExtractRegisteredDomain(const QrvString& url) {
  QrvString copy(url);
  const bool http = LooksLikeHttpUrl(copy);
  if (copy.Find('@') >= 0 && !http) return nullptr;
  if (copy.StartsWithAt(0, "http://"))
    copy.Erase(0, 7);
  else if (copy.StartsWithAt(0, "https://"))
    copy.Erase(0, 8);

  auto parts = std::make_unique<UrlParts>();
  QrvString host;
  const int32_t cut = copy.FindAnyOf("/?#");
  if (cut >= 0) {
    copy.Substring(host, 0, cut);
    copy.Substring(parts->rest, cut, copy.Length() - cut);
  } else {
    host = copy;
    parts->rest = "/";
  }
  const int32_t colon = host.Find(':');
  // The port is cut from the host before the suffix lookup.
  if (colon >= 0) host.Erase(colon, host.Length() - colon);

  // Only http(s) URLs are normalised. Bare hosts are looked up as written.
  parts->domain = GetDomainParts(host, http);
  if (parts->domain == nullptr) return nullptr;
  return parts;
}

std::unique_ptr<DomainParts> GetDomainParts(QrvString& host, bool normalise) {
  if (normalise) NormalizeHost(host);
  auto parts = std::make_unique<DomainParts>();
  if (IsNumericHost(host)) {
    if (IsReservedPrefix(host.CStr())) return nullptr;
    parts->domain = host;
    return parts;
  }
  // n, m and k are the last three dots. For "a.b.co.uk" they are 3, 1 and -1, so last is "uk", two
  // is "co.uk" and three is the whole host. When "co.uk" is public, the domain is "a.b.co.uk". The
  // search stops at a dot in position 0.
  const int32_t n = LastIndexBefore(host, '.', host.Length());
  const int32_t m = n > 0 ? LastIndexBefore(host, '.', n) : -1;
  const int32_t k = m > 0 ? LastIndexBefore(host, '.', m) : -1;
  const QrvString last = After(host, n), two = After(host, m), three = After(host, k);
  if (!IsPublicSuffix(last)) return nullptr;
  if (IsPublicSuffix(two)) {
    parts->suffix = two;
    parts->domain = three;
  } else {
    parts->suffix = last;
    parts->domain = two;
  }
  return parts;
}

void NormalizeHost(QrvString& host) {
  QrvString collapsed;
  const char* s = host.CStr();
  for (int32_t i = 0; i < host.Length(); ++i)
    if (!(s[i] == '.' && i > 0 && s[i - 1] == '.')) collapsed.AppendChar(s[i]);
  if (collapsed.StartsWithChar('.')) collapsed.Erase(0, 1);
  if (collapsed.Length() > 0 && collapsed.CharAt(collapsed.Length() - 1) == '.')
    collapsed.Erase(collapsed.Length() - 1, 1);
  if (IsNumericHost(collapsed)) NormalizeNumericHost(collapsed);
  QrvString result;
  for (int32_t i = 0; i < collapsed.Length(); ++i)
    if (collapsed.CharAt(i) != '\n') result.AppendChar(collapsed.CharAt(i));
  AsciiLower(result);
  host = std::move(result);
}

bool GetEmailDomain(const char* address, const char** domain, const char** registered) {
  if (domain != nullptr) *domain = nullptr;
  if (registered != nullptr) *registered = nullptr;
  if (address == nullptr) return false;
  const char* start = std::strchr(address, '@');
  if (start == nullptr) return false;
  ++start;
  if (std::strchr(start, '.') == nullptr) return false;

  const char* labels[kMaxEmailLabels];
  int count = 0;
  for (const char* p = start; *p != '\0'; ++p) {
    if (!IsEmailDomainByte(static_cast<unsigned char>(*p))) return false;
    // A label starts at the first byte or at a non-dot after a dot. The empty labels of ".."
    // therefore add no start.
    const bool starts = p == start || (p[-1] == '.' && *p != '.');
    if (!starts) continue;
    // A tenth label start fails before the array of nine could overflow.
    if (count == kMaxEmailLabels) return false;
    labels[count++] = p;
  }
  if (count == 0) return false;  // not reached: the domain holds at least a '.'

  const char* last = labels[count - 1];
  const bool twoLabels = std::strlen(last) == 3 || IsTwoLabelCountry(last);
  const int keep = twoLabels ? 2 : 3;
  if (domain != nullptr) *domain = start;
  // A domain with fewer labels than needed is its own registered domain.
  if (registered != nullptr) *registered = count >= keep ? labels[count - keep] : start;
  return true;
}
