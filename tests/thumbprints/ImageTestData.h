// Small synthetic images for the image tests: only the header structures the parsers read
// are real; pixel data is filler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

// Appends v least significant byte first and keeps only its low 16 bits, so 300 (0x012C) gives
// 0x2C then 0x01, the order GIF uses for its sizes.
inline void Put16Le(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The big-endian order that JPEG segments use: 300 gives 0x01 then 0x2C.
inline void Put16Be(std::string& s, int v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
// Writes four bytes, most significant first, as PNG stores lengths and sizes: 200 gives 00 00 00
// C8.
inline void Put32Be(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// Entry i of a test colour table: (10 + i, 20 + i, 30 + i), never zero.
inline std::string Entry(int i) {
  return {static_cast<char>(10 + i), static_cast<char>(20 + i), static_cast<char>(30 + i)};
}

struct GifSpec {
  int width = 300, height = 200;
  int sizeBits = 3;       // table of 2 << sizeBits entries
  bool globalTable = true;
  int coloured = -1;      // entries with all components non-zero; -1 for all
  bool descriptor = true;
};

// Writes the header, the logical screen descriptor, an optional global colour table, one graphic
// control extension, an optional image descriptor with filler data, and the trailer. With the
// defaults the table starts at byte 13 and holds 16 entries of 3 bytes, so the extension starts at
// byte 61.
inline std::string MakeGif(const GifSpec& g) {
  std::string s = "GIF89a";
  Put16Le(s, g.width);
  Put16Le(s, g.height);
  // Bit 7 flags the global table and the low three bits carry sizeBits, so the defaults give 0x83.
  s += static_cast<char>((g.globalTable ? 0x80 : 0) | (g.sizeBits & 7));
  s += '\0';
  s += '\0';
  // 2 << sizeBits: 0 gives 2 entries, 3 gives 16 and 4 gives 32.
  const int entries = 2 << g.sizeBits;
  if (g.globalTable)
    for (int i = 0; i < entries; ++i) s += (g.coloured < 0 || i < g.coloured) ? Entry(i) : std::string(3, '\0');
  s += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);  // graphic control extension
  // Without the descriptor the trailer follows the extension directly.
  if (g.descriptor) {
    s += ',';
    Put16Le(s, 0);
    Put16Le(s, 0);
    Put16Le(s, g.width);
    Put16Le(s, g.height);
    s += '\0';
    s += std::string("\x08\x02\x4C\x01\x00", 5);  // filler image data
  }
  s += ';';
  return s;
}

// The length field counts only the data, and the type is appended as a C string, up to its
// terminator.
inline void PngChunk(std::string& s, const char* type, const std::string& data) {
  Put32Be(s, static_cast<uint32_t>(data.size()));
  s += type;
  s += data;
  Put32Be(s, 0);  // CRCs are not checked
}

struct PngSpec {
  uint32_t width = 300, height = 200;
  int colourType = 3;
  int paletteEntries = 16;  // 0: no PLTE chunk
  std::vector<std::pair<std::string, std::string>> ancillary;  // type, data
  bool end = true;
};

// IHDR's 13 data bytes place its chunk at bytes 8 to 32, so the next chunk's length field starts
// at byte 33. Ancillary chunks come right after IHDR, before PLTE and IDAT.
inline std::string MakePng(const PngSpec& p) {
  std::string s("\x89PNG\r\n\x1A\n", 8);
  std::string ihdr;
  Put32Be(ihdr, p.width);
  Put32Be(ihdr, p.height);
  // Writes bit depth 8, then the colour type, then zero compression, filter and interlace bytes.
  ihdr += std::string{8, static_cast<char>(p.colourType), 0, 0, 0};
  PngChunk(s, "IHDR", ihdr);
  for (const auto& [type, data] : p.ancillary) PngChunk(s, type.c_str(), data);
  if (p.paletteEntries > 0) {
    std::string plte;
    for (int i = 0; i < p.paletteEntries; ++i) plte += Entry(i);
    PngChunk(s, "PLTE", plte);
  }
  PngChunk(s, "IDAT", std::string(20, 'x'));
  if (p.end) PngChunk(s, "IEND", "");
  return s;
}

inline void JpegSegment(std::string& s, int marker, const std::string& payload) {
  s += '\xFF';
  s += static_cast<char>(marker);
  // The length counts its own two bytes, so the 14-byte JFIF payload gives 16.
  Put16Be(s, static_cast<int>(payload.size()) + 2);
  s += payload;
}

struct JpegSpec {
  bool jfif = true;
  bool exif = false;
  int huffmanTables = 2;
  int width = 640, height = 480;
  std::string comment;
};

inline std::string JfifPayload() { return std::string("JFIF\0\x01\x02\x00\x00\x01\x00\x01\x00\x00", 14); }
inline std::string HuffmanPayload(int i) { return std::string{static_cast<char>(i), 1, 2, 3}; }
inline std::string FramePayload(int width, int height) {
  // Braces make a one-byte string that holds the value 8 (the sample precision), not eight
  // characters. Height is written before width.
  std::string f{8};
  Put16Be(f, height);
  Put16Be(f, width);
  f += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return f;
}

// With the defaults the file is 191 bytes: SOI 2, APP0 18, two DHT 16, SOF0 19, SOS 14, scan data
// 120 and EOI 2. The scan data begins at byte 69.
inline std::string MakeJpeg(const JpegSpec& j) {
  std::string s("\xFF\xD8", 2);
  if (j.jfif) JpegSegment(s, 0xE0, JfifPayload());
  if (j.exif) JpegSegment(s, 0xE1, std::string("Exif\0\0MM", 8));
  if (!j.comment.empty()) JpegSegment(s, 0xFE, j.comment);
  for (int i = 0; i < j.huffmanTables; ++i) JpegSegment(s, 0xC4, HuffmanPayload(i));
  JpegSegment(s, 0xC0, FramePayload(j.width, j.height));
  JpegSegment(s, 0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
  s += std::string(120, '\x55');  // entropy-coded data
  s += std::string("\xFF\xD9", 2);
  return s;
}

}  // namespace imagetest
