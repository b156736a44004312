#pragma once

#include <cstdint>
#include <string>

#include "framework/Color.h"

namespace framework {

// Where text controls take the values their callers leave out.
struct DefaultStyle {
    std::uint32_t baseColor = argbFromRgb(rgb(128, 128, 128));
    std::uint32_t textColor = argbFromRgb(rgb(0, 0, 0));
    std::uint32_t scrollbarColor = argbFromRgb(rgb(128, 128, 128));
    std::uint32_t highlightColor = argbFromRgb(rgb(255, 255, 255), 200);
    std::uint32_t glowColor = argbFromRgb(rgb(0, 0, 0), 150);
    std::string fontName = "宋体";
    int fontSize = 12;
    int styleFlag = 0;
};

}  // namespace framework
