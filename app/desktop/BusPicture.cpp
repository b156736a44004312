/*
 * Turns a decoded image into the byte layout the desktop bus expects: scaled down to fit a square,
 * colours divided back out of premultiplied alpha, and laid out as four bytes per pixel in either
 * of the two channel orders. A null or empty image, or a failed scale, gives a default BusPicture
 * with no size and no bytes.
 */
#include "app/desktop/BusPicture.h"

#include <algorithm>

#include "drawing/Image.h"
#include "drawing/Transforms.h"

namespace app {

BusPicture BusPicture::of(const drawing::Image* picture, int side, Order order) {
    if (!picture || picture->isNull()) return {};
    const drawing::Bitmap& full = picture->bitmap();
    if (full.isEmpty()) return {};
    const int longer = std::max(full.width(), full.height());
    // Only shrinking: an 800x400 picture with side 256 gets scale 0.32 and becomes 256x128, while
    // a 100x50 one keeps scale 1.0.
    const double scale = longer > side ? static_cast<double>(side) / longer : 1.0;
    // Truncation could round a very thin side to 0, so each side is kept at least 1 pixel.
    const int width = std::max(1, static_cast<int>(full.width() * scale));
    const int height = std::max(1, static_cast<int>(full.height() * scale));
    const drawing::Bitmap scaled = drawing::scaledCopy(full, width, height);
    if (scaled.isEmpty()) return {};
    BusPicture out{width, height, {}};
    out.bytes.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = scaled.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            // Undoes premultiplication: a pixel 0x80402000 has alpha 128 and red 64, giving 64 *
            // 255 / 128 = 127; the min guards against channels larger than alpha, and fully
            // transparent pixels become all zero.
            auto straight = [alpha](std::uint32_t channel) {
                return static_cast<std::uint8_t>(
                    alpha ? std::min<std::uint32_t>(255, channel * 255 / alpha) : 0);
            };
            const std::uint8_t red = straight((pixel >> 16) & 0xFF);
            const std::uint8_t green = straight((pixel >> 8) & 0xFF);
            const std::uint8_t blue = straight(pixel & 0xFF);
            const auto opacity = static_cast<std::uint8_t>(alpha);
            if (order == Order::Argb) {
                out.bytes.insert(out.bytes.end(), {opacity, red, green, blue});
            } else {
                out.bytes.insert(out.bytes.end(), {red, green, blue, opacity});
            }
        }
    }
    return out;
}

}  // namespace app
