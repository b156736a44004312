#pragma once

namespace drawing {

// A point for drawing, in pixels.
struct PointF {
    float x = 0;
    float y = 0;

    bool operator==(const PointF&) const = default;
};

}  // namespace drawing
