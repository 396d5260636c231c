/*
 * Recognises a '1' followed by exactly ten digits, with blanks allowed anywhere after the '1', and
 * appends the grouped number and its area code to the prefixes the buffers were reset to. Digits
 * are gathered in local arrays and appended only once all ten are seen, so a failure leaves only
 * the bare prefixes.
 */
#include "analyzers/PhoneTokens.h"

#include <cstring>

#include "analyzers/BoundedCopy.h"

namespace {

constexpr int kPhoneDigits = 10;  // area code, exchange and line after the leading '1'
constexpr int kAreaDigits = 3;
constexpr int kExchangeEnd = 6;

}  // namespace

bool BuildPhoneTokens(PhoneTokenBuffers& buffers, const char* word, int32_t* consumed,
                      const char* end) {
  BoundedCopy(buffers.full, "PHONE_FULL_", sizeof buffers.full);
  BoundedCopy(buffers.area, "PHONE_AREA_", sizeof buffers.area);
  if (consumed != nullptr) *consumed = 0;
  if (word == nullptr || end == nullptr || word >= end || *word != '1') return false;

  // Room for ten digits, the two '_' added after the third and sixth digit, and the terminator:
  // 4155551234 becomes 415_555_1234.
  char full[kPhoneDigits + 3] = {};
  char area[kAreaDigits + 1] = {};
  int f = 0, digits = 0;
  const char* p = word + 1;
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (digits == kPhoneDigits) return false;  // an eleventh digit
      full[f++] = c;
      if (digits < kAreaDigits) area[digits] = c;
      ++digits;
      if (digits == kAreaDigits || digits == kExchangeEnd) full[f++] = '_';
    } else if (c != ' ') {
      // A stopping byte before the tenth digit fails. After it, p stays on that byte, so consumed
      // stops just before it.
      if (digits < kPhoneDigits) return false;
      break;
    }
  }
  if (digits < kPhoneDigits) return false;
  BoundedAppend(buffers.full, full, sizeof buffers.full);
  BoundedAppend(buffers.area, area, sizeof buffers.area);
  if (consumed != nullptr) *consumed = static_cast<int32_t>(p - word);
  return true;
}
