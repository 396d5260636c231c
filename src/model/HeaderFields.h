// Structured header values: RFC 822 address lists and the Received trace field.
//
// Every input is untrusted: the scanners make one pass over the bytes given (never past
// length), any byte sequence gives a (possibly empty) result, and nothing is reported.
#pragma once

#include <cstdint>

#include "model/QrvString.h"
#include "model/QrvVector.h"

class QrvStringMap;

// A parsed address; owned by a QrvAddressVector.
struct QrvAddress {
  QrvString name;     // display name (phrase before <...>, or the first comment), may be empty
  QrvString address;  // the addr-spec, trimmed
  QrvString domain;   // text after the address's '@', empty when there is none
};

// Appends one record per acceptable address found in text[0, length) to out. Only the
// strict mode is used by this system; strict = false relaxes source-route checks.
void parseAddressList(QrvAddressVector& out, const char* text, int32_t length, bool strict);

// Null when address is acceptable, otherwise a reason text. outDomain (optional) receives
// the text after the '@' (emptied when there is none).
const char* checkAddress(const char* address, bool inAngle, bool strict,
                         QrvString* outDomain = nullptr);

// Appends "\"name\" <address>", "\"name\"" or "address" depending on which are set.
void formatAddress(const QrvAddress& record, QrvString& out);

// Syntax test of an address (or, with domainOnly, of a domain) for the address book.
bool isValidAddressOrDomain(const char* text, bool domainOnly);

// Parses a Received value into a new map (caller deletes) with the keys "from", "by",
// "via", "with", "id", "for", "<clause>.comment", "from.ip", "from.helo", "from.domain"
// and "date". Null text gives an empty map.
QrvStringMap* parseReceived(const char* value, bool strict);
