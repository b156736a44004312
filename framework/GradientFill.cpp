/*
 * Derives a lighter partner for a colour and fills a rectangle with a linear gradient between the
 * two. gradientFill uses mode / 2 as the drawing layer's gradient direction and mode % 2 to choose
 * which colour comes first.
 */
#include "framework/GradientFill.h"

#include "drawing/Painting.h"
#include "framework/Color.h"

namespace framework {

namespace {

std::uint8_t halfwayToWhite(std::uint8_t c) {
    // Example: 100 becomes 177, then 216 after the second call; 255 stays 255.
    return static_cast<std::uint8_t>((c + 255) / 2);
}

}  // namespace

std::uint32_t gradientLightColor(std::uint32_t c) {
    return argb(alphaOf(c), halfwayToWhite(halfwayToWhite(redOf(c))),
                halfwayToWhite(halfwayToWhite(greenOf(c))),
                halfwayToWhite(halfwayToWhite(blueOf(c))));
}

void gradientFill(cairo_t* cr, std::uint32_t argb, float x, float y, float width, float height,
                  int mode) {
    // Writing !(width > 0) also rejects NaN sizes, which width <= 0 would let through.
    if (!cr || mode < 0 || mode > 7 || !(width > 0) || !(height > 0)) return;
    const std::uint32_t light = gradientLightColor(argb);
    const bool fromColor = mode % 2 == 0;
    drawing::fillLinearGradient(cr, {x, y, width, height}, fromColor ? argb : light,
                                fromColor ? light : argb,
                                static_cast<drawing::GradientMode>(mode / 2));
}

}  // namespace framework
