/*
 * Measures a captured picture held as row-major 0xRRGGBB pixels, read by at(x, y) at index y *
 * width + x. No measure changes the picture, so the calls need no order. crop and blockMeans
 * reshape it, share, difference and upwardShiftTo score it, and savePng writes it out as an opaque
 * PNG.
 */
#include "ScreenPicture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "drawing/Image.h"

namespace e2etest {

ScreenPicture ScreenPicture::crop(platform::Rect area) const {
    // Each far edge is clamped to at least its near edge, so the size is never negative. On a
    // 100-wide picture, x 90 with width 20 gives columns 90 to 99, and an area wholly outside
    // gives an empty picture.
    const int x0 = std::clamp(area.x, 0, width_), y0 = std::clamp(area.y, 0, height_);
    const int x1 = std::clamp(area.x + area.width, x0, width_);
    const int y1 = std::clamp(area.y + area.height, y0, height_);
    std::vector<std::uint32_t> part;
    part.reserve(static_cast<std::size_t>(x1 - x0) * (y1 - y0));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) part.push_back(at(x, y));
    }
    return {x1 - x0, y1 - y0, std::move(part)};
}

double ScreenPicture::share(const std::function<bool(std::uint32_t)>& test) const {
    if (pixels_.empty()) return 0;
    return static_cast<double>(std::count_if(pixels_.begin(), pixels_.end(), test)) /
           static_cast<double>(pixels_.size());
}

double ScreenPicture::difference(const ScreenPicture& other) const {
    // Different sizes return the top score before any index could run past the smaller picture.
    if (width_ != other.width_ || height_ != other.height_) return 255;
    if (pixels_.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const std::uint32_t a = pixels_[i], b = other.pixels_[i];
        sum += std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) +
               std::abs(blue(a) - blue(b));
    }
    // One pixel 0x102030 against black sums 16 + 32 + 48 = 96, and dividing by 3 gives 32.
    return sum / (3.0 * static_cast<double>(pixels_.size()));
}

std::vector<double> ScreenPicture::blockMeans(int blocks) const {
    std::vector<double> means(static_cast<std::size_t>(blocks) * blocks * 3, 0.0);
    std::vector<int> counts(static_cast<std::size_t>(blocks) * blocks, 0);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const std::size_t block =
                static_cast<std::size_t>(y * blocks / height_) * blocks + x * blocks / width_;
            const std::uint32_t p = at(x, y);
            means[block * 3] += red(p);
            means[block * 3 + 1] += green(p);
            means[block * 3 + 2] += blue(p);
            ++counts[block];
        }
    }
    for (std::size_t b = 0; b < counts.size(); ++b) {
        // A block that no pixel falls in keeps mean 0 instead of dividing by zero.
        for (int c = 0; c < 3; ++c) means[b * 3 + c] /= std::max(counts[b], 1);
    }
    return means;
}

int ScreenPicture::upwardShiftTo(const ScreenPicture& moved, int maxShift) const {
    auto bright = [](std::uint32_t p) { return red(p) > 0xD8 && green(p) > 0xD8 && blue(p) > 0xD8; };
    int best = 0;
    double bestMismatch = std::numeric_limits<double>::max();
    // Row y + shift of this picture is set against row y of moved. The strict less-than below
    // keeps the smallest shift on ties, and if no shift is tried the result is 0.
    for (int shift = 0; shift <= maxShift && shift < height_; ++shift) {
        const int rows = std::min(height_ - shift, moved.height_);
        const int columns = std::min(width_, moved.width_);
        long mismatched = 0, lit = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const bool before = bright(at(x, y + shift)), after = bright(moved.at(x, y));
                mismatched += before != after;
                lit += before || after;
            }
        }
        // Mismatches are counted against pixels bright in either picture, so dark areas do not
        // dilute them. With nothing bright, the score is 1, the worst.
        const double mismatch = lit ? static_cast<double>(mismatched) / static_cast<double>(lit) : 1;
        if (mismatch < bestMismatch) {
            bestMismatch = mismatch;
            best = shift;
        }
    }
    return best;
}

bool ScreenPicture::savePng(const std::string& path) const {
    drawing::Bitmap bitmap(width_, height_);
    if (bitmap.isEmpty()) return false;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) bitmap.row(y)[x] = 0xFF000000u | at(x, y);
    }
    bitmap.markDirty();
    const auto bytes =
        drawing::Image::fromBitmap(std::move(bitmap)).encode(drawing::ImageFormat::Png);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // False when no bitmap could be made, nothing was encoded or the write failed.
    return !bytes.empty() && file.good();
}

}  // namespace e2etest
