// The installation identity: a random GUID kept in "reginfo.xml" in the all-users data
// folder (QrvDirs::GetCommonDataFilePath), with the installation date.
//
// Forms: old "3F2504E0-4F89-11D3-9A0C-0305E82C3301" (GUID, dashes); current: "1", the first
// 3 GUID digits, 8 hexadecimal digits of IdentityHash, the other 29 GUID digits (41 in all).
// The file holds the hash digits in lower case; every reader upper-cases the whole text.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

// h = 5381; for each byte b taken as signed char: h = (h * 33) ^ b, modulo 2^32.
uint32_t IdentityHash(const char* text);

// "1" + the text without dashes, with its hash's 8 lower-case hex digits inserted after the
// first 4 characters. A text shorter than 4 characters or without a dash comes back as is.
QrvString ToCurrentIdentity(const QrvString& text);

// A new random GUID in registry format without braces ("XXXXXXXX-XXXX-..."), upper case.
// False only when the system's random source fails.
bool NewGuidText(QrvString& out);

// Creates an identity (current form when asked), gives it to out and writes reginfo.xml
// with the current UTC date. A write failure is not reported. False when no identity could
// be made or the date could not be formatted (out may hold the identity then).
bool CreateInstallationIdentity(int role, QrvString& out, bool currentForm);

// 2: read from the file (converted to the current form and the file rewritten when convert
// is set and it held the old form); 1: newly created (create set); 0: none, out empty.
// out is upper case.
int ReadInstallationIdentity(int role, QrvString& out, bool create, bool convert);

// reginfo.xml's content for the two values ("<reginfo>  <guid>...</guid>\n...</reginfo>\n").
QrvString BuildRegInfoXml(const char* identity, const char* installDate);
// Replaces the file at path atomically (temporary file, flush to disk, rename) so that a
// crash never leaves it empty or half written. False on any failure (the old file stays).
bool WriteFileAtomically(const char* path, const char* data, int32_t length);
