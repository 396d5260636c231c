// The two 16 x 16 button faces built into the module (resources/JunkFace.bmp, 24 bits per
// pixel; resources/InfoFace.bmp, 8 bits with a palette, shared by "Quorvane ES" and "Help"),
// and the replacement of their background by the button-face colour.
#pragma once

#include <cstdint>
#include <vector>

#include "support/SystemColors.h"

constexpr int32_t kJunkFaceResource = 201;
constexpr int32_t kInfoFaceResource = 204;

// The BMP file bytes of a face resource; empty for another id.
std::vector<uint8_t> LoadFaceBitmap(int32_t resourceId);

// Replaces the background colours (207, 207, 207) and (219, 216, 209) by face: pixel by
// pixel in a 24-bit bitmap, palette entry by palette entry in an 8-bit one. False (bitmap
// unchanged) when it is not a well-formed 16 x 16 bitmap of one of those depths.
bool ReplaceFaceBackground(std::vector<uint8_t>& bitmap, RgbColor face);
