// Splits the header block off the front of an entity's bytes.
//
// Hostile input: one pass over the bytes; the only look-ahead is a fixed window of 49 bytes
// at a "CR CR" pair, so the work is linear in the input whatever it holds. Lines are
// reported as offsets into the caller's buffer (no copies).
#pragma once

#include <cstdint>
#include <vector>

struct QrvHeaderSplit {
  struct Line {
    int32_t start;
    int32_t length;  // including the final line break (none at the end of the input)
  };
  std::vector<Line> lines;  // one per header field, folded continuation lines included
  int32_t bodyStart = 0;    // the body is [bodyStart, length)
};

// Splits text[0, length) (null or length <= 0: no fields, empty body).
QrvHeaderSplit QrvSplitHeaders(const char* text, int32_t length);
