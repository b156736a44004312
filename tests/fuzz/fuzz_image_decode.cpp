// libFuzzer target for picture decoding: every byte string must give a null image or a valid
// one, never a crash, a hang or a huge allocation. A decoded picture is also cropped and encoded
// again, so that its frames are read through.
//
// Seeds: tests/fuzz/seeds/image_decode (small PNG, GIF, BMP and JPEG files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "drawing/Image.h"
#include "drawing/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    drawing::readPictureHeader(bytes);

    const drawing::Image image = drawing::Image::decode(bytes);
    if (image.isNull()) return 0;
    if (image.width() <= 0 || image.height() <= 0 || image.rawFormat().empty()) std::abort();
    if (!image.frameDelays().empty() && image.frameDelays().size() != image.frameCount()) {
        std::abort();
    }
    for (size_t i = 0; i < image.frameCount(); ++i) {
        const drawing::Bitmap& frame = image.frame(i);
        if (frame.width() != image.width() || frame.height() != image.height()) std::abort();
    }
    // Keep each run short: re-encoding is only for small pictures.
    if (static_cast<long long>(image.width()) * image.height() <= 256 * 256) {
        const drawing::Image part = image.crop({1, 1, image.width() / 2, image.height() / 2});
        const auto bmp = (part.isNull() ? image : part).encode(drawing::ImageFormat::Bmp);
        const drawing::Image again = drawing::Image::decode(bmp);
        if (again.isNull()) std::abort();
    }
    return 0;
}
