/*
 * Builds the rounded outline with Cairo arcs, clockwise from the top-left corner. Each arc first
 * draws a line from the current point, so joining consecutive arcs makes the straight sides.
 */
#include "framework/RoundedFrame.h"

#include <cmath>
#include <numbers>

namespace framework {

void addRoundedFramePath(cairo_t* cr, float x, float y, float width, float height, float radius) {
    if (!cr) return;
    if (std::fabs(radius) <= 1e-7f) {
        cairo_new_sub_path(cr);
        cairo_rectangle(cr, x, y, width, height);
        return;
    }
    constexpr double pi = std::numbers::pi;
    // A negative radius is used by its magnitude.
    const double r = std::fabs(radius);
    const double right = static_cast<double>(x) + width;
    const double bottom = static_cast<double>(y) + height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r, y + r, r, pi, 1.5 * pi);
    cairo_arc(cr, right - r, y + r, r, 1.5 * pi, 2 * pi);
    cairo_arc(cr, right - r, bottom - r, r, 0, 0.5 * pi);
    cairo_arc(cr, x + r, bottom - r, r, 0.5 * pi, pi);
    cairo_close_path(cr);
}

}  // namespace framework
