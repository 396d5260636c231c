// Desktop colours (see SystemColors.h).
#include "support/SystemColors.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
constexpr RgbColor kDefaultButtonFace = {212, 208, 200};  // the classic light grey
}

// The %c catches trailing text: "1,2,3x" scans four items and is rejected, as are values above
// 255, so such input falls back to the system or default colour.
RgbColor ButtonFaceColor() {
  const char* text = std::getenv("QRV_BUTTON_FACE");
  unsigned r = 0, g = 0, b = 0;
  char extra = 0;
  if (text != nullptr && std::sscanf(text, "%u,%u,%u%c", &r, &g, &b, &extra) == 3 && r < 256 &&
      g < 256 && b < 256)
    return RgbColor{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
#ifdef _WIN32
  DWORD face = GetSysColor(COLOR_BTNFACE);
  return RgbColor{GetRValue(face), GetGValue(face), GetBValue(face)};
#else
  return kDefaultButtonFace;
#endif
}
