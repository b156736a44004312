/*
 * Parses the --scale option and chooses the drawing scale from the option, then GDK_SCALE, then
 * Xft.dpi. Each text is read as a whole finite number; an unusable desktop value is skipped and
 * added to the complaint, and the next source is tried.
 */
#include "app/program/DisplayScale.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace app {

namespace {

// What the desktop may sensibly ask for: beyond these a setting is a mistake, not a screen.
constexpr double kLowestDpi = 48;
constexpr double kHighestDpi = 480;
constexpr int kLargestGdkScale = 5;
constexpr double kDpiAtOneToOne = 96;

std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "2x" and " 2" are refused, as are inf and nan.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double nearestStep(double value) {
    double best = kScaleSteps.front();
    for (double step : kScaleSteps) {
        // Strict less-than keeps the lower step on a tie: 1.125 gives 1.
        if (std::abs(value - step) < std::abs(value - best)) best = step;
    }
    return best;
}

}  // namespace

std::optional<double> parseScaleStep(std::string_view text) {
    const std::optional<double> value = parseNumber(text);
    if (!value) return std::nullopt;
    for (double step : kScaleSteps) {
        // Exact comparison: "1.50" parses to 1.5 and matches, while "1.3" matches nothing.
        if (*value == step) return step;
    }
    return std::nullopt;
}

ScaleChoice chooseDisplayScale(const ScaleSources& sources) {
    ScaleChoice choice;
    if (sources.option) {
        choice.scale = *sources.option;
        return choice;
    }
    if (!sources.gdkScale.empty()) {
        const std::optional<double> value = parseNumber(sources.gdkScale);
        // Only whole numbers 1 to 5 count; 4 and 5 then round to 3, the nearest step.
        if (value && *value == std::floor(*value) && *value >= 1 && *value <= kLargestGdkScale) {
            choice.scale = nearestStep(*value);
            return choice;
        }
        choice.complaint = "GDK_SCALE=" + sources.gdkScale + " is no scale; ignored";
    }
    if (!sources.xftDpi.empty()) {
        const std::optional<double> dpi = parseNumber(sources.xftDpi);
        if (dpi && *dpi >= kLowestDpi && *dpi <= kHighestDpi) {
            // Xft.dpi 144 gives 1.5 and 120 gives 1.25.
            choice.scale = nearestStep(*dpi / kDpiAtOneToOne);
            return choice;
        }
        if (!choice.complaint.empty()) choice.complaint += "; ";
        choice.complaint += "Xft.dpi " + sources.xftDpi + " is no screen's; ignored";
    }
    return choice;
}

}  // namespace app
