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
#include <cerrno>

#include "model/QrvCodePage.h"
#include "model/SingleByteCodePages.h"
#include "model/posix/IconvUtf16.h"

namespace {


constexpr uint16_t kUndefined = 0xFFFD;  // a byte neither iconv nor the corrections define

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
    {10000, 0xBD, 0xBD, 0x2126},  // the ohm sign rather than omega
    // Mac Icelandic: iconv's table misplaces the Icelandic letters and swaps the dashes.
    {10079, 0xA0, 0xA0, 0x00DD},
    {10079, 0xC6, 0xC6, 0x2206},
    {10079, 0xD0, 0xD0, 0x2013},
    {10079, 0xD1, 0xD1, 0x2014},
    {10079, 0xD7, 0xD7, 0x25CA},
    {10079, 0xDC, 0xDC, 0x00D0},
    {10079, 0xDD, 0xDD, 0x00F0},
    {10079, 0xE0, 0xE0, 0x00FD},
    {10079, 0xF0, 0xF0, 0xF8FF},
    {10079, 0xF6, 0xF6, 0x02C6},
    {10079, 0xF7, 0xF7, 0x02DC},
    // DOS code pages: the cells the published mappings leave out are C1 controls and
    // private-use characters in the platform's tables; its 864 keeps '%' at 0x25.
    {857, 0xD5, 0xD5, 0xF8BB},
    {857, 0xE7, 0xE7, 0xF8BC},
    {857, 0xF2, 0xF2, 0xF8BD},
    {864, 0x25, 0x25, 0x0025},
    {864, 0x9B, 0x9C, 0x009B},
    {864, 0x9F, 0x9F, 0x009F},
    {864, 0xA6, 0xA7, 0xF8BE},
    {864, 0xFF, 0xFF, 0xF8C0},
    {869, 0x80, 0x85, 0x0080},
    {869, 0x87, 0x87, 0x0087},
    {869, 0x93, 0x94, 0x0093},
    // Mac Cyrillic in its older form (cent and partial differential, not the Ukrainian Ghe);
    // Mac Icelandic keeps the ohm sign and the currency sign.
    {10007, 0xA2, 0xA2, 0x00A2},
    {10007, 0xB6, 0xB6, 0x2202},
    {10079, 0xBD, 0xBD, 0x2126},
    {10079, 0xDB, 0xDB, 0x00A4},
    // KOI8-U with the Belarusian short U.
    {21866, 0xAE, 0xAE, 0x045E},
    {21866, 0xBE, 0xBE, 0x040E},
    // ISO 8859 code pages: undefined cells are private-use characters; 8859-7 in its first
    // edition (modifier letters for the quotes, no euro, drachma or ypogegrammeni) and 8859-8
    // with the overline.
    {28593, 0xA5, 0xA5, 0xF7F5},
    {28593, 0xAE, 0xAE, 0xF7F6},
    {28593, 0xBE, 0xBE, 0xF7F7},
    {28593, 0xC3, 0xC3, 0xF7F8},
    {28593, 0xD0, 0xD0, 0xF7F9},
    {28593, 0xE3, 0xE3, 0xF7FA},
    {28593, 0xF0, 0xF0, 0xF7FB},
    {28596, 0xA1, 0xA3, 0xF7C8},
    {28596, 0xA5, 0xAB, 0xF7CB},
    {28596, 0xAE, 0xBA, 0xF7D2},
    {28596, 0xBC, 0xBE, 0xF7DF},
    {28596, 0xC0, 0xC0, 0xF7E2},
    {28596, 0xDB, 0xDF, 0xF7E3},
    {28596, 0xF3, 0xFF, 0xF7E8},
    {28597, 0xA1, 0xA1, 0x02BD},
    {28597, 0xA2, 0xA2, 0x02BC},
    {28597, 0xA4, 0xA5, 0xF7C2},
    {28597, 0xAA, 0xAA, 0xF7C4},
    {28597, 0xAE, 0xAE, 0xF7C5},
    {28597, 0xD2, 0xD2, 0xF7C6},
    {28597, 0xFF, 0xFF, 0xF7C7},
    {28598, 0xA1, 0xA1, 0xF79C},
    {28598, 0xAF, 0xAF, 0x203E},
    {28598, 0xBF, 0xDE, 0xF79D},
    {28598, 0xFB, 0xFF, 0xF7BD},
    {38598, 0xA1, 0xA1, 0xF79C},
    {38598, 0xAF, 0xAF, 0x203E},
    {38598, 0xBF, 0xDE, 0xF79D},
    {38598, 0xFB, 0xFF, 0xF7BD},
    // US-ASCII: a byte with the high bit set loses it.
    {20127, 0x80, 0xFF, 0x0000},
};

