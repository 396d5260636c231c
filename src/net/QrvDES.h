// The encrypted installation identity carried by every report ("eguid").
//
// Plain block (32 bytes): the brand prefix (4 bytes: the brand's three letters and 0x01),
// the identity's 40 hexadecimal digits as 20 bytes (zero-filled when shorter), and the time
// of encryption as a signed 64-bit count of milliseconds since 1970, least significant byte
// first. It is encrypted with single DES in ECB mode under a key derived from the key text
// (DesStringToKey, the derivation of OpenSSL's DES_string_to_key) and written as 64
// lower-case hexadecimal digits. The server,
// holding the key text, recovers brand, identity digits and time (DecryptEncryptedGuid).
#pragma once

#include <cstdint>

#include "model/QrvString.h"

// The key text of the report identity.
extern const char* const kReportGuidKey;

// The 8-digit hexadecimal prefix of a brand code ("wnq" -> "776e7101") when identity starts
// with a known code and its underscore (exact case); null otherwise.
const char* BrandHex(const char* identity);

// 64 hex digits, or "0" when the identity has no known brand, its hex text is empty, of odd
// length or not hexadecimal, or a DES step fails. nowMs: the time to embed (-1: the clock).
QrvString BuildEncryptedGuid(const char* keyText, const char* identity, int64_t nowMs = -1);

// The inverse, for the receiving side: false unless eguid is 64 hex digits.
struct DecryptedGuid {
  QrvString brand;       // the prefix's three letters ("wnq"); empty when not printable
  uint8_t version = 0;   // the byte after the letters (1)
  QrvString identity;    // 40 upper-case hex digits
  int64_t timeMs = 0;    // time of encryption
};
bool DecryptEncryptedGuid(const char* keyText, const char* eguid, DecryptedGuid& out);
