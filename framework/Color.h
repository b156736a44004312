#pragma once

#include <cstdint>

namespace framework {

// Colours inside the framework are ARGB integers: alpha in bits 24..31, then red, green, blue.
// System colour values come in RGB order with red in the low byte; this puts the channels in
// place and the alpha on top.
constexpr std::uint32_t argbFromRgb(std::uint32_t rgb, std::uint8_t alpha = 255) {
    const std::uint32_t red = rgb & 0xFF;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = (rgb >> 16) & 0xFF;
    return (std::uint32_t{alpha} << 24) | (red << 16) | (green << 8) | blue;
}

// The RGB value with red in the low byte, as system colour values are written.
constexpr std::uint32_t rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t{red} | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
}

constexpr std::uint8_t alphaOf(std::uint32_t argb) {
    return argb >> 24;
}
constexpr std::uint8_t redOf(std::uint32_t argb) {
    return (argb >> 16) & 0xFF;
}
constexpr std::uint8_t greenOf(std::uint32_t argb) {
    return (argb >> 8) & 0xFF;
}
constexpr std::uint8_t blueOf(std::uint32_t argb) {
    return argb & 0xFF;
}

constexpr std::uint32_t argb(std::uint8_t alpha, std::uint8_t red, std::uint8_t green,
                             std::uint8_t blue) {
    return (std::uint32_t{alpha} << 24) | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) |
           blue;
}

}  // namespace framework
