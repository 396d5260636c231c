// Button faces (see FaceBitmaps.h). The bitmaps are our own resources, but the parser checks
// every offset against the size anyway: a damaged build must not write outside the copy.
#include "addin/FaceBitmaps.h"

#include <cstring>

extern const unsigned char kJunkFaceBmp[];
extern const int kJunkFaceBmp_size;
extern const unsigned char kInfoFaceBmp[];
extern const int kInfoFaceBmp_size;

namespace {

constexpr int32_t kFaceSide = 16;        // faces are 16 x 16 pixels
constexpr size_t kFileHeaderSize = 14;   // "BM", size, reserved, pixel offset
constexpr size_t kInfoHeaderSize = 40;   // the bitmap information header
constexpr uint32_t kMaxPaletteEntries = 256;

struct Background {
  uint8_t red, green, blue;
};
constexpr Background kBackgrounds[] = {{207, 207, 207}, {219, 216, 209}};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Recolours a blue-green-red triple when it is a background colour.
void Recolour(uint8_t* bgr, RgbColor face) {
  for (const Background& bg : kBackgrounds) {
    if (bgr[0] == bg.blue && bgr[1] == bg.green && bgr[2] == bg.red) {
      bgr[0] = face.blue;
      bgr[1] = face.green;
      bgr[2] = face.red;
      return;
    }
  }
}

}  // namespace

std::vector<uint8_t> LoadFaceBitmap(int32_t resourceId) {
  if (resourceId == kJunkFaceResource) return {kJunkFaceBmp, kJunkFaceBmp + kJunkFaceBmp_size};
  if (resourceId == kInfoFaceResource) return {kInfoFaceBmp, kInfoFaceBmp + kInfoFaceBmp_size};
  return {};
}

bool ReplaceFaceBackground(std::vector<uint8_t>& bitmap, RgbColor face) {
  if (bitmap.size() < kFileHeaderSize + kInfoHeaderSize || bitmap[0] != 'B' || bitmap[1] != 'M')
    return false;
  uint32_t pixelOffset = Le32(bitmap, 10);
  uint32_t headerSize = Le32(bitmap, 14);
  int32_t width = static_cast<int32_t>(Le32(bitmap, 18));
  int32_t height = static_cast<int32_t>(Le32(bitmap, 22));
  uint16_t depth = Le16(bitmap, 28);
  if (width != kFaceSide || (height != kFaceSide && height != -kFaceSide) || headerSize < kInfoHeaderSize)
    return false;
  if (depth == 24) {
    size_t rowBytes = kFaceSide * 3;  // 48: already a multiple of four
    if (pixelOffset > bitmap.size() || bitmap.size() - pixelOffset < rowBytes * kFaceSide) return false;
    for (size_t p = 0; p < static_cast<size_t>(kFaceSide * kFaceSide); ++p)
      Recolour(&bitmap[pixelOffset + p * 3], face);
    return true;
  }
  if (depth == 8) {
    uint32_t entries = Le32(bitmap, 46);
    if (entries == 0 || entries > kMaxPaletteEntries) entries = kMaxPaletteEntries;
    size_t palette = kFileHeaderSize + headerSize;
    if (palette > bitmap.size() || (bitmap.size() - palette) / 4 < entries) return false;
    for (uint32_t i = 0; i < entries; ++i) Recolour(&bitmap[palette + i * 4], face);
    return true;
  }
  return false;
}
