// Scanning running text for numeric matches: at every word start, and after a label glued
// to a number ("Tel:4155551234"). Every advance moves at least one byte, so a scan over n
// bytes makes at most n match attempts of bounded cost.
#include "analyzers/NumericMatchScan.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "analyzers/BoundedCopy.h"
#include "analyzers/ByteTable.h"
#include "model/AsciiClass.h"

namespace {

constexpr bool IsNoByte(unsigned char) { return false; }
constexpr std::array<bool, 256> kLabelBytes = MakeByteTable(ascii::IsAlpha, ")-./:;=_");
constexpr std::array<bool, 256> kBlankBytes = MakeByteTable(ascii::IsCBlank, "");
// Bytes after which the rest of a word is not skipped: the scan tries again behind them.
constexpr std::array<bool, 256> kWordStopBytes = MakeByteTable(IsNoByte, "\"',/>");

bool IsLabelByte(char c) { return kLabelBytes[static_cast<unsigned char>(c)]; }
bool IsBlank(char c) { return kBlankBytes[static_cast<unsigned char>(c)]; }

// A run that names a link is never treated as a label in front of a number.
bool LooksLikeLink(std::string_view run) {
  return run.find("http") != std::string_view::npos || run.find("href") != std::string_view::npos ||
         run.find("www") != std::string_view::npos;
}

// Most words cannot start a pattern: the callers ask MayStart first, and call TryAt only
// when it says yes. The slots are all empty between matches (each is emptied as it is
// handed out), as MatchAt would leave them when it is not called.
bool MayStart(const NumericMatchScan& scan, const char* p) {
  return scan.matcher->MayStartWith(static_cast<unsigned char>(*p));
}

int32_t TryAt(NumericMatchScan& scan, const char* p) {
  const int32_t window = static_cast<int32_t>(scan.end - p);
  const int32_t length = scan.matcher->MatchAt(p, window, scan.slots);
  if (length > 0) {
    scan.matchStart = p;
    scan.matchLength = length;
    scan.nextSlot = 0;
  }
  return length;
}

// Finds the next match from scan.position; false at the end of the text.
bool ScanForMatch(NumericMatchScan& scan) {
  const char* p = scan.position;
  while (true) {
    while (p < scan.end && (IsBlank(*p) || *p == '#')) ++p;
    if (p >= scan.end) {
      scan.position = scan.end;
      return false;
    }
    assert(p < scan.end);
    int32_t length = MayStart(scan, p) ? TryAt(scan, p) : 0;
    if (length > 0) {
      scan.position = p + length;
      return true;
    }
    if (ascii::IsAlpha(*p)) {
      const char* q = p;
      const char* slash = nullptr;  // the only label byte that is also a word stop byte
      for (; q < scan.end && IsLabelByte(*q); ++q)
        if (*q == '/' && slash == nullptr) slash = q;
      const std::string_view run(p, static_cast<size_t>(q - p));
      if (q < scan.end && !IsBlank(*q) && run.size() < kMaxLabelRun && !LooksLikeLink(run)) {
        length = MayStart(scan, q) ? TryAt(scan, q) : 0;
        if (length > 0) {
          scan.position = q + length;
          return true;
        }
      }
      // The label run holds no blank: the word skip below would stop at its first '/', or
      // else go on behind it.
      if (slash != nullptr) {
        p = slash + 1;
        continue;
      }
      p = q;
      while (p < scan.end && !IsBlank(*p))
        if (kWordStopBytes[static_cast<unsigned char>(*p++)]) break;
      continue;
    }
    // Skip the rest of the word; the byte at p is passed in any case.
    do {
      if (kWordStopBytes[static_cast<unsigned char>(*p++)]) break;
    } while (p < scan.end && !IsBlank(*p));
  }
}

}  // namespace

NumericMatchScan::NumericMatchScan(const NumericMatcher* m, const char* start, const char* e)
    : matcher(m), position(start), end(e) {
  if (start == nullptr || e == nullptr || e < start) position = end = start;
  for (auto& slot : slots) slot[0] = '\0';
}

bool NextNumericMatch(NumericMatchScan& scan, char out[kNumericMatchTextSize],
                      const char** start, int32_t* length) {
  if (scan.matcher == nullptr || scan.position == nullptr) return false;
  scan.started = true;
  while (true) {
    for (; scan.nextSlot < kMaxNumericOutputsPerNode; ++scan.nextSlot) {
      char* slot = scan.slots[scan.nextSlot];
      if (slot[0] == '\0') continue;
      BoundedCopy(out, slot, kNumericMatchTextSize);
      slot[0] = '\0';
      ++scan.nextSlot;
      if (start != nullptr) *start = scan.matchStart;
      if (length != nullptr) *length = scan.matchLength;
      return true;
    }
    if (!ScanForMatch(scan)) return false;
  }
}
