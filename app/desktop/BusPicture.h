#pragma once

#include <cstdint>
#include <vector>

namespace drawing {
class Image;
}

namespace app {

// A picture as the desktop's bus interfaces carry it: rows of four bytes a pixel, the colours
// straight (not multiplied by alpha), in the order the interface names.
struct BusPicture {
    enum class Order {
        // Red, green, blue, alpha: a notification's image data.
        Rgba,
        // Alpha, red, green, blue: a tray icon's pixmap (ARGB32 in network byte order).
        Argb,
    };

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    // The picture no larger than `side` on its longer side (never enlarged). Empty for a missing
    // picture.
    static BusPicture of(const drawing::Image* picture, int side, Order order);

    bool operator==(const BusPicture&) const = default;
};

}  // namespace app
