#include "model/QrvCharsetGuess.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/Conversions.h"
#include "model/Utf8Sequence.h"

namespace {

constexpr int32_t kGuessWindow = 500;      // bytes looked at, before and after conversion
constexpr double kHighBitShare = 0.1;      // share of 8-bit bytes that starts the guess
constexpr double kMinScore = 0.01;         // a charset whose score exceeds this is taken
// Bytes converted first when scoring for the guess: enough for the window in every charset
// tried (at most 4 input bytes per character, at least 1 output byte each).
constexpr int32_t kPrefixBytes = 4 * kGuessWindow + 16;
// Output bytes past the window that a prefix conversion must reach before its window is
// trusted: the last characters of a cut text may differ from the whole text's (a sequence
// cut in two becomes U+FFFD; a decoder may hold a character back until it sees the next).
constexpr int32_t kPrefixMargin = 16;

// Common characters of each locale (sorted, for binary search).
constexpr uint32_t kZhCn[] = {
    0x4E00, 0x4E0A, 0x4E0B, 0x4E0D, 0x4E2A, 0x4E2D, 0x4E3A, 0x4E48, 0x4E4B, 0x4E5F, 0x4E86,
    0x4E8E, 0x4EBA, 0x4ED6, 0x4EE5, 0x4EEC, 0x4F1A, 0x4F5C, 0x4F60, 0x51FA, 0x5230, 0x53BB,
    0x53D1, 0x53EF, 0x540E, 0x548C, 0x56FD, 0x5728, 0x5730, 0x591A, 0x5927, 0x5929, 0x5979,
    0x597D, 0x5982, 0x5B50, 0x5B66, 0x5BB6, 0x5BF9, 0x5C0F, 0x5C31, 0x5E74, 0x5F97, 0x60A8,
    0x6211, 0x6240, 0x65F6, 0x662F, 0x6709, 0x6765, 0x6CA1, 0x751F, 0x7528, 0x7684, 0x770B,
    0x7740, 0x800C, 0x80FD, 0x81EA, 0x8981, 0x8BF4, 0x8FC7, 0x8FD9, 0x9053, 0x90A3, 0x91CC,
    0x95EE};
constexpr uint32_t kZhTw[] = {
    0x4E00, 0x4E0A, 0x4E0B, 0x4E0D, 0x4E2D, 0x4E4B, 0x4E5F, 0x4E86, 0x4EBA, 0x4ED6, 0x4EE5,
    0x4F5C, 0x4F60, 0x4F86, 0x500B, 0x5011, 0x51FA, 0x5230, 0x53BB, 0x53EF, 0x548C, 0x554F,
    0x570B, 0x5728, 0x5730, 0x591A, 0x5927, 0x5929, 0x5979, 0x597D, 0x5982, 0x5B50, 0x5B78,
    0x5BB6, 0x5C0D, 0x5C0F, 0x5C31, 0x5E74, 0x5F8C, 0x5F97, 0x60A8, 0x6211, 0x6240, 0x65BC,
    0x662F, 0x6642, 0x6703, 0x6709, 0x6C92, 0x70BA, 0x751F, 0x7528, 0x767C, 0x7684, 0x770B,
    0x7740, 0x800C, 0x80FD, 0x81EA, 0x88E1, 0x8981, 0x8AAA, 0x9019, 0x904E, 0x9053, 0x90A3,
    0x9EBC};
// Besides these, every hiragana (3041-3093) and katakana (30A1-30F3) letter.
constexpr uint32_t kJaJp[] = {0x4E00, 0x4E0A, 0x4E2D, 0x4F5C, 0x51FA, 0x56FD,
                              0x5730, 0x5927, 0x5B66, 0x5E74, 0x5F8C, 0x65E5,
                              0x6642, 0x6708, 0x672C, 0x7528, 0x7684, 0x884C};

static_assert(std::is_sorted(std::begin(kZhCn), std::end(kZhCn)));
static_assert(std::is_sorted(std::begin(kZhTw), std::end(kZhTw)));
static_assert(std::is_sorted(std::begin(kJaJp), std::end(kJaJp)));

template <size_t N>
bool InSet(const uint32_t (&set)[N], uint32_t cp) {
  return std::binary_search(set, set + N, cp);
}

bool InLocale(const char* locale, uint32_t cp) {
  if (std::strcmp(locale, "zh_CN") == 0) return InSet(kZhCn, cp);
  if (std::strcmp(locale, "zh_TW") == 0) return InSet(kZhTw, cp);
  if (std::strcmp(locale, "ja_JP") == 0)
    return (cp >= 0x3041 && cp <= 0x3093) || (cp >= 0x30A1 && cp <= 0x30F3) || InSet(kJaJp, cp);
  return false;
}

// Walks the first kGuessWindow bytes of the UTF-8 text: lead bytes below 0x80 are one
// byte, 0xC0-0xDF two, 0xE0-0xEF three, 0xF0-0xF7 four; other bytes are skipped; a
// sequence that would reach the end stops the walk; a malformed continuation byte yields
// no character but the sequence still counts.
double WindowScore(const QrvString& utf8, const char* locale) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.CStr());
  const int32_t n = std::min(utf8.Length(), kGuessWindow);
  int32_t total = 0, hits = 0;
  int32_t i = 0;
  while (i < n) {
    const int32_t len = Utils::Utf8SequenceLength(p[i]);
    if (len == 0) {
      ++i;
      continue;
    }
    if (i + len > n) break;
    ++total;
    uint32_t cp = 0;
    const bool valid = Utils::DecodeUtf8Sequence(utf8.CStr(), n, i, &cp) != 0;
    if (valid && InLocale(locale, cp)) ++hits;
    i += len;
  }
  return total == 0 ? 0.0 : static_cast<double>(hits) / total;
}

