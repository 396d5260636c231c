// JPEG, GIF and PNG header parsers and the feature texts of image thumbprints.
#include "thumbprints/ImageHeaders.h"

#include <algorithm>
#include <cstring>

namespace {

// The 13 bytes are the 6-byte signature, two little-endian 16-bit screen sizes and three single
// bytes, so the global colour table starts at offset 13.
constexpr int32_t kGifHeaderLength = 13;     // signature, screen size, packed, background, aspect
// The width sits at offset 5 and the height at offset 7 of the descriptor, both counted from the
// ',' byte.
constexpr int32_t kGifDescriptorLength = 10; // ',' left top width height packed
constexpr int32_t kPngSignatureLength = 8;
// 33 = 8 signature + 4 length + 4 type + 13 IHDR data + 4 CRC bytes; the chunk scan starts here.
constexpr int32_t kPngIhdrEnd = 33;          // signature + IHDR chunk with its CRC
// PngFeatureText uses 30 entries when at most one ancillary chunk was kept, and 10 when more were
// kept, because raw chunk bytes follow in that case.
constexpr int32_t kPngDenseEntries = 30;     // palette entries described without ancillaries
constexpr int32_t kPngSparseEntries = 10;    // ... and with them
constexpr uint8_t kPngSignature[kPngSignatureLength] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Coding process names of the frame markers C0 ... CF; null for the markers that are no
// frame (C4 DHT, C8 reserved, CC DAC).
constexpr const char* kProcessNames[16] = {
    "Baseline", "Extended sequential", "Progressive", "Lossless", nullptr,
    "Differential sequential", "Differential progressive", "Differential lossless", nullptr,
    "Extended sequential arithmetic coding", "Progressive arithmetic coding",
    "Lossless arithmetic coding", nullptr, "Differential sequential arithmetic coding",
    "Differential progressive arithmetic coding", "Differential lossless arithmetic coding"};

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Appends up to n bytes to a bounded buffer.
void AppendBounded(uint8_t* buffer, int32_t size, int32_t* used, const uint8_t* bytes, int32_t n) {
  // Copies min(n, room): with size 512, used 500 and n 20, it copies 12 bytes and used becomes
  // 512, so later calls copy nothing; a zero or negative n also copies nothing.
  const int32_t room = size - *used;
  const int32_t take = std::min(n, room);
  if (take <= 0) return;
  std::memcpy(buffer + *used, bytes, static_cast<size_t>(take));
  *used += take;
}

// The first bytes of an application segment; bytes of 0x80 and above are kept as zero.
void AppendAppBytes(JpegHeader* h, const uint8_t* payload, int32_t n) {
  uint8_t kept[kJpegAppBytes];
  const int32_t take = std::min(n, kJpegAppBytes);
  // Bytes are zeroed rather than dropped, so each segment adds exactly min(n, 10) bytes, still
  // capped by the 100-byte text buffer.
  for (int32_t i = 0; i < take; ++i) kept[i] = payload[i] >= 0x80 ? 0 : payload[i];
  AppendBounded(h->text, kJpegTextSize, &h->textLength, kept, take);
}

enum class Step { kNext, kSucceed, kFail };

// One segment's payload (n bytes) by its marker.
Step JpegSegment(JpegHeader* h, uint8_t marker, const uint8_t* p, int32_t n) {
  // Reads past the payload give 0, so a short segment leaves missing fields zero instead of
  // reading into the next segment.
  auto at = [p, n](int32_t i) -> uint8_t { return i < n ? p[i] : 0; };
  // Only the frame markers with a name take this path; C4 and CC fall through to their cases, and
  // C8 falls to the default branch, which ignores it.
  if (marker >= 0xC0 && marker <= 0xCF && kProcessNames[marker - 0xC0] != nullptr) {
    h->precision = at(0);
    // Frame layout: precision at 0, height at 1–2 and width at 3–4 (big-endian), component count
    // at 5; a later frame overwrites an earlier one.
    h->height = static_cast<uint16_t>(at(1) << 8 | at(2));
    h->width = static_cast<uint16_t>(at(3) << 8 | at(4));
    if (h->height == 0 || h->height > kJpegMaxDimension || h->width == 0 || h->width > kJpegMaxDimension)
      return Step::kFail;
    // Any component count other than exactly 3 leaves the flag false.
    h->threeComponents = at(5) == 3;
    h->process = kProcessNames[marker - 0xC0];
    return Step::kNext;
  }
  switch (marker) {
    case 0xC4:
      ++h->dhtCount;
      AppendBounded(h->dht, kJpegTableSize, &h->dhtLength, p, n);
      return Step::kNext;
    case 0xDB:
      ++h->dqtCount;
      AppendBounded(h->dqt, kJpegTableSize, &h->dqtLength, p, n);
      return Step::kNext;
    // A DAC payload is kept as a table and also, like APP2–APP15, as up to 10 cleaned text bytes.
    case 0xCC:
      ++h->dacCount;
      AppendBounded(h->dac, kJpegTableSize, &h->dacLength, p, n);
      AppendAppBytes(h, p, n);
      return Step::kNext;
    // An end-of-image marker before any scan means no usable header was found.
    case 0xD9: return Step::kFail;
    // Start of scan ends the header, and the parse succeeds with whatever was collected.
    case 0xDA: return Step::kSucceed;
    case 0xDC: h->dnl = true; return Step::kNext;
    case 0xDD: h->dri = true; return Step::kNext;
    case 0xE0:
      // n + 2 <= 14 rejects a segment length of 14 or less, so at least 13 payload bytes exist;
      // the 5-byte compare includes the literal's terminating NUL, so a zero byte must follow the
      // identifier; units above 2 fail.
      if (n + 2 <= 14 || std::memcmp(p, "JFIF", 5) != 0 || at(7) > 2) return Step::kFail;
      h->versionMajor = at(5);
      h->versionMinor = at(6);
      h->units = at(7);
      // The thumbnail sizes are at payload offsets 12 and 13; with a 13-byte payload, at(13) reads
      // 0.
      h->xThumbnail = at(12) != 0;
      h->yThumbnail = at(13) != 0;
      h->jfif = true;
      return Step::kNext;
    case 0xE1:
      // Exif ends the parse as a success, but JpegFeatureText later refuses such a record.
      if (n >= 4 && std::memcmp(p, "Exif", 4) == 0) {
        h->exif = true;
        return Step::kSucceed;
      }
      return Step::kNext;
    case 0xFE:
      // Comments are appended whole within the 100-byte cap, with high bytes kept, unlike
      // application segments.
      AppendBounded(h->text, kJpegTextSize, &h->textLength, p, n);
      return Step::kNext;
    default:
      if (marker >= 0xE2 && marker <= 0xEF) AppendAppBytes(h, p, n);
      return Step::kNext;
  }
}

void AppendDecimal(QrvString& text, int64_t v) { text.AppendInt(v); }

void AppendEntries(QrvString& text, const uint8_t* entries, int32_t count) {
  // Each of the count*3 component bytes is appended as a decimal with no separator, so the entry
  // (1,20,255) gives "120255".
  for (int32_t i = 0; i < count * 3; ++i) AppendDecimal(text, entries[i]);
}

// Keeps up to size bytes of an ancillary chunk's data; a later chunk of the same type
// overwrites an earlier one byte for byte: past a shorter later chunk the earlier chunk's
// bytes stay, and the kept count (where there is one) is the later chunk's.
void KeepChunk(uint8_t* field, int32_t size, int32_t* kept, const uint8_t* data, uint32_t n) {
  // The minimum is taken in uint32 before the cast, so a chunk length above the int32 range still
  // yields at most size.
  const auto take = static_cast<int32_t>(std::min<uint32_t>(n, static_cast<uint32_t>(size)));
  std::memcpy(field, data, static_cast<size_t>(take));
  if (kept != nullptr) *kept = take;
}

// One PNG chunk after IHDR. PLTE must suit the colour type and hold 4 to 256 entries.
Step PngChunk(PngHeader* h, const uint8_t* type, const uint8_t* data, uint32_t n) {
  auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
  if (is("PLTE")) {
    const uint8_t ct = h->colourType;
    // n must be a multiple of 3 giving 4 to 256 entries, so at most 768 bytes go into the 768-byte
    // palette; a later PLTE overwrites an earlier one.
    if ((ct != 2 && ct != 3 && ct != 6) || n % 3 != 0 || n / 3 < kMinPaletteEntries ||
        n / 3 > kMaxPaletteEntries)
      return Step::kFail;
    std::memcpy(h->palette, data, n);
    h->paletteCount = static_cast<int32_t>(n / 3);
    return Step::kNext;
  }
  // IEND is the only success; data that ends before it fails.
  if (is("IEND")) return Step::kSucceed;
  if (is("cHRM")) KeepChunk(h->chrm, sizeof h->chrm, nullptr, data, n);
  else if (is("gAMA")) KeepChunk(h->gama, sizeof h->gama, nullptr, data, n);
  else if (is("iCCP")) KeepChunk(h->iccp, sizeof h->iccp, &h->iccpLength, data, n);
  else if (is("sBIT")) KeepChunk(h->sbit, sizeof h->sbit, nullptr, data, n);
  else if (is("sRGB")) KeepChunk(h->srgb, sizeof h->srgb, nullptr, data, n);
  else if (is("tEXt")) KeepChunk(h->text, sizeof h->text, &h->textLength, data, n);
  else if (is("bKGD")) KeepChunk(h->bkgd, sizeof h->bkgd, &h->bkgdLength, data, n);
  else return Step::kNext;
  // Each kept chunk counts, repeats included: two tEXt chunks alone make 2 and switch
  // PngFeatureText to the sparse layout; unlisted chunks return above without counting.
  ++h->ancillaryCount;
  return Step::kNext;
}

}  // namespace

