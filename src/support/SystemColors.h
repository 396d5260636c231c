// Colours of the desktop the programs draw with: the button-face colour toolbar pictures are
// blended into. The system's colour on Windows, a fixed default elsewhere; both overridable
// with $QRV_BUTTON_FACE ("R,G,B", each 0-255).
#pragma once

#include <cstdint>

struct RgbColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// The button-face colour: $QRV_BUTTON_FACE when it parses, else the system's (Windows) or
// (212, 208, 200).
RgbColor ButtonFaceColor();
