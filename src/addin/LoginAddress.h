// The login address that incoming mail may carry ("X-Qrv-loginurl"). Anyone can send such a
// mail, and the address decides which page the "Quorvane ES" button opens (and, without an
// "Update Server URL", where the configuration comes from), so a value is taken only when it
// is a plain web address and, when "Trusted Login Domains" lists domains, on one of them.
#pragma once

#include <string>

// An address longer than this is refused (the longest address browsers take).
constexpr size_t kMaxLoginAddressBytes = 2048;

// The value with blanks, tabs, CR and LF removed at both ends.
std::string TrimLoginAddress(const std::string& value);

// True when the trimmed address may be stored: "http://" or "https://" (any case) with a
// host, no blank or control character, at most kMaxLoginAddressBytes; and, when
// trustedDomains (comma-separated, blanks around names ignored) names any domain, a host
// (port and user part aside, any case) equal to one of them or ending in "." + one of them.
// Otherwise false with the reason.
bool IsAcceptableLoginAddress(const std::string& address, const std::string& trustedDomains,
                              std::string* reason);