bool ParseJpeg(const uint8_t* bytes, int32_t length, JpegHeader* header) {
  if (bytes == nullptr || header == nullptr) return false;
  if (length < kJpegMinLength || length > kJpegMaxLength || bytes[0] != 0xFF || bytes[1] != 0xD8)
    return false;
  int32_t pos = 2;
  int32_t segments = 0;
  // At least eight bytes must remain; data that ends without SOS or Exif leaves the loop and
  // fails.
  while (pos + 7 < length) {
    int32_t fill = 0;
    while (pos < length && bytes[pos] == 0xFF) {
      ++fill;
      ++pos;
    }
    // Every FF before the marker counts as fill, the marker's own one included: six FF
    // bytes and a marker fail.
    if (fill > kJpegMaxFill || pos + 2 >= length) return false;
    const uint8_t marker = bytes[pos];
    const int32_t segmentLength = BigEndian16(bytes + pos + 1);  // counts its own two bytes
    // A segment that ends at the last byte of the data reaches the end: it fails too.
    if (segmentLength <= 1 || pos + 1 + segmentLength >= length) return false;
    if (++segments > kJpegMaxSegments) return false;
    // The payload starts after the marker and its two length bytes; a marker at pos 3 with length
    // 16 gives payload bytes 6..19, and the next scan starts at 20.
    switch (JpegSegment(header, marker, bytes + pos + 3, segmentLength - 2)) {
      case Step::kSucceed: return true;
      case Step::kFail: return false;
      case Step::kNext: break;
    }
    pos += 1 + segmentLength;
  }
  return false;
}

