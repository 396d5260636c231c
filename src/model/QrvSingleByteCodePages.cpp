// The byte tables of the single-byte code pages: what each of the 256 bytes becomes in
// UTF-16, as the platform's own converter has it.
//
// A table is read from glibc iconv one byte at a time and then corrected where the platform's
// table differs: iconv rejects the bytes that the published mappings leave undefined, while
// the platform gives every byte of a Windows code page a character (the C1 control of the
// same value, or a private-use character), and a few older iconv tables carry other
// characters than the platform's. Converting through the table also keeps every byte one
// character, as the platform does (iconv would compose Hebrew and Vietnamese marks).
#include <iconv.h>

#include <array>
#include <mutex>

#include "model/QrvCodePage.h"

namespace {

constexpr uint16_t kUndefined = 0xFFFD;  // a byte neither iconv nor the corrections define

// The single-byte code pages of the converter table; every other code page goes through
// iconv as a stream.
constexpr int kSingleByteCodePages[] = {
    37,    437,   500,   708,   737,   775,   850,   852,   855,   857,   858,   860,
    861,   862,   863,   864,   865,   866,   869,   870,   874,   875,   1026,  1047,
    1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  10000, 10007, 10029,
    10079, 20127, 20273, 20277, 20278, 20280, 20284, 20285, 20290, 20297, 20420, 20423,
    20424, 20866, 20871, 20880, 20905, 21866, 28591, 28592, 28593, 28594, 28595, 28596,
    28597, 28598, 28599, 28603, 28605, 38598,
};
constexpr size_t kSingleByteCount = sizeof kSingleByteCodePages / sizeof kSingleByteCodePages[0];

// The Windows ANSI code pages: a byte from 0x80 to 0x9F that the code page leaves undefined
// is the C1 control of the same value (0x81 in 1252 is U+0081).
constexpr int kC1ControlCodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// Bytes first..last become firstValue, firstValue + 1, ... in the platform's table.
struct ByteRange {
  int codePage;
  uint8_t first;
  uint8_t last;
  uint16_t firstValue;
};

constexpr ByteRange kCorrections[] = {
    // Thai, Greek, Hebrew and Baltic cells without a character: private-use characters.
    {874, 0xDB, 0xDE, 0xF8C1},
    {874, 0xFC, 0xFF, 0xF8C5},
    {1253, 0xAA, 0xAA, 0xF8F9},
    {1253, 0xD2, 0xD2, 0xF8FA},
    {1253, 0xFF, 0xFF, 0xF8FB},
    {1255, 0xCA, 0xCA, 0x05BA},
    {1255, 0xD9, 0xDF, 0xF88D},
    {1255, 0xFB, 0xFC, 0xF894},
    {1255, 0xFF, 0xFF, 0xF896},
    {1257, 0xA1, 0xA1, 0xF8FC},
    {1257, 0xA5, 0xA5, 0xF8FD},
    // Greek EBCDIC: the bar, the no-break space and the ano teleia; empty cells are SUB.
    {875, 0x6A, 0x6A, 0x007C},
    {875, 0x74, 0x74, 0x00A0},
    {875, 0xDC, 0xDC, 0x001A},
    {875, 0xDD, 0xDD, 0x0387},
    {875, 0xE1, 0xE1, 0x001A},
    {875, 0xEC, 0xEC, 0x001A},
    {875, 0xED, 0xED, 0x001A},
    {875, 0xFC, 0xFC, 0x001A},
    {875, 0xFD, 0xFD, 0x001A},
    // Turkish EBCDIC: cedilla and macron.
    {1026, 0x9D, 0x9D, 0x00B8},
    {1026, 0xBC, 0xBC, 0x00AF},
    // Mac Roman: increment sign and the private-use Apple logo.
    {10000, 0xC6, 0xC6, 0x2206},
    {10000, 0xF0, 0xF0, 0xF8FF},
    // Mac Icelandic: iconv's table misplaces the Icelandic letters and swaps the dashes.
    {10079, 0xA0, 0xA0, 0x00DD},
    {10079, 0xC6, 0xC6, 0x2206},
    {10079, 0xD0, 0xD0, 0x2013},
    {10079, 0xD1, 0xD1, 0x2014},
    {10079, 0xD7, 0xD7, 0x25CA},
    {10079, 0xDB, 0xDB, 0x20AC},
    {10079, 0xDC, 0xDC, 0x00D0},
    {10079, 0xDD, 0xDD, 0x00F0},
    {10079, 0xE0, 0xE0, 0x00FD},
    {10079, 0xF0, 0xF0, 0xF8FF},
    {10079, 0xF6, 0xF6, 0x02C6},
    {10079, 0xF7, 0xF7, 0x02DC},
    // US-ASCII: a byte with the high bit set loses it.
    {20127, 0x80, 0xFF, 0x0000},
};

int SingleByteIndex(int codePage) {
  for (size_t i = 0; i < kSingleByteCount; ++i)
    if (kSingleByteCodePages[i] == codePage) return static_cast<int>(i);
  return -1;
}

// The character iconv gives for one byte, or kUndefined when it gives none or several.
uint16_t IconvByte(iconv_t cd, uint8_t byte) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(byte)};
  uint16_t out[4] = {};
  char* inPtr = in;
  size_t inLeft = 1;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return kUndefined;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // a composing decoder holds the byte back
  return outLeft == sizeof out - sizeof out[0] ? out[0] : kUndefined;
}

// Fills the table; false when iconv has no converter for the code page.
bool BuildTable(int codePage, std::array<uint16_t, 256>* table) {
  const char* name = QrvCodePage::IconvName(codePage);
  iconv_t cd = name ? iconv_open(QrvCodePage::kUtf16Host, name) : reinterpret_cast<iconv_t>(-1);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int b = 0; b < 256; ++b) (*table)[b] = IconvByte(cd, static_cast<uint8_t>(b));
  iconv_close(cd);
  for (int c1 : kC1ControlCodePages) {
    if (c1 != codePage) continue;
    for (int b = 0x80; b <= 0x9F; ++b)
      if ((*table)[b] == kUndefined) (*table)[b] = static_cast<uint16_t>(b);
  }
  for (const ByteRange& r : kCorrections) {
    if (r.codePage != codePage) continue;
    for (int b = r.first; b <= r.last; ++b)
      (*table)[b] = static_cast<uint16_t>(r.firstValue + (b - r.first));
  }
  return true;
}

}  // namespace

namespace QrvCodePage {

const uint16_t* SingleByteTable(int codePage) {
  static std::array<uint16_t, 256> tables[kSingleByteCount];
  static bool available[kSingleByteCount];
  static std::once_flag built[kSingleByteCount];
  const int index = SingleByteIndex(codePage);
  if (index < 0) return nullptr;
  std::call_once(built[index], [index, codePage] { available[index] = BuildTable(codePage, &tables[index]); });
  return available[index] ? tables[index].data() : nullptr;
}

}  // namespace QrvCodePage
