#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The scales the window is drawn at: device pixels to one pixel of the layout.
inline constexpr std::array<double, 6> kScaleSteps = {1, 1.25, 1.5, 1.75, 2, 3};

// The step a --scale value names (as a number: "2", "1.50"); nothing for any other text,
// including numbers between or beyond the steps.
std::optional<double> parseScaleStep(std::string_view text);

// Where the scale may come from, strongest first: the command line's step, then what the desktop
// tells X11 programs, GDK_SCALE (a whole number) and the X server's Xft.dpi resource (96 for
// 1x), each as the text found (empty where it is not set).
struct ScaleSources {
    std::optional<double> option;
    std::string gdkScale;
    std::string xftDpi;
};

struct ScaleChoice {
    double scale = 1;
    // One line telling of the desktop's settings that were ignored for being absurd; empty when
    // none was.
    std::string complaint;
};

// The first source that gives a usable value, rounded to the nearest step; else 1.
ScaleChoice chooseDisplayScale(const ScaleSources& sources);

}  // namespace app
