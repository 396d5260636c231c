// Login-address checks (see LoginAddress.h).
#include "addin/LoginAddress.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// CR and LF are trimmed as well as blanks, unlike TrimBlanks, so a header value ending in a line
// break can still be accepted.
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Only spaces and tabs are trimmed around each domain entry.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The host of an address after its scheme: up to '/', '?' or '#', after any "user@", before
// any ":port".
std::string HostOf(std::string_view rest) {
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  size_t colon = authority.find(':');
  return Lower(authority.substr(0, colon));
}

bool HostIsTrusted(const std::string& host, const std::string& trustedDomains, bool* anyListed) {
  *anyListed = false;
  std::string_view list(trustedDomains);
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string domain = Lower(TrimBlanks(list.substr(0, comma)));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // Empty entries from ",," or a trailing comma are skipped and do not set anyListed.
    if (domain.empty()) continue;
    *anyListed = true;
    if (host == domain) return true;
    // Worked example: host "mail.example.com" with domain "example.com" matches because the
    // character before the suffix is '.'; "badexample.com" fails that test.
    if (host.size() > domain.size() + 1 && host.ends_with(domain) &&
        host[host.size() - domain.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace

std::string TrimLoginAddress(const std::string& value) {
  size_t begin = 0;
  size_t end = value.size();
  while (begin < end && IsTrimmed(value[begin])) ++begin;
  while (end > begin && IsTrimmed(value[end - 1])) --end;
  return value.substr(begin, end - begin);
}

bool IsAcceptableLoginAddress(const std::string& address, const std::string& trustedDomains,
                              std::string* reason) {
  auto refuse = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  // The length check runs first, so an overlong address is refused on length even without a
  // scheme.
  if (address.size() > kMaxLoginAddressBytes) return refuse("longer than 2048 bytes");
  // Spaces are refused too, so the caller must trim with TrimLoginAddress before checking.
  for (unsigned char c : address)
    if (c <= ' ' || c == 0x7F) return refuse("blank or control character inside");
  size_t schemeLength = 0;
  if (strncasecmp(address.c_str(), "http://", 7) == 0) schemeLength = 7;
  if (strncasecmp(address.c_str(), "https://", 8) == 0) schemeLength = 8;
  if (schemeLength == 0) return refuse("not an http:// or https:// address");
  std::string host = HostOf(std::string_view(address).substr(schemeLength));
  if (host.empty()) return refuse("no host");
  bool anyListed = false;
  // A list with no usable domain puts no restriction on the host; otherwise a host outside it is
  // refused.
  if (!HostIsTrusted(host, trustedDomains, &anyListed) && anyListed)
    return refuse("host not in Trusted Login Domains");
  return true;
}
