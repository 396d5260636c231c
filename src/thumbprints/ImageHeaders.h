// Header records of the three image formats that give thumbprints, their parsers and the
// feature texts that describe them.
//
// Images are hostile input. Each parser reads only inside bytes[0, length), bounds every
// copy by the size of its record field (text 100 bytes, coding tables 512, palettes 256
// entries, ancillary chunks 32/4/80/4/1/80/6 bytes), refuses JPEG data above 1 MiB and
// stops a JPEG after 100 segments. A parser that fails leaves a record that must not be
// used. The feature texts append to their text and return false (text unchanged) when the
// record cannot be described.
#pragma once

#include <cstdint>

#include "model/QrvString.h"

constexpr int32_t kJpegMinLength = 100;          // shorter data is no photograph worth a key
constexpr int32_t kJpegMaxLength = 1048576;      // larger images are never parsed as JPEG
constexpr int32_t kJpegMaxSegments = 100;        // the 101st segment ends the parse
constexpr int32_t kJpegMaxFill = 5;              // more FF fill bytes before a marker fail
constexpr int32_t kJpegMaxDimension = 5000;      // frame sizes above this fail
constexpr int32_t kJpegTextSize = 100;           // comment and application-segment bytes kept
constexpr int32_t kJpegTableSize = 512;          // DHT, DQT and DAC payload bytes kept (each)
constexpr int32_t kJpegAppBytes = 10;            // bytes kept of each APP2-APP15 segment
constexpr int32_t kMaxPaletteEntries = 256;      // GIF colour table and PNG palette
constexpr int32_t kMinPaletteEntries = 4;        // fewer colours describe nothing

struct JpegHeader {
  bool jfif = false;
  uint8_t versionMajor = 0, versionMinor = 0, units = 0;
  bool xThumbnail = false, yThumbnail = false;
  bool exif = false;
  uint8_t precision = 0;
  uint16_t height = 0, width = 0;
  bool threeComponents = false;
  const char* process = "";  // coding process name of the frame
  uint8_t text[kJpegTextSize] = {};
  int32_t textLength = 0;
  uint8_t dht[kJpegTableSize] = {}, dqt[kJpegTableSize] = {}, dac[kJpegTableSize] = {};
  int32_t dhtLength = 0, dqtLength = 0, dacLength = 0;
  bool dnl = false, dri = false;
  int32_t dhtCount = 0, dqtCount = 0, dacCount = 0;
};

struct GifHeader {
  char signature[7] = {};
  uint16_t width = 0, height = 0;  // of the first image descriptor
  int32_t tableSize = 0;           // global colour table entries, 4 to 256
  uint8_t table[kMaxPaletteEntries * 3] = {};
};

struct PngHeader {
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colourType = 0, compression = 0, filter = 0, interlace = 0;
  uint8_t palette[kMaxPaletteEntries * 3] = {};
  int32_t paletteCount = 0;
  uint8_t chrm[32] = {}, gama[4] = {}, iccp[80] = {}, sbit[4] = {}, srgb[1] = {}, text[80] = {},
          bkgd[6] = {};
  int32_t iccpLength = 0, textLength = 0, bkgdLength = 0;
  int32_t ancillaryCount = 0;  // cHRM, gAMA, iCCP, sBIT, sRGB, tEXt and bKGD chunks seen
};

// True when a start of scan or an Exif segment is reached.
bool ParseJpeg(const uint8_t* bytes, int32_t length, JpegHeader* header);
// True when a global colour table of 4 to 256 entries (at least 3 of them not black in any
// component) and an image descriptor with a non-zero size are found.
bool ParseGif(const uint8_t* bytes, int32_t length, GifHeader* header);
// True when the IHDR is valid and IEND is reached with every chunk inside the data.
bool ParsePng(const uint8_t* bytes, int32_t length, PngHeader* header);

// 0 for v <= 0, else v rounded to the nearest multiple of ten, halves up (125 -> 130).
int64_t RoundToTen(int64_t v);
// Width and height both from 100 to 1024.
bool SizeInRange(int64_t width, int64_t height);

// JFIF without Exif and with at least two coding-table segments: versions, thumbnails,
// precision, components, process, tables in decimal, DNL and DRI flags.
bool JpegFeatureText(QrvString& text, const JpegHeader& header);
// Dimensions (shifted by x and y) and the whole colour table in decimal, padded to 256.
bool GifFeatureText(QrvString& text, const GifHeader& header, int x, int y);
// Dimensions (shifted), the first palette entries and, when ancillary chunks were seen,
// their raw bytes.
bool PngFeatureText(QrvString& text, const PngHeader& header, int x, int y);
