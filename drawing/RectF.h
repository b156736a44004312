#pragma once

namespace drawing {

// A rectangle for layout and drawing, in pixels.
struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const RectF&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// A rectangle of whole pixels (picture areas, clip regions).
struct RectI {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const RectI&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

}  // namespace drawing
