#include "framework/GradientFill.h"

#include "drawing/Handles.h"
#include "framework/Color.h"

namespace framework {

namespace {

std::uint8_t halfwayToWhite(std::uint8_t c) {
    return static_cast<std::uint8_t>((c + 255) / 2);
}

void addStop(cairo_pattern_t* pattern, double offset, std::uint32_t argb) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, redOf(argb) / 255.0, greenOf(argb) / 255.0,
                                      blueOf(argb) / 255.0, alphaOf(argb) / 255.0);
}

}  // namespace

std::uint32_t gradientLightColor(std::uint32_t c) {
    return argb(alphaOf(c), halfwayToWhite(halfwayToWhite(redOf(c))),
                halfwayToWhite(halfwayToWhite(greenOf(c))),
                halfwayToWhite(halfwayToWhite(blueOf(c))));
}

void gradientFill(cairo_t* cr, std::uint32_t argb, float x, float y, float width, float height,
                  int mode) {
    if (!cr || mode < 0 || mode > 7 || !(width > 0) || !(height > 0)) return;
    // The gradient is laid out in a unit square mapped onto the rectangle, so that the diagonal
    // modes run corner to corner with their middle along the other diagonal.
    static constexpr double kEnds[4][4] = {
        {0, 0, 1, 0},  // left to right
        {0, 0, 0, 1},  // top to bottom
        {0, 0, 1, 1},  // top-left to bottom-right
        {1, 0, 0, 1},  // top-right to bottom-left
    };
    const double* e = kEnds[mode / 2];
    drawing::CairoPattern pattern(cairo_pattern_create_linear(e[0], e[1], e[2], e[3]));
    const std::uint32_t light = gradientLightColor(argb);
    const bool fromColor = mode % 2 == 0;
    addStop(pattern.get(), 0, fromColor ? argb : light);
    addStop(pattern.get(), 1, fromColor ? light : argb);
    cairo_matrix_t toUnit;
    cairo_matrix_init_scale(&toUnit, 1.0 / width, 1.0 / height);
    cairo_matrix_translate(&toUnit, -x, -y);
    cairo_pattern_set_matrix(pattern.get(), &toUnit);

    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_source(cr, pattern.get());
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace framework
