// URLs taken apart: the split used by the extended URL templates, the registered domain of
// a URL or host (public-suffix rule), and the quick domain rule for e-mail addresses.
//
// Every function is reentrant. The public-suffix set and the reserved address prefixes are
// those of the domain-name module (IsPublicSuffix, IsReservedPrefix, IsNumericHost,
// NormalizeNumericHost); the suffix set is built once, on first use, under its own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "model/QrvHashTable.h"
#include "model/QrvString.h"
#include "model/QrvVector.h"

// The registered domain of a host.
struct DomainParts {
  QrvString domain;  // public suffix plus one label, or the whole address of an address host
  QrvString suffix;  // the public suffix matched; empty for an address host
};

// A URL in parts. SplitUrl fills scheme .. fragment (labels and queryMap are then never
// null); ExtractRegisteredDomain fills domain and rest. Members the operation does not fill
// stay empty or null. The record owns every member.
struct UrlParts {
  std::unique_ptr<DomainParts> domain;
  QrvString rest;        // from the first '/', '?' or '#' on, or "/" when there is none
  QrvString scheme;      // before "://" or ":/", empty when there is none
  QrvString host;        // as written (no case folding); may keep "user@" (see SplitUrl)
  std::unique_ptr<QrvStringVector> labels;  // host split at '.', pieces trimmed
  QrvString portText;    // ":8080", ':' included; empty when there is none
  QrvString path;        // without its leading '/'
  QrvString query;       // without its leading '?'
  std::unique_ptr<QrvStringMap> queryMap;  // ParseQueryString (query)
  QrvString fragment;    // from '#' (included) to the end
};

// Splits a URL (with or without scheme). Null for texts that are not a host followed by an
// optional port, path, query and fragment in that order: a text starting with '/' or with a
// lone ':', a '?' before the first '/', a '#' before a '?'. A scheme is recognised only when
// its separator starts within the first 7 bytes. "user@" is removed only when the text has
// none of '/', '?', '#' or all three after the '@'; otherwise it stays in the host.
std::unique_ptr<UrlParts> SplitUrl(const QrvString& url);

// name=value pieces separated by '&' (a leading '?' dropped): "a" gives a -> "", "c==d"
// gives c -> "=d"; empty pieces are skipped; a repeated name keeps its last value. Never
// null unless memory runs out.
std::unique_ptr<QrvStringMap> ParseQueryString(const QrvString& query);

// The registered domain of an http(s) URL or a bare host (domain and rest filled). Null when
// the text holds an '@' but does not look like an http(s) URL (it is taken for an e-mail
// address), when the host is a reserved address, or when its last label is not a public
// suffix. http(s) URLs have their host normalised (NormalizeHost); bare hosts do not.
std::unique_ptr<UrlParts> ExtractRegisteredDomain(const QrvString& url);

// Registered domain of host (normalised in place first when normalise is set): an address
// host is its own domain (null when it starts with a reserved prefix); a name host needs a
// public last label, and its domain is one label more than the longest public suffix of at
// most two labels. Null otherwise.
std::unique_ptr<DomainParts> GetDomainParts(QrvString& host, bool normalise);

// In place: runs of dots become one, one leading and one trailing dot go, a numeric host is
// rewritten as a.b.c.d, line feeds are removed, ASCII letters are lower-cased.
void NormalizeHost(QrvString& host);

// The domain of an e-mail address (the text after its first '@', which must hold a '.' and
// only letters, digits, '%', '-', '.', in at most nine labels) and its registered domain by
// the quick rule: the last two labels when the last one has three bytes or is one of
// to us ru nl tv bg ie mu de fr it info, else the last three. Both outputs point into
// address and run to its end; both are null when false is returned.
bool GetEmailDomain(const char* address, const char** domain, const char** registered);
