// A lazy scan of one text for numeric matches, one per tokenizer. It reads the shared
// matcher only and keeps every position inside [text start, text end).
#pragma once

#include <cstdint>

#include "analyzers/NumericMatcher.h"

constexpr int kNumericMatchTextSize = 64;  // NextNumericMatch's output buffer: 63 characters
constexpr int kMaxLabelRun = 255;          // a label glued to a number is at most this long

struct NumericMatchScan {
  // matcher may be null: the scan then finds nothing. The text is [start, end).
  NumericMatchScan(const NumericMatcher* matcher, const char* start, const char* end);

  const NumericMatcher* matcher;
  const char* position;  // where the next search starts
  const char* end;
  char slots[kMaxNumericOutputsPerNode][kNumericResultSize];  // outputs of the last match
  const char* matchStart = nullptr;  // window start of the last match
  int32_t matchLength = 0;           // length of the last match
  int nextSlot = kMaxNumericOutputsPerNode;  // next slot to hand out
  bool started = false;
  // The last label run holding a '/': every byte of [runStart, runEnd) is a label byte and
  // runEnd ends the run, so the run read again behind one of its slashes ends there too.
  const char* runStart = nullptr;
  const char* runEnd = nullptr;
  bool runEndTried = false;  // the match attempt at runEnd was made and found nothing
};

// Hands out the next output text of the scan (cut to 63 bytes, into out[64]) with the start
// and length of the matched region. Outputs of one match come in slot order; when they are
// used up the scan looks for the next match. False when the text holds no further match.
bool NextNumericMatch(NumericMatchScan& scan, char out[kNumericMatchTextSize],
                      const char** start, int32_t* length);
