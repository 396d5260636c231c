// IPv4 address classes and numeric hosts.
//
//  - 59 reserved prefixes (private, loopback, link-local, documentation, benchmark, relay,
//    multicast and reserved blocks), each a dotted text ending with '.'.
//  - IsReservedAddress also honours privateiplist.xml: a list of extra private addresses
//    (elements private_ip, attribute address), re-read whenever its modification time
//    changes. Its path comes from PrivateIpListPath(), which a test or the data-directory
//    code may set with SetPrivateIpListPath.
//  - numeric hosts written with decimal, octal or hexadecimal parts, and the number and
//    dotted-address parsing of the document tokenizer.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

constexpr int kReservedPrefixCount = 59;

// True when text starts with one of the 59 reserved prefixes (byte comparison). Null: false.
bool IsReservedPrefix(const char* text);
bool IsReservedPrefix(const QrvString& text);

// The reserved-address test of relay addresses. length 0 means the whole zero-terminated
// text. True when text and a reserved prefix agree on their first min(length, prefix
// length) bytes (so "10" and "192.1" count too), or when the text equals (same length and
// bytes) an address of privateiplist.xml. Not thread-safe: one thread at a time.
bool IsReservedAddress(const char* text, int32_t length);

// Where privateiplist.xml is read from. Until set, the default is the file of that name
// in the data directory (QRV_DATA_DIR, overridable by $QRV_DATA_DIR at run time). Setting
// the path makes the next IsReservedAddress read it again.
void SetPrivateIpListPath(const char* path);
QrvString PrivateIpListPath();

namespace Utils {
// Points the private-address list at privateiplist.xml in the gateway's data directory
// (support's Utils::GetServerDataDir) when there is one; otherwise the list keeps its
// default place. True when the path was set. It lives here, above the support layer, so
// that support never reaches up into the analyzers.
bool UseServerPrivateIpList();
}  // namespace Utils

// True when host is not empty, has fewer than four '.', and consists of digits, 'a'-'f',
// '.', and 'x' right after a '0' at the start or after a '.'.
bool IsNumericHost(const QrvString& host);
// Rewrites a numeric host as "%d.%d.%d.%d" (0x7f.1 -> 127.0.0.1); other hosts unchanged.
void NormalizeNumericHost(QrvString& host);
// "0x"/"0X" + hex digits: hexadecimal; a leading '0': octal; else decimal. Reading stops at
// the first byte that does not fit; 0 when no digit is read (or text is null).
uint32_t ParseAddressPart(const char* text);

constexpr uint32_t kParseNumberError = 0xFFFFFFFFu;
// Strict number of the tokenizer: kind 0 decimal, 1 hexadecimal ("0x1F"), 2 octal ("017").
// "0", "0x", a byte outside the base, an empty or null text: kParseNumberError with kind 0.
// Accumulation wraps modulo 2^32.
uint32_t ParseNumber(const char* text, int* kind);
// The forms a dotted address is written in.
enum DottedForm : int {
  kNotAnAddress = 0,
  kDottedQuad = 1,   // four decimal parts
  kUnusualForm = 2,  // fewer parts, or octal or hexadecimal parts
};
// Dotted address from up to four labels, and the form it was written in. bytes[0..3]
// receive the address (zeros when it is not one).
DottedForm ParseDottedAddress(const char* const* labels, int count, uint8_t bytes[4]);