bool ParseGif(const uint8_t* bytes, int32_t length, GifHeader* header) {
  if (bytes == nullptr || header == nullptr || length < kGifHeaderLength) return false;
  // The signature bytes are copied unchecked; the NUL terminates the field.
  std::memcpy(header->signature, bytes, 6);
  header->signature[6] = '\0';
  // The logical screen width and height at offsets 6 and 8 must both be non-zero.
  if (LittleEndian16(bytes + 6) == 0 || LittleEndian16(bytes + 8) == 0) return false;
  const uint8_t packed = bytes[10];
  if ((packed & 0x80) == 0) return false;
  // The table holds 2 << (low three bits) entries: 1 gives 4 and 7 gives 256; 0 gives 2, which is
  // rejected below, as is a table running past the data.
  const int32_t size = 2 << (packed & 7);
  if (size == 2 || kGifHeaderLength + 3 * size > length) return false;
  header->tableSize = size;
  std::memcpy(header->table, bytes + kGifHeaderLength, static_cast<size_t>(3 * size));
  int32_t coloured = 0;
  for (int32_t i = 0; i < size; ++i) {
    const uint8_t* e = header->table + 3 * i;
    if (e[0] != 0 && e[1] != 0 && e[2] != 0) ++coloured;
  }
  // An entry counts only when all three components are non-zero, so at least 3 such entries are
  // needed (3 + 1 reaches 4).
  if (std::min(coloured, 255) + 1 < kMinPaletteEntries) return false;
  int32_t pos = kGifHeaderLength + 3 * size;
  // Extension blocks are not parsed, so a ',' or ';' byte inside them is taken as the descriptor
  // or the trailer.
  while (pos < length && bytes[pos] != ',') {
    if (bytes[pos] == ';') return false;
    ++pos;
  }
  if (pos + kGifDescriptorLength > length) return false;
  header->width = LittleEndian16(bytes + pos + 5);
  header->height = LittleEndian16(bytes + pos + 7);
  return header->width != 0 && header->height != 0;
}

