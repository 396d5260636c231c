// Steps 2 and 3: digests of the characters of one script ("TTcyrl", "HThani", ...) and,
// when a text gave neither a language nor a script key, of all its non-blank characters
// ("TTraw", "HTraw").
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/Utf8Sequence.h"
#include "thumbprints/EngineSteps.h"
#include "thumbprints/TextChunks.h"

namespace engine {
namespace {

struct Range {
  uint32_t first, last;
};

const char* const kScriptCodes[kScriptCount] = {"arab", "cyrl", "grek", "hang", "hani", "hebr", "thai"};
const Range kScriptRanges[kScriptCount] = {
    {0x0621, 0x064A}, {0x0410, 0x044F}, {0x0391, 0x03CE}, {0xAC00, 0xD7A3},
    {0x4E00, 0x9F9F}, {0x0590, 0x05FF}, {0x0E01, 0x0E4B}};
// Cyrillic letters that look like Latin ones do not count as Cyrillic.
const uint32_t kLatinLookAlikes[] = {0x0410, 0x0412, 0x0415, 0x041A, 0x041C, 0x041D,
                                     0x041E, 0x0420, 0x0421, 0x0422, 0x0425, 0x0430,
                                     0x0435, 0x043E, 0x0440, 0x0441, 0x0443, 0x0445};
constexpr int kCyrillic = 1;
constexpr uint32_t kFirstScriptCharacter = 0x0391;  // below it no character is in a script

bool InScript(int script, uint32_t c) {
  if (c < kScriptRanges[script].first || c > kScriptRanges[script].last) return false;
  if (script == kCyrillic)
    for (uint32_t lookAlike : kLatinLookAlikes)
      if (c == lookAlike) return false;
  return true;
}

constexpr int kCopySlack = 8;  // bytes a chunk copy may write past the kept ones

// Appends the non-blank bytes (above 32) of the ASCII run p[i, last) to out[n, ...) and
// returns where the run ends (at a byte of 128 or more, or at last). A chunk of 8 ASCII bytes
// is stored whole, then each blank in it is closed up by storing the rest of the chunk over
// it; the bytes past the kept ones are overwritten by the next store or left unused. out has
// room for every byte of the text and kCopySlack more, and n never passes i.
int32_t CopyAsciiNonBlank(const unsigned char* p, int32_t i, int32_t last, char* out, int32_t& n) {
  const unsigned char* from = p + i;
  const unsigned char* const stop = p + last;
  char* to = out + n;
  while (stop - from >= 8) {
    const uint64_t x = chunks::LoadChunk(reinterpret_cast<const char*>(from));
    if (x & chunks::kHighBits) break;  // not all ASCII
    // Bit 7 of each byte below 33 (each byte is below 128, so the sum carries nothing).
    uint64_t blanks = ~(x + chunks::Bytes(0x80 - 33)) & chunks::kHighBits;
    uint64_t rest = x;  // the chunk's bytes from `done` on, in the low bytes
    int done = 0;
    while (blanks != 0) {
      const int blank = chunks::LeadingMarked(~blanks);
      std::memcpy(to, &rest, sizeof rest);
      to += blank - done;
      rest = (rest >> (8 * (blank - done))) >> 8;  // two shifts: a shift by 64 is undefined
      done = blank + 1;
      blanks &= blanks - 1;
    }
    std::memcpy(to, &rest, sizeof rest);
    to += 8 - done;
    from += 8;
  }
  for (; from < stop && *from < 0x80; ++from) {
    *to = static_cast<char>(*from);
    to += *from > 32;
  }
  n = static_cast<int32_t>(to - out);
  return static_cast<int32_t>(from - p);
}

}  // namespace

const char* ScriptCode(int index) { return index >= 0 && index < kScriptCount ? kScriptCodes[index] : ""; }

void SplitByScript(const char* text, int32_t length, QrvString parts[8]) {
  // Characters that go to a part one after the other are appended as one run; the runs of
  // a part are gathered first (a part never holds more than the text) and handed to it at
  // the end in one piece. ASCII outside script runs goes to the all-non-blank part only and
  // is copied there byte by byte.
  constexpr int kParts = kScriptCount + 1;
  int32_t runStart[kParts];
  for (int32_t& start : runStart) start = -1;
  std::unique_ptr<char[]> gathered[kParts];
  int32_t gatheredLength[kParts] = {};
  auto buffer = [&](int k) {
    if (!gathered[k]) gathered[k].reset(new char[static_cast<size_t>(length) + kCopySlack]);
    return gathered[k].get();
  };
  auto flush = [&](int k, int32_t end) {
    if (runStart[k] < 0) return;
    std::memcpy(buffer(k) + gatheredLength[k], text + runStart[k], static_cast<size_t>(end - runStart[k]));
    gatheredLength[k] += end - runStart[k];
    runStart[k] = -1;
  };
  auto take = [&](int k, bool included, int32_t at) {
    if (!included) {
      flush(k, at);
    } else if (runStart[k] < 0) {
      runStart[k] = at;
    }
  };
  bool scriptRuns = false;  // a script part has an open run
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int32_t i = 0;
  while (text != nullptr && i < length) {
    if (p[i] < 0x80 && !scriptRuns) {  // ASCII outside script runs: only the blank test
      const int32_t last = length - 1;   // the last character of a text is never examined
      if (i >= last) break;
      flush(kAllNonBlank, i);  // its bytes are copied one by one from here
      i = CopyAsciiNonBlank(p, i, last, buffer(kAllNonBlank), gatheredLength[kAllNonBlank]);
      continue;
    }
    const int len = Utils::Utf8SequenceLength(p[i]);
    if (len == 0) {
      for (int k = 0; k < kParts; ++k) flush(k, i);
      ++i;
      continue;
    }
    if (i + len >= length) break;  // the last character of a text is never examined
    uint32_t c = p[i];  // a one-byte sequence is its own code point
    if (len > 1 && Utils::DecodeUtf8Sequence(text, length, i, &c) == 0) {  // a malformed continuation
      for (int k = 0; k < kParts; ++k) flush(k, i);
      ++i;
      continue;
    }
    const bool nonBlank = c > 32 && c != 0x3000;
    take(kAllNonBlank, nonBlank, i);
    if (c >= kFirstScriptCharacter || scriptRuns) {
      scriptRuns = false;
      for (int s = 0; s < kScriptCount; ++s) {
        const bool in = nonBlank && InScript(s, c);
        take(s, in, i);
        scriptRuns |= in;
      }
    }
    i += len;
  }
  for (int k = 0; k < kParts; ++k) {
    flush(k, i);
    if (gatheredLength[k] > 0) parts[k].Append(gathered[k].get(), gatheredLength[k]);
  }
}

}  // namespace engine
