#include "drawing/WindowFrame.h"

#include "drawing/Painting.h"
#include "drawing/StateSaver.h"

namespace drawing {

void WindowFrame::paintShadow(cairo_t* cr) const {
    const float inset = borderLine ? 0.0f : 1.0f;
    const float x = inset, y = inset;
    const float w = static_cast<float>(width) - 2 * inset;
    const float h = static_cast<float>(height) - 2 * inset;
    constexpr float kRadius = 1;
    {
        StateSaver saved(cr);
        setAntialias(cr, true);
        // Only the ring between the outer rounded rectangle and the one 5 pixels inside it.
        clipToRoundedRing(cr, {x, y, w, h}, {x + 5, y + 5, w - 10, h - 10}, kRadius,
                          RadiusLimit::None);
        struct Pen {
            float width;
            std::uint32_t alpha;
        };
        static constexpr Pen kPens[] = {{10, 5}, {8, 7}, {6, 15}, {4, 20}, {2, 35}};
        const float shrink = kRadius >= 4 ? 12.0f : 11.0f;
        for (const Pen& pen : kPens) {
            strokeRoundedRect(cr, {x + 5, y + 5, w - shrink, h - 10}, kRadius, RadiusLimit::None,
                              pen.width, pen.alpha << 24);
        }
    }
    const int b = borderLine ? 0 : 1;
    clearRect(cr, {static_cast<float>(left - 1 + b), static_cast<float>(top - 1 + b), 1, 1});
    clearRect(cr, {static_cast<float>(width - right - b), static_cast<float>(top - 1 + b), 1, 1});
}

void WindowFrame::paint(cairo_t* cr) const {
    const RectF client{static_cast<float>(left), static_cast<float>(top),
                       static_cast<float>(width - 2 * right),
                       static_cast<float>(height - 2 * bottom)};
    if (opaque) {
        // Nothing would blend the shadow with what is behind the window: the ring is painted
        // opaque instead, in the window's own colour, so it reads as a plain frame.
        fillFrame(cr, {0, 0, static_cast<float>(width), static_cast<float>(height)}, client,
                  color | 0xFF000000u);
    } else if (shadow) {
        paintShadow(cr);
    }
    if (borderLine) {
        StateSaver crisp(cr);
        setAntialias(cr, false);
        strokeRect(cr,
                   {static_cast<float>(left - 1 + 0.5), static_cast<float>(top - 1 + 0.5),
                    static_cast<float>(width - 2 * right + 1),
                    static_cast<float>(height - 2 * bottom + 1)},
                   1, 150u << 24);
    }
}

}  // namespace drawing
