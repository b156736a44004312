#pragma once

#include <cstdint>
#include <vector>

namespace page::cdp {

// The browser gives pictures of the page as PNG; the player's element pictures are BMP files
// (file header, information header, pixel rows), as the picture code of the player expects.
class BitmapFile {
public:
    // A 24-bit bottom-up BMP of the picture, or empty bytes when the PNG cannot be decoded.
    // Transparent pixels are laid over white, as the page shows them.
    static std::vector<unsigned char> fromPng(const std::vector<unsigned char>& png);
    // A picture file the page itself loaded (PNG or JPEG; other formats give empty bytes, so a
    // page cannot feed the less robust decoders), scaled to width x height as the page shows it.
    static std::vector<unsigned char> fromPicture(const std::vector<unsigned char>& bytes,
                                                  int width, int height);
    // A 24-bit BMP from rows of RGB or RGBA bytes.
    static std::vector<unsigned char> fromPixels(const unsigned char* pixels, int width, int height,
                                                 int rowStride, int channels);
    // The same, scaled to toWidth x toHeight by weighing the two nearest source pixels on each
    // axis (fit for sizes down to half of the source's).
    static std::vector<unsigned char> fromScaledPixels(const unsigned char* pixels, int width,
                                                       int height, int rowStride, int channels,
                                                       int toWidth, int toHeight);
};

}  // namespace page::cdp
