#include "drawing/PictureCrop.h"

#include <algorithm>
#include <utility>

namespace drawing {

namespace {

// One side of the rectangle: its start moved to the picture's edge when before it, its length
// shortened when it runs past the end. Widened, so that no start plus length overflows.
std::pair<int, int> clampSide(int start, int length, int limit) {
    const int from = std::max(start, 0);
    const std::int64_t end = static_cast<std::int64_t>(from) + length;
    return {from, end > limit ? limit - from : length};
}

}  // namespace

std::vector<std::uint8_t> cropPicture(std::span<const std::uint8_t> bytes, int x, int y, int width,
                                      int height, const std::string& formatId,
                                      bool useGivenFormat) {
    if (bytes.empty() || width <= 0 || height <= 0) return {};
    Image image = Image::decode(bytes);
    const std::string format = useGivenFormat ? formatId : image.rawFormat();
    return cropImage(std::move(image), x, y, width, height, format);
}

std::vector<std::uint8_t> cropImage(Image image, int x, int y, int width, int height,
                                    const std::string& formatId) {
    if (image.isNull() || encoderForFormat(formatId).empty()) return {};
    const auto [left, clampedWidth] = clampSide(x, width, image.width());
    const auto [top, clampedHeight] = clampSide(y, height, image.height());
    return image.crop({left, top, clampedWidth, clampedHeight}).encode(formatId);
}

}  // namespace drawing
