// The ISO-2022 code pages (50220-50222 Japanese, 50225 Korean, 50227 Chinese) for a platform
// converter that lacks them (Wine has none; Windows itself has them all): the escape and
// shift sequences are followed here and each two-byte character is read in the EUC form of
// its character set through the platform's converter of that form.
//
// Hostile input: one pass over the bytes, at most one output unit per input byte, every
// write checked against maxUnits; a character cut off by the end or not in the set costs
// one U+FFFD.
#include "model/windows/Iso2022.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr uint16_t kReplacement = 0xFFFD;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kShiftOut = 0x0E;  // to the set designated for G1 (Korean, Chinese)
constexpr uint8_t kShiftIn = 0x0F;   // back to ASCII

enum class Set { kAscii, kRoman, kKana, kJis0208, kJis0212, kKsc5601, kGb2312, kUnknownDouble };

enum Family { kJapanese = 1, kJapaneseExtended = 2, kKorean = 4, kChinese = 8 };

struct Designation {
  const char* sequence;  // after the escape
  Set set;
  bool g1;       // designates G1 (used after a shift out) rather than G0
  int families;  // the code pages that know it
};

constexpr int kAllFamilies = kJapanese | kJapaneseExtended | kKorean | kChinese;
constexpr Designation kDesignations[] = {
    {"(B", Set::kAscii, false, kAllFamilies},
    {"(J", Set::kRoman, false, kJapanese | kJapaneseExtended},
    {"(I", Set::kKana, false, kJapaneseExtended},
    {"$@", Set::kJis0208, false, kJapanese | kJapaneseExtended},
    {"$B", Set::kJis0208, false, kJapanese | kJapaneseExtended},
    {"$(D", Set::kJis0212, false, kJapaneseExtended},
    {"$)C", Set::kKsc5601, true, kKorean},
    {"$)A", Set::kGb2312, true, kChinese},
    {"$)G", Set::kUnknownDouble, true, kChinese},
    {"$*H", Set::kUnknownDouble, true, kChinese},
};

int FamilyOf(int codePage) {
  switch (codePage) {
    case 50220: return kJapanese;
    case 50221:
    case 50222: return kJapaneseExtended;
    case 50225: return kKorean;
    default: return kChinese;
  }
}

// The EUC code page of a double-byte set; its bytes are the set's with the high bit.
UINT EucCodePage(Set set) {
  switch (set) {
    case Set::kJis0208:
    case Set::kJis0212: return 20932;
    case Set::kKsc5601: return 949;
    case Set::kGb2312: return 936;
    default: return 0;
  }
}

uint16_t DoubleByte(Set set, uint8_t first, uint8_t second) {
  const UINT codePage = EucCodePage(set);
  if (codePage == 0) return kReplacement;
  char euc[3];
  int n = 0;
  if (set == Set::kJis0212) euc[n++] = static_cast<char>(0x8F);
  euc[n++] = static_cast<char>(first | 0x80);
  euc[n++] = static_cast<char>(second | 0x80);
  wchar_t unit = kReplacement;
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, euc, n, &unit, 1) != 1)
    return kReplacement;
  return static_cast<uint16_t>(unit);
}

}  // namespace

namespace QrvCodePage {

bool IsIso2022(int codePage) {
  return codePage == 50220 || codePage == 50221 || codePage == 50222 || codePage == 50225 ||
         codePage == 50227;
}

int32_t Iso2022ToUtf16(int codePage, const char* bytes, int32_t length, uint16_t* out,
                       int32_t maxUnits) {
  const int family = FamilyOf(codePage);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
  Set g0 = Set::kAscii;
  Set g1 = Set::kAscii;
  bool shifted = false;
  int32_t written = 0;
  int32_t i = 0;
  while (i < length && written < maxUnits) {
    const uint8_t b = in[i];
    if (b == kEscape) {
      const Designation* found = nullptr;
      for (const Designation& d : kDesignations) {
        if ((d.families & family) == 0) continue;
        const int32_t n = static_cast<int32_t>(std::strlen(d.sequence));
        if (length - i - 1 >= n && std::memcmp(in + i + 1, d.sequence, n) == 0) {
          found = &d;
          i += 1 + n;
          break;
        }
      }
      if (found != nullptr) {
        (found->g1 ? g1 : g0) = found->set;
        continue;
      }
    } else if ((b == kShiftOut || b == kShiftIn) && (family & (kKorean | kChinese)) != 0) {
      shifted = b == kShiftOut;
      ++i;
      continue;
    }
    const Set set = shifted ? g1 : g0;
    if (b >= 0x80) {
      out[written++] = kReplacement;
      ++i;
    } else if (set == Set::kAscii || b < 0x21 || b == 0x7F) {
      out[written++] = b;
      ++i;
    } else if (set == Set::kRoman) {
      out[written++] = b == 0x5C ? 0x00A5 : b == 0x7E ? 0x203E : b;
      ++i;
    } else if (set == Set::kKana) {
      out[written++] = b <= 0x5F ? static_cast<uint16_t>(0xFF61 + (b - 0x21)) : kReplacement;
      ++i;
    } else if (i + 1 >= length) {
      out[written++] = kReplacement;  // the first byte of a character, cut off by the end
      ++i;
    } else {
      out[written++] = DoubleByte(set, b, in[i + 1]);
      i += 2;
    }
  }
  return written;
}

}  // namespace QrvCodePage