// True when the charset may win the guess: its score over the whole text would exceed
// kMinScore. A converter reads the bytes in order, so converting a prefix gives the whole
// text's output up to the last few characters; when that output passes the window by the
// margin, the window is the same and so is the score, provided the whole text converts.
// A low score settles it either way (a failed conversion scores 0); a high one is
// confirmed on the whole text, which also decides whether the conversion succeeds.
bool MayWin(const char* charset, const char* locale, const char* bytes, int32_t length) {
  if (length > kPrefixBytes) {
    QrvString utf8;
    if (Utils::ConvertBufInCharsetToUtf8(charset, bytes, kPrefixBytes, &utf8) &&
        utf8.Length() >= kGuessWindow + kPrefixMargin && WindowScore(utf8, locale) <= kMinScore)
      return false;
  }
  return QrvCharsetScore(charset, locale, bytes, length) > kMinScore;
}

}  // namespace

double QrvCharsetScore(const char* charset, const char* locale, const char* bytes,
                       int32_t length) {
  QrvString utf8;
  if (!Utils::ConvertBufInCharsetToUtf8(charset, bytes, length, &utf8)) return 0.0;
  return WindowScore(utf8, locale);
}

bool QrvGuessCjkCharset(const char* bytes, int32_t length, QrvString& out) {
  out.Clear();
  if (bytes == nullptr || length <= 0) return false;
  const int32_t window = std::min(length, kGuessWindow);
  int32_t high = 0;
  for (int32_t i = 0; i < window; ++i)
    if (static_cast<unsigned char>(bytes[i]) & 0x80) ++high;
  if (static_cast<double>(high) / window <= kHighBitShare) return false;
  static constexpr const char* kTries[][2] = {
      {"big5", "zh_TW"}, {"gb18030", "zh_CN"}, {"shift_jis", "ja_JP"}};
  for (const auto& attempt : kTries) {
    if (MayWin(attempt[0], attempt[1], bytes, length)) {
      out.Assign(attempt[0]);
      return true;
    }
  }
  return false;
}
