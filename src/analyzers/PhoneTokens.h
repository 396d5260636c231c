// The built-in phone rule of the word scanner: a word of '1' and exactly ten more digits,
// blanks allowed between them ("14155551234", "1 415 555 1234"), gives
// PHONE_FULL_415_555_1234 and PHONE_AREA_415.
#pragma once

#include <cstdint>

constexpr int kPhoneBufferSize = 256;  // the tokenizer's two phone buffers

struct PhoneTokenBuffers {
  char full[kPhoneBufferSize];  // "PHONE_FULL_" and the groups 3_3_4 on success
  char area[kPhoneBufferSize];  // "PHONE_AREA_" and the area code on success
};

// Tries the rule at word (the text runs to end). The buffers are first reset to the bare
// prefixes. On success consumed receives the bytes from word up to where the number ended:
// the first byte after the tenth digit that is neither a digit nor a blank, or the text end
// (trailing blanks are included). Fails on an eleventh digit, and on any other byte (or the
// text end) before the tenth digit; consumed is then 0.
bool BuildPhoneTokens(PhoneTokenBuffers& buffers, const char* word, int32_t* consumed,
                      const char* end);
