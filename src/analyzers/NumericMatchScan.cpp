// Scanning running text for numeric matches: at every word start, and after a label glued
// to a number ("Tel:4155551234"). Every advance moves at least one byte, so a scan over n
// bytes makes at most n match attempts of bounded cost. A label run is read once however
// many slashes it holds (the scan goes on behind each of them), so the reading stays linear
// too: "a/a/a/…" does not read the rest of the run again at every slash.
#include "analyzers/NumericMatchScan.h"

#include <array>
#include <cassert>
#include <string_view>

#include "analyzers/BoundedCopy.h"
#include "model/AsciiClass.h"

namespace {

// The classes of a byte for the scan, one table read per byte in every loop.
enum : uint8_t {
  kBlank = 0x01,       // a blank of running text: space, tab, CR, LF, VT, FF
  kGap = 0x02,         // passed over before a word: the blanks and '#'
  kLabel = 0x04,       // part of a label glued to a number: letters and ) - . / : ; = _
  kPlainLabel = 0x08,  // a label byte other than '/'
  kAlpha = 0x10,       // a letter: only a word that starts with one is read as a label
  kWordStop = 0x20,    // the rest of a word is not skipped past it: " ' , / >
  kWordRest = 0x40,    // neither a blank nor a word stop byte: the word skip passes it
};

constexpr std::array<uint8_t, 256> MakeScanClasses() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    if (ascii::IsCBlank(c)) table[b] |= kBlank | kGap;
    if (ascii::IsAlpha(c)) table[b] |= kAlpha | kLabel | kPlainLabel;
  }
  table['#'] |= kGap;
  for (const char* p = ")-./:;=_"; *p != '\0'; ++p)
    table[static_cast<unsigned char>(*p)] |= kLabel | kPlainLabel;
  table['/'] = kLabel;
  for (const char* p = "\"',/>"; *p != '\0'; ++p) table[static_cast<unsigned char>(*p)] |= kWordStop;
  for (uint8_t& cls : table)
    if ((cls & (kBlank | kWordStop)) == 0) cls |= kWordRest;
  return table;
}
constexpr std::array<uint8_t, 256> kScanClasses = MakeScanClasses();

uint8_t ClassOf(char c) { return kScanClasses[static_cast<unsigned char>(c)]; }

// The first byte of [p, end) that has none of the class bits kBits (end when every byte has).
// Words pass here: eight bytes a round while eight or more are left before end.
template <uint8_t kBits>
const char* SkipWhile(const char* p, const char* end) {
  for (; end - p >= 8; p += 8) {
    if ((ClassOf(p[0]) & kBits) == 0) return p;
    if ((ClassOf(p[1]) & kBits) == 0) return p + 1;
    if ((ClassOf(p[2]) & kBits) == 0) return p + 2;
    if ((ClassOf(p[3]) & kBits) == 0) return p + 3;
    if ((ClassOf(p[4]) & kBits) == 0) return p + 4;
    if ((ClassOf(p[5]) & kBits) == 0) return p + 5;
    if ((ClassOf(p[6]) & kBits) == 0) return p + 6;
    if ((ClassOf(p[7]) & kBits) == 0) return p + 7;
  }
  while (p < end && (ClassOf(*p) & kBits) != 0) ++p;
  return p;
}

// Passes the rest of a word from p: up to the next blank, or just past a word stop byte.
const char* PassWordRest(const char* p, const char* end) {
  p = SkipWhile<kWordRest>(p, end);
  if (p < end && (ClassOf(*p) & kWordStop) != 0) ++p;
  return p;
}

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

// The label run from the letter at p: where it ends, its first '/' from p (null for none),
// and whether it is the run remembered in the scan.
struct LabelRun {
  const char* end;
  const char* slash;
  bool remembered;
};

// A run without a slash is read once and forgotten. A run with one is remembered: the scan
// comes back behind its slashes, and from there only the stretch to the next slash is read.
// The scan never goes back, so a start before the remembered run's end lies inside it.
LabelRun ReadLabelRun(NumericMatchScan& scan, const char* p) {
  assert(p >= scan.runStart);
  const bool remembered = p < scan.runEnd;
  const char* limit = remembered ? scan.runEnd : scan.end;
  const char* stop = SkipWhile<kPlainLabel>(p, limit);  // at a '/', or where the run ends
  if (stop == limit || *stop != '/') return LabelRun{stop, nullptr, remembered};
  if (!remembered) {
    scan.runStart = p;
    scan.runEnd = SkipWhile<kLabel>(stop + 1, scan.end);
    scan.runEndTried = false;
  }
  return LabelRun{scan.runEnd, stop, true};
}

// Tries a match right behind the label run from p, which a byte other than a blank follows;
// true when one was found (scan.position then lies behind it). The attempt is made once for
// a remembered run: its window is the same from every start inside the run.
bool TryBehindLabel(NumericMatchScan& scan, const char* p, const LabelRun& run) {
  const char* q = run.end;
  if ((run.remembered && scan.runEndTried) || !MayStart(scan, q)) return false;
  const std::string_view label(p, static_cast<size_t>(q - p));
  if (label.size() >= kMaxLabelRun || LooksLikeLink(label)) return false;
  const int32_t length = TryAt(scan, q);
  if (length > 0) {
    scan.position = q + length;
    return true;
  }
  if (run.remembered) scan.runEndTried = true;
  return false;
}

// Finds the next match from scan.position; false at the end of the text.
bool ScanForMatch(NumericMatchScan& scan) {
  const char* p = scan.position;
  const char* const end = scan.end;
  while (true) {
    while (p < end && (ClassOf(*p) & kGap) != 0) ++p;  // mostly one blank or none
    if (p >= end) {
      scan.position = end;
      return false;
    }
    assert(p < end);
    const int32_t length = MayStart(scan, p) ? TryAt(scan, p) : 0;
    if (length > 0) {
      scan.position = p + length;
      return true;
    }
    const uint8_t cls = ClassOf(*p);
    if ((cls & kAlpha) != 0) {
      const LabelRun run = ReadLabelRun(scan, p);
      const bool wordGoesOn = run.end < end && (ClassOf(*run.end) & kBlank) == 0;
      if (wordGoesOn && TryBehindLabel(scan, p, run)) return true;
      // The label run holds no blank: the word skip would stop at its first '/', or else go
      // on behind it. A blank behind the run is a gap: it is passed at once.
      if (run.slash != nullptr)
        p = run.slash + 1;
      else if (wordGoesOn)
        p = PassWordRest(run.end, end);
      else
        p = run.end == end ? end : run.end + 1;
      continue;
    }
    // Skip the rest of the word; the byte at p is passed in any case.
    ++p;
    if ((cls & kWordStop) == 0) p = PassWordRest(p, end);
  }
}

}  // namespace

NumericMatchScan::NumericMatchScan(const NumericMatcher* m, const char* start, const char* e)
    : matcher(m), position(start), end(e) {
  if (start == nullptr || e == nullptr || e < start) position = end = start;
  runStart = runEnd = position;  // no run remembered yet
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