bool ParsePng(const uint8_t* bytes, int32_t length, PngHeader* header) {
  if (bytes == nullptr || header == nullptr || length <= 12) return false;
  if (std::memcmp(bytes, kPngSignature, kPngSignatureLength) != 0) return false;
  if (length < kPngIhdrEnd || BigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
    return false;
  header->width = BigEndian32(bytes + 16);
  header->height = BigEndian32(bytes + 20);
  if (header->width == 0 || header->height == 0) return false;
  header->bitDepth = bytes[24];
  header->colourType = bytes[25];
  header->compression = bytes[26];
  header->filter = bytes[27];
  header->interlace = bytes[28];
  int64_t pos = kPngIhdrEnd;
  // pos is 64-bit, so data + n with n near 4 GiB cannot wrap.
  while (pos + 8 <= length) {
    const uint32_t n = BigEndian32(bytes + pos);
    const int64_t data = pos + 8;
    // Each chunk's data must lie inside the bytes; the CRC is skipped unread, and if it runs past
    // the end the loop stops and the parse fails.
    if (data + n > length) return false;
    switch (PngChunk(header, bytes + pos + 4, bytes + data, n)) {
      case Step::kSucceed: return true;
      case Step::kFail: return false;
      case Step::kNext: break;
    }
    pos = data + n + 4;  // past the CRC
  }
  return false;
}

int64_t RoundToTen(int64_t v) {
  if (v <= 0) return 0;
  // Subtracting one when the last digit is below 5 and adding ten back rounds halves up: 124 ->
  // 11*10+10 = 120, 5 -> 10, 3 -> 0.
  return (v / 10 - (v % 10 < 5 ? 1 : 0)) * 10 + 10;
}

bool SizeInRange(int64_t width, int64_t height) {
  return width >= 100 && width <= 1024 && height >= 100 && height <= 1024;
}

bool JpegFeatureText(QrvString& text, const JpegHeader& h) {
  // Needs a JFIF segment, no Exif, and at least two DHT, DQT or DAC segments in total.
  if (!h.jfif || h.exif || h.dhtCount + h.dqtCount + h.dacCount < 2) return false;
  text.Append("00");  // the unshifted offsets
  if (h.textLength > 0) {
    text.Append(reinterpret_cast<const char*>(h.text), h.textLength);
    text.AppendChar(' ');
  }
  for (int v : {h.versionMajor, h.versionMinor, h.units}) {
    AppendDecimal(text, v);
    text.AppendChar(' ');
  }
  text.Append(h.xThumbnail ? "hasXthumbNail " : "NoXthumbNail ");
  text.Append(h.yThumbnail ? "hasYthumbNail " : "NoYthumbNail ");
  AppendDecimal(text, h.precision);
  text.AppendChar(' ');
  text.Append(h.threeComponents ? "c " : "b ");
  text.Append(h.process);
  text.AppendChar(' ');
  // Each non-empty table becomes the decimals of its bytes followed by a space; an empty table
  // adds nothing, not even the space.
  const struct { const uint8_t* bytes; int32_t length; } tables[] = {
      {h.dht, h.dhtLength}, {h.dqt, h.dqtLength}, {h.dac, h.dacLength}};
  for (const auto& table : tables) {
    if (table.length == 0) continue;
    for (int32_t i = 0; i < table.length; ++i) AppendDecimal(text, table.bytes[i]);
    text.AppendChar(' ');
  }
  text.AppendChar(h.dnl ? '1' : '0');
  text.AppendChar(h.dri ? '1' : '0');
  return true;
}

bool GifFeatureText(QrvString& text, const GifHeader& h, int x, int y) {
  if (h.tableSize < kMinPaletteEntries || h.tableSize > kMaxPaletteEntries) return false;
  // The shift applies after rounding: a width of 237 with x = -10 gives 240 - 10 = 230.
  AppendDecimal(text, x + RoundToTen(h.width));
  AppendDecimal(text, y + RoundToTen(h.height));
  AppendEntries(text, h.table, h.tableSize);
  // The text always covers 256 entries, so a 4-entry table is followed by 252 "000" groups.
  for (int32_t i = h.tableSize; i < kMaxPaletteEntries; ++i) text.Append("000");
  return true;
}

bool PngFeatureText(QrvString& text, const PngHeader& h, int x, int y) {
  if (h.paletteCount < kMinPaletteEntries || h.paletteCount > kMaxPaletteEntries) return false;
  AppendDecimal(text, x + RoundToTen(h.width));
  AppendDecimal(text, y + RoundToTen(h.height));
  const bool ancillary = h.ancillaryCount > 1;
  AppendEntries(text, h.palette, std::min(h.paletteCount, ancillary ? kPngSparseEntries : kPngDenseEntries));
  if (!ancillary) return true;
  auto raw = [&text](const uint8_t* bytes, size_t n) {
    text.Append(reinterpret_cast<const char*>(bytes), static_cast<int32_t>(n));
  };
  // The fixed-size fields go in whole, zeros included; iCCP, tEXt and bKGD go in only up to their
  // kept lengths.
  raw(h.chrm, sizeof h.chrm);
  raw(h.gama, sizeof h.gama);
  raw(h.sbit, sizeof h.sbit);
  raw(h.srgb, sizeof h.srgb);
  raw(h.iccp, static_cast<size_t>(h.iccpLength));
  raw(h.text, static_cast<size_t>(h.textLength));
  raw(h.bkgd, static_cast<size_t>(h.bkgdLength));
  return true;
}
