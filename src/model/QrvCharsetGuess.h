// The guess of a CJK charset for a body whose charset label is missing or too vague.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

// When more than a tenth of the first kGuessWindow bytes have the high bit set, tries
// "big5" (zh_TW), "gb18030" (zh_CN) and "shift_jis" (ja_JP) in this order and puts the
// first whose score exceeds 0.01 into out (replaced). Returns false (out empty) otherwise.
bool QrvGuessCjkCharset(const char* bytes, int32_t length, QrvString& out);

// The score of one charset for a locale ("zh_TW", "zh_CN", "ja_JP"): the share of the
// characters decoded from the first kGuessWindow bytes of the UTF-8 conversion that belong
// to the locale's set of common characters. 0 when the conversion fails.
double QrvCharsetScore(const char* charset, const char* locale, const char* bytes,
                       int32_t length);
