#pragma once

#include <cairo.h>

#include "drawing/Handles.h"
#include "drawing/RectF.h"

namespace drawing {

// A set of whole pixels (a cairo_region_t): dirty areas and clips.
class Region {
public:
    // How a region is put onto an existing clip.
    enum class Combine { Replace = 0, Union = 2 };

    Region();
    explicit Region(RectI rect);
    Region(Region&&) noexcept = default;
    Region& operator=(Region&&) noexcept = default;

    Region copy() const;
    void unite(RectI rect);
    void unite(const Region& other);
    void intersect(RectI rect);
    void intersect(const Region& other);
    void subtract(const Region& other);
    void translate(int dx, int dy);

    bool isEmpty() const;
    RectI extents() const;
    bool contains(int x, int y) const;

    // Where a rectangle lies against the region: wholly outside, wholly inside, or partly.
    enum class Overlap { Out, In, Part };
    Overlap overlap(RectI rect) const;

    // The region as disjoint rectangles, in rows from the top, each row from the left.
    int rectCount() const;
    RectI rect(int index) const;

    // Borrowed; never null.
    cairo_region_t* native() const { return region_.get(); }

private:
    CairoRegion region_;
};

}  // namespace drawing
