// URL words of running text: where a web address begins, and the decoding of its escapes.
//
// Everything here is stateless byte-string work (single-byte text after charset
// conversion); case is ignored only where stated, by ASCII folding. Any thread.
#pragma once

#include <array>
#include <cstdint>

#include "analyzers/ByteTable.h"
#include "model/AsciiClass.h"
#include "model/QrvString.h"

// Longest run of host bytes a bare host may have; a longer run is never a bare host.
constexpr int kMaxBareHostRun = 100;

// Bytes to skip before the host of a word (terminated text):
//   14 "http://http://"; 7 "http://", "http:\\", "http:/\", "http:\/"; 6 "http:/", "http:\";
//   8 "https://", "https:\\"; 7 "https:/", "https:\" (schemes ignore case);
// with allowBare also 4 for a leading "www.", 0 for a bare host (a run of 5 to 99 host bytes
// ending in .com/.net/.biz, or of 6 to 99 ending in .info) or a dotted address
// ("10.1.2.3:80"); -1 when the word does not begin a URL (and for a null word).
int FindUrlStart(const char* word, bool allowBare);

// True when the zero-terminated word starts with prefix (given in lower case), ignoring the
// case of ASCII letters; never reads the word past its terminator.
bool StartsNoCase(const char* word, const char* prefix);

// Decodes percent escapes (%41) and numeric references (&#65; one to three digits) of
// src[0, srcLen) into dst, terminated. Escapes of '@' are decoded only with decodeAt (else
// "%40" stays; a reference's '&' is kept and decoding goes on at its '#'). Each written byte
// other than a blank is then marked: '!' for a '$' or a broken '%' escape with two more
// bytes after it, '~' for a byte that is not a URL byte. With dropSpaces written blanks are
// not kept.
// The output never exceeds its input, and at most dstSize - 1 source bytes are read, so dst
// always has room for the result and its terminator. Nothing is written when dstSize <= 0.
// Returns true when at least one escape or reference was decoded; the length of the
// result goes to *written when it is given.
bool DecodeUrlText(const char* src, int32_t srcLen, char* dst, int32_t dstSize, bool decodeAt,
                   bool dropSpaces, int32_t* written = nullptr);

// '0'-'9' -> 0-9, 'a'-'f' / 'A'-'F' -> 10-15; any other byte prints "warning in hexvalue\n"
// to standard output and gives 0.
int HexDigitValue(char c);

// True for a non-empty text whose first byte is a letter or digit and which has "http://"
// or "https://" (exact case) at index 0 or 1.
bool LooksLikeHttpUrl(const QrvString& text);

// A URL byte: letter, digit, or one of ~!@#$^&*()-_+=.,:;/?|\'" ('%' is a URL byte only when
// two hex digits follow it, which the callers check themselves).
inline constexpr std::array<bool, 256> kUrlBytes = MakeByteTable(ascii::IsAlnum, "~!@#$^&*()-_+=.,:;/?|\\'\"");
inline bool IsUrlByte(unsigned char c) { return kUrlBytes[c]; }
