/*
 * Wraps one cairo_region_t, held in a CairoRegion handle, and forwards set operations, queries and
 * rectangle listing to cairo. Every operation changes this region in place; a second region comes
 * only from copy(), since Region moves but does not copy.
 */
#include "drawing/Region.h"

namespace drawing {

namespace {
cairo_rectangle_int_t toCairo(RectI r) {
    return {r.x, r.y, r.width, r.height};
}
}  // namespace

Region::Region() : region_(cairo_region_create()) {}

// An empty rectangle gives an empty region, so cairo is never handed a zero or negative size.
Region::Region(RectI rect) {
    if (rect.isEmpty()) {
        region_.reset(cairo_region_create());
    } else {
        const cairo_rectangle_int_t r = toCairo(rect);
        region_.reset(cairo_region_create_rectangle(&r));
    }
}

Region Region::copy() const {
    Region result;
    result.region_.reset(cairo_region_copy(region_.get()));
    return result;
}

// An empty rectangle is skipped, so uniting it never changes the region.
void Region::unite(RectI rect) {
    if (rect.isEmpty()) return;
    const cairo_rectangle_int_t r = toCairo(rect);
    cairo_region_union_rectangle(region_.get(), &r);
}

void Region::unite(const Region& other) {
    cairo_region_union(region_.get(), other.native());
}

// Intersecting with nothing leaves nothing, so the region is replaced by a new empty one instead
// of asking cairo.
void Region::intersect(RectI rect) {
    if (rect.isEmpty()) {
        region_.reset(cairo_region_create());
        return;
    }
    const cairo_rectangle_int_t r = toCairo(rect);
    cairo_region_intersect_rectangle(region_.get(), &r);
}

void Region::intersect(const Region& other) {
    cairo_region_intersect(region_.get(), other.native());
}

void Region::subtract(const Region& other) {
    cairo_region_subtract(region_.get(), other.native());
}

void Region::translate(int dx, int dy) {
    cairo_region_translate(region_.get(), dx, dy);
}

bool Region::isEmpty() const {
    return cairo_region_is_empty(region_.get());
}

RectI Region::extents() const {
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region_.get(), &r);
    return {r.x, r.y, r.width, r.height};
}

bool Region::contains(int x, int y) const {
    return cairo_region_contains_point(region_.get(), x, y);
}

// Unlike intersect, an empty rectangle is passed to cairo as it is; any answer other than In or
// Part counts as Out.
Region::Overlap Region::overlap(RectI rect) const {
    const cairo_rectangle_int_t r = toCairo(rect);
    switch (cairo_region_contains_rectangle(region_.get(), &r)) {
        case CAIRO_REGION_OVERLAP_IN:
            return Overlap::In;
        case CAIRO_REGION_OVERLAP_PART:
            return Overlap::Part;
        default:
            return Overlap::Out;
    }
}

int Region::rectCount() const {
    return cairo_region_num_rectangles(region_.get());
}

// The index is meant to lie in 0 to rectCount() minus 1.
RectI Region::rect(int index) const {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region_.get(), index, &r);
    return {r.x, r.y, r.width, r.height};
}

}  // namespace drawing
