// The obscured-text format of the data files: a text is written as a chain of symbols where
// each symbol's value is (plain value + 11 x previous symbol value) mod M, after a first
// symbol that only seeds the chain, and ended by symbols of the end value D.
//
//   mode 0 "domain": 64 obscured symbols, 39 plain symbols, D 39, M 64, up to 26 characters,
//                    always padded with end symbols to 27 symbols in all;
//   mode 1 "text":   80 obscured symbols, 69 plain symbols, D 70, M 80, up to 64 characters,
//                    followed by four end symbols (k characters give k + 5 symbols).
//
// The symbol orders live in data/keytable/alphabets.txt and are compiled in here.
// Upper-case letters are written as their lower-case letters, so decoding gives lower case.
// All functions are pure and may run on any thread.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

constexpr int kObscureModeDomain = 0;
constexpr int kObscureModeText = 1;

// The alphabets, in the order of data/keytable/alphabets.txt: "domain-obscured",
// "domain-plain", "text-obscured", "text-plain". Null for any other name.
const char* ObscuredAlphabet(const char* name);

// Decodes the obscured text s into output (capacity bytes, at least 1 to write anything):
// at most capacity - 1 characters and a terminator. Decoding stops at the first end symbol,
// at the end of s, or on a value past the end value; the last two cases and a full output
// print "error in tp_unobscure val=%d\n" / "error in tp_unobscure count=%d\n" to standard
// output (kept: data-file tools look for these lines) and keep what was decoded so far.
// In mode 1 the value for "any other character" decodes to a zero byte. A null s, an
// unknown mode or an empty s give the empty text. Returns the length up to the first zero.
int32_t tp_unobscure(int mode, const char* s, char* output, int32_t capacity);

// The producing side: writes text (cut to 26 characters in mode 0, 64 in mode 1) in the
// obscured form of mode into out. Characters outside the plain alphabet are written as the
// "any other" value (mode 0 decodes it as '_', mode 1 as a zero byte that ends the text);
// ObscurableText tells whether a text survives exactly (apart from case). False for an
// unknown mode or a null text.
bool tp_obscure(int mode, const char* text, QrvString& out);
// True when every character of text has its own plain symbol and the text fits the mode's
// length limit, so that decoding gives the text back in lower case.
bool ObscurableText(int mode, const char* text);
