// libFuzzer target for cutting a rectangle out of picture bytes: every byte string must give
// empty bytes or a picture of at most the rectangle's size in the asked format, never a crash, a
// hang or a huge allocation.
//
// The rectangle and the format come from the last five bytes, which the picture decoders ignore
// after a picture's end, so the pictures of tests/fuzz/seeds/image_decode serve as seeds as they
// are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "drawing/PictureCrop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t* tail = data + size - 5;
    // Signed, so that rectangles left of and above the picture, and empty ones, come up.
    const int x = static_cast<std::int8_t>(tail[0]);
    const int y = static_cast<std::int8_t>(tail[1]);
    const int width = static_cast<std::int8_t>(tail[2]);
    const int height = static_cast<std::int8_t>(tail[3]);
    const bool useGiven = tail[4] & 1;
    const std::string format(tail[4] & 2 ? drawing::ImageFormat::Bmp : drawing::ImageFormat::Png);

    const std::vector<std::uint8_t> bytes = drawing::cropPicture(
        std::span<const std::uint8_t>(data, size), x, y, width, height, format, useGiven);
    if (bytes.empty()) return 0;
    const drawing::Image part = drawing::Image::decode(bytes);
    if (part.isNull() || part.width() > width || part.height() > height) std::abort();
    if (useGiven && part.rawFormat() != format) std::abort();
    return 0;
}
