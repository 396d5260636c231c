// Fuzz target: the numeric matcher's scan over hostile text, with the shipped patterns and
// a few that exercise exact digits, letters and backtracking; and the phone rule at every
// byte of the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyzers/NumericMatchScan.h"
#include "analyzers/NumericMatcher.h"
#include "analyzers/PhoneTokens.h"

namespace {

std::unique_ptr<NumericMatcher> MakeMatcher() {
  auto matcher = LoadNumericMatcher(QrvString(QRV_DATA_DIR "/common/numeric_match.xml"));
  if (!matcher) matcher = std::make_unique<NumericMatcher>();
  matcher->AddPattern("##########", "phone_full_###_###_####");
  matcher->AddPattern("1#1#1#1#", "ones_!@?#");
  matcher->AddPattern("tel ###", "tel_@@@_###");
  matcher->AddPattern("#(#)#.#/#", "mixed_#_#_#_#_#");
  return matcher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<NumericMatcher> matcher = MakeMatcher();
  // An exact-size copy, so the sanitizer sees any read past the text.
  std::vector<char> text(data, data + size);
  const char* start = text.data();
  const char* end = start + text.size();

  NumericMatchScan scan(matcher.get(), start, end);
  char out[kNumericMatchTextSize];
  const char* matchStart = nullptr;
  int32_t length = 0;
  for (int guard = 0; guard <= static_cast<int>(size) * 8 + 8; ++guard) {
    if (!NextNumericMatch(scan, out, &matchStart, &length)) break;
    if (matchStart < start || length <= 0 || matchStart + length > end) __builtin_trap();
  }
  PhoneTokenBuffers buffers;
  for (const char* w = start; w < end; ++w) {
    int32_t consumed = 0;
    if (BuildPhoneTokens(buffers, w, &consumed, end) && w + consumed > end) __builtin_trap();
  }
  return 0;
}
