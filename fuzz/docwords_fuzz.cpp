// The document tokenizer over arbitrary bytes, in both modes, with and without the numeric
// matcher of the data directory.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "analyzers/DocWords.h"
#include "analyzers/NumericMatcher.h"
#include "model/QrvString.h"

namespace {

NumericMatcher* Matcher() {
  static std::unique_ptr<NumericMatcher> matcher = LoadNumericMatcher(QrvString(QRV_DATA_DIR "/common/numeric_match.xml"));
  return matcher.get();
}

void Drain(const uint8_t* data, size_t size, NumericMatcher* matcher, int mode) {
  DocWords words(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), matcher, mode);
  char token[191];
  while (words.NextToken(token, sizeof token) != END_STATE) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  for (int mode = 0; mode < 2; ++mode) {
    Drain(data, size, nullptr, mode);
    Drain(data, size, Matcher(), mode);
  }
  return 0;
}
