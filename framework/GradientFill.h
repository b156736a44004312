#pragma once

#include <cairo.h>

#include <cstdint>

namespace framework {

// The light partner of a gradient colour: red, green and blue each moved halfway to 255 twice
// (truncating each time), alpha kept.
std::uint32_t gradientLightColor(std::uint32_t argb);

// Fills the rectangle with a two-colour linear gradient of `argb` and its light partner. Even
// modes run from the colour to the light one, odd modes the other way; modes 0-1 run left to
// right, 2-3 top to bottom, 4-5 from the top-left corner to the bottom-right, 6-7 from the
// top-right corner to the bottom-left (a diagonal gradient reaches its end colours exactly at the
// corners, whatever the rectangle's shape). Other modes draw nothing.
void gradientFill(cairo_t* cr, std::uint32_t argb, float x, float y, float width, float height,
                  int mode);

}  // namespace framework
