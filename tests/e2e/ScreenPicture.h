#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

namespace e2etest {

// A rectangle of what an X server shows, as 0xRRGGBB pixels, and the few measures the tests
// judge it by.
class ScreenPicture {
public:
    ScreenPicture() = default;
    ScreenPicture(int width, int height, std::vector<std::uint32_t> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    std::uint32_t at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * width_ + x];
    }

    // The part inside `area` (in this picture's coordinates, clipped to it).
    ScreenPicture crop(platform::Rect area) const;
    // The share of pixels (0 to 1) for which `test` holds.
    double share(const std::function<bool(std::uint32_t rgb)>& test) const;
    // The mean absolute difference of the colour channels (0 to 255); 255 for pictures of
    // different sizes.
    double difference(const ScreenPicture& other) const;
    // The picture shrunk to blocks x blocks mean colours, each channel 0 to 255: pictures drawn
    // at slightly different scales by different hands compare well this way.
    std::vector<double> blockMeans(int blocks) const;
    // The vertical distance (0 to maxShift) by which `moved` shows this picture's content moved
    // up, judged by where their bright pixels (text) match best over the rows both show: text
    // moves with the content, a picture behind it stays.
    int upwardShiftTo(const ScreenPicture& moved, int maxShift) const;

    // For a failing test's evidence.
    bool savePng(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// Colour measures of one pixel.
inline int red(std::uint32_t rgb) { return (rgb >> 16) & 0xFF; }
inline int green(std::uint32_t rgb) { return (rgb >> 8) & 0xFF; }
inline int blue(std::uint32_t rgb) { return rgb & 0xFF; }
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    auto off = [](int x, int y) { return x > y ? x - y : y - x; };
    return off(red(a), red(b)) <= tolerance && off(green(a), green(b)) <= tolerance &&
           off(blue(a), blue(b)) <= tolerance;
}

}  // namespace e2etest