// Code page 708 is the DOS Arabic layout (box drawing, Arabic letters, C1 controls) in the
// platform's table, not ISO 8859-6 as iconv's name for it: its bytes 0x80..0xFF.
constexpr uint16_t kCodePage708High[128] = {
    0x2502, 0x2524, 0x00E9, 0x00E2, 0x2561, 0x00E0, 0x2562, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x2556, 0x2555, 0x2563,
    0x2551, 0x2557, 0x255D, 0x00F4, 0x255C, 0x255B, 0x00FB, 0x00F9,
    0x2510, 0x2514, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,
    0xF8C1, 0x2534, 0x252C, 0x251C, 0x00A4, 0x2500, 0x253C, 0x255E,
    0x255F, 0x255A, 0x2554, 0x2569, 0x060C, 0x2566, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x061B, 0x2558, 0x2552, 0x2553, 0x061F,
    0x256B, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637,
    0x0638, 0x0639, 0x063A, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647,
    0x0648, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F,
    0x0650, 0x0651, 0x0652, 0xF8C2, 0xF8C3, 0xF8C4, 0xF8C5, 0xF8C6,
    0xF8C7, 0x256A, 0x2518, 0x250C, 0x00B5, 0x00A3, 0x25A0, 0x00A0,
};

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

// Reads the whole table in one conversion instead of 256: every byte followed by the digit
// zero, which composes with nothing, converted as one stream. A byte the decoder rejects is
// undefined (as IconvByte has it) and passed over with its digit. The result is used only
// when the stream is exactly one unit per accepted byte, each followed by U+0030; a decoder
// that composes, expands or swallows anything fails the check and is read byte by byte.
bool ReadTableInOneStream(iconv_t cd, std::array<uint16_t, 256>* table) {
  constexpr uint16_t kDigitZero = 0x0030;
  char separator = 0;
  for (char candidate : {'\x30', '\xF0'})  // the digit in ASCII and in EBCDIC code pages
    if (IconvByte(cd, static_cast<uint8_t>(candidate)) == kDigitZero) separator = candidate;
  if (separator == 0) return false;
  char in[512];
  for (int b = 0; b < 256; ++b) {
    in[2 * b] = static_cast<char>(b);
    in[2 * b + 1] = separator;
  }
  uint16_t out[1024];  // twice what a valid stream yields: an expanding decoder gets E2BIG
  std::array<bool, 256> rejected{};
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = in;
  size_t inLeft = sizeof in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  while (inLeft > 0 && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
    const size_t at = static_cast<size_t>(inPtr - in);
    if (errno != EILSEQ || at % 2 != 0 || inLeft < 2) return false;
    rejected[at / 2] = true;
    inPtr += 2;
    inLeft -= 2;
  }
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // a composing decoder holds the last one
  const size_t units = (sizeof out - outLeft) / sizeof out[0];
  size_t k = 0;
  for (int b = 0; b < 256; ++b) {
    if (rejected[b]) {
      (*table)[b] = kUndefined;
      continue;
    }
    if (k + 1 >= units || out[k + 1] != kDigitZero) return false;
    (*table)[b] = out[k];
    k += 2;
  }
  return k == units;
}

}  // namespace

namespace QrvCodePage {

bool BuildSingleByteTable(int codePage, std::array<uint16_t, 256>* table) {
  const char* name = QrvCodePage::IconvName(codePage);
  iconv_t cd = name ? iconv_open(QrvCodePage::kIconvUtf16, name) : reinterpret_cast<iconv_t>(-1);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  if (!ReadTableInOneStream(cd, table))
    for (int b = 0; b < 256; ++b) (*table)[b] = IconvByte(cd, static_cast<uint8_t>(b));
  iconv_close(cd);
  for (int c1 : kC1ControlCodePages) {
    if (c1 != codePage) continue;
    for (int b = 0x80; b <= 0x9F; ++b)
      if ((*table)[b] == kUndefined) (*table)[b] = static_cast<uint16_t>(b);
  }
  if (codePage == 708)
    for (int b = 0x80; b <= 0xFF; ++b) (*table)[b] = kCodePage708High[b - 0x80];
  for (const ByteRange& r : kCorrections) {
    if (r.codePage != codePage) continue;
    for (int b = r.first; b <= r.last; ++b)
      (*table)[b] = static_cast<uint16_t>(r.firstValue + (b - r.first));
  }
  return true;
}


}  // namespace QrvCodePage
