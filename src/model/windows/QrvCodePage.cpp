// Code-page conversion through the platform's own converter, MultiByteToWideChar, for the
// code pages of the alias table (the POSIX build reaches the same results through iconv).
//
// Hostile input: the output is bounded by maxUnits (the caller's work area); a text that
// converts to more units is converted into a buffer of its own size and cut when copied.
// The UTF-16 code pages, which the platform's converter does not take, are decoded here one
// unit at a time within the input's length.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/QrvCodePage.h"
#include "model/SingleByteCodePages.h"
#include "model/windows/Iso2022.h"

namespace {

constexpr uint16_t kReplacement = 0xFFFD;  // what the platform writes for an undefined byte
constexpr int kUtf16 = 1200;               // "UTF-16": a byte-order mark, else little-endian
constexpr int kUtf16Be = 1201;             // big-endian, a leading mark is a character

static_assert(sizeof(wchar_t) == sizeof(uint16_t), "the platform's wide characters are UTF-16");

bool IsHighSurrogate(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 bytes to units, as the POSIX build's decoder does: a unit cut off by the end, or a
// surrogate without its partner, costs one U+FFFD; after an unpaired surrogate the decoder
// goes on one byte further (so what follows is read across the unit boundary), after a cut
// unit it stops.
int32_t Utf16BytesToUnits(int codePage, const uint8_t* in, int32_t length, uint16_t* out,
                          int32_t maxUnits) {
  bool bigEndian = codePage == kUtf16Be;
  int32_t i = 0;
  if (codePage == kUtf16 && length >= 2) {
    if (in[0] == 0xFE && in[1] == 0xFF) {
      bigEndian = true;
      i = 2;
    } else if (in[0] == 0xFF && in[1] == 0xFE) {
      i = 2;
    }
  }
  auto unitAt = [&](int32_t at) {
    return static_cast<uint16_t>(bigEndian ? (in[at] << 8) | in[at + 1] : (in[at + 1] << 8) | in[at]);
  };
  int32_t written = 0;
  while (i < length && written < maxUnits) {
    if (length - i < 2) {
      out[written++] = kReplacement;
      break;
    }
    const uint16_t unit = unitAt(i);
    if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
      out[written++] = unit;
      i += 2;
      continue;
    }
    if (IsHighSurrogate(unit) && length - i < 4) {
      out[written++] = kReplacement;
      break;
    }
    if (IsHighSurrogate(unit) && IsLowSurrogate(unitAt(i + 2))) {
      if (maxUnits - written < 2) break;  // the pair does not fit: the text is cut here
      out[written++] = unit;
      out[written++] = unitAt(i + 2);
      i += 4;
      continue;
    }
    out[written++] = kReplacement;
    ++i;
  }
  return written;
}

// The code page the platform's converter reads for one it may lack (Wine lacks the EUC
// numbers of the code pages it has under their older numbers).
UINT PlatformCodePage(int codePage) {
  const UINT cp = static_cast<UINT>(codePage);
  if (IsValidCodePage(cp)) return cp;
  switch (codePage) {
    case 51932: return 20932;  // EUC-JP
    case 51936: return 936;    // EUC-CN: GB2312 in its EUC form is part of GBK
    case 51949: return 949;    // EUC-KR: KS X 1001 in its EUC form is part of UHC
    default: return cp;
  }
}

}  // namespace

namespace QrvCodePage {

bool BuildSingleByteTable(int codePage, std::array<uint16_t, 256>* table) {
  if (!IsValidCodePage(static_cast<UINT>(codePage))) return false;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t unit = kReplacement;
    if (MultiByteToWideChar(static_cast<UINT>(codePage), 0, &byte, 1, &unit, 1) != 1)
      unit = kReplacement;
    (*table)[b] = static_cast<uint16_t>(unit);
  }
  return true;
}


int32_t ToUtf16(int codePage, const char* bytes, int32_t length, uint16_t* out,
                int32_t maxUnits) {
  if (IconvName(codePage) == nullptr || bytes == nullptr || out == nullptr || length <= 0 ||
      maxUnits <= 0)
    return 0;
  if (const uint16_t* table = SingleByteTable(codePage)) {
    const int32_t n = std::min(length, maxUnits);  // one unit per byte
    for (int32_t i = 0; i < n; ++i) out[i] = table[static_cast<uint8_t>(bytes[i])];
    return n;
  }
  if (codePage == kUtf16 || codePage == kUtf16Be)
    return Utf16BytesToUnits(codePage, reinterpret_cast<const uint8_t*>(bytes), length, out,
                             maxUnits);
  const UINT cp = PlatformCodePage(codePage);
  if (!IsValidCodePage(cp) && IsIso2022(codePage))
    return Iso2022ToUtf16(codePage, bytes, length, out, maxUnits);
  const int needed = MultiByteToWideChar(cp, 0, bytes, length, nullptr, 0);
  if (needed <= 0) return 0;
  if (needed <= maxUnits)
    return MultiByteToWideChar(cp, 0, bytes, length, reinterpret_cast<wchar_t*>(out), needed);
  // The platform fails a conversion that does not fit rather than cut it.
  std::vector<wchar_t> whole(static_cast<size_t>(needed));
  const int n = MultiByteToWideChar(cp, 0, bytes, length, whole.data(), needed);
  if (n <= 0) return 0;
  const int32_t kept = std::min(n, maxUnits);
  std::memcpy(out, whole.data(), static_cast<size_t>(kept) * sizeof(uint16_t));
  return kept;
}

}  // namespace QrvCodePage
