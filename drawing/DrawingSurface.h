#pragma once

#include <cairo.h>

#include "drawing/Bitmap.h"
#include "drawing/Handles.h"
#include "drawing/Region.h"

namespace drawing {

// A drawing target plus the graphics that draws into it, made for one drawing operation.
//
// The "device context" of a surface is its target: `create` opens the surface with nothing to draw
// on, `selectObject` makes a bitmap the target (the surface keeps a reference to the bitmap's
// pixels, so the bitmap may die first without harm), and `createGraphics` makes a cairo_t over the
// target. `release` (also run by the destructor) drops both; it is harmless on a surface that was
// never created and when repeated.
class DrawingSurface {
public:
    using Combine = Region::Combine;

    DrawingSurface() = default;
    ~DrawingSurface() { release(); }
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    // Releases what the surface held and opens it empty. Always succeeds.
    bool create();
    // `create`, then `selectObject` with the bitmap. Returns the target (null for an empty bitmap).
    cairo_surface_t* createWith(const Bitmap& bitmap);
    // Makes the bitmap the target. Does nothing and returns null when the surface is not open.
    // A graphics made earlier keeps drawing into the earlier target until it is made again.
    cairo_surface_t* selectObject(const Bitmap& bitmap);
    // `selectObject`, then `createGraphics`.
    cairo_t* selectWithGraphics(const Bitmap& bitmap);
    // `createWith`, then `createGraphics`.
    cairo_t* createWithGraphics(const Bitmap& bitmap);

    // Makes the bitmap transparent, inside `clip` only when one is given; leaves the surface
    // released. The surface's own graphics, if any, is not disturbed: clearing uses its own.
    void clearBitmap(const Bitmap& bitmap, const Region* clip = nullptr,
                     Combine combine = Combine::Replace);
    // The same on the current target; nothing when no bitmap was selected.
    void clear(const Region* clip = nullptr, Combine combine = Combine::Replace);

    // Replaces the graphics with a new cairo_t over the target; null without a target.
    cairo_t* createGraphics();
    void deleteGraphics();

    cairo_t* graphics() const { return graphics_.get(); }
    cairo_surface_t* dc() const { return target_.get(); }
    bool isOpen() const { return open_; }

    void release();

private:
    bool open_ = false;
    CairoSurface target_;
    CairoContext graphics_;
};

// Clears the whole surface, or the region, to transparent (every pixel 0).
//
// A new cairo_t starts without a clip, which covers the whole target; combining the region with it
// by union therefore still covers the whole target, and only Replace restricts the clear.
void clearTransparent(cairo_surface_t* target, const Region* clip,
                      Region::Combine combine = Region::Combine::Replace);

}  // namespace drawing
