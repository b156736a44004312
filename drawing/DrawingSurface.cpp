/*
 * A DrawingSurface holds an open flag, a referenced cairo surface as its target and an optional
 * cairo_t over that target. create opens it, selectObject attaches a bitmap's surface,
 * createGraphics builds the context, and release drops the graphics, then the target, then closes.
 * clearTransparent works on any target through a context of its own.
 */
#include "drawing/DrawingSurface.h"

namespace drawing {

bool DrawingSurface::create() {
    release();
    open_ = true;
    return true;
}

cairo_surface_t* DrawingSurface::createWith(const Bitmap& bitmap) {
    create();
    return selectObject(bitmap);
}

cairo_surface_t* DrawingSurface::selectObject(const Bitmap& bitmap) {
    if (!open_ || bitmap.isEmpty()) return nullptr;
    target_.reset(cairo_surface_reference(bitmap.surface()));
    return target_.get();
}

cairo_t* DrawingSurface::selectWithGraphics(const Bitmap& bitmap) {
    selectObject(bitmap);
    return createGraphics();
}

cairo_t* DrawingSurface::createWithGraphics(const Bitmap& bitmap) {
    createWith(bitmap);
    return createGraphics();
}

void DrawingSurface::clearBitmap(const Bitmap& bitmap, const Region* clip, Combine combine) {
    // createWith returns null for an empty bitmap, so nothing is cleared then. release runs either
    // way and leaves the surface closed.
    if (createWith(bitmap)) clearTransparent(target_.get(), clip, combine);
    release();
}

void DrawingSurface::clear(const Region* clip, Combine combine) {
    if (open_ && target_) clearTransparent(target_.get(), clip, combine);
}

cairo_t* DrawingSurface::createGraphics() {
    // The old graphics goes first, so on failure the surface holds no graphics at all and null is
    // returned.
    deleteGraphics();
    if (!open_ || !target_) return nullptr;
    CairoContext cr(cairo_create(target_.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    graphics_ = std::move(cr);
    return graphics_.get();
}

void DrawingSurface::deleteGraphics() {
    graphics_.reset();
}

void DrawingSurface::release() {
    deleteGraphics();
    target_.reset();
    open_ = false;
}

void clearTransparent(cairo_surface_t* target, const Region* clip, Region::Combine combine) {
    if (!target) return;
    CairoContext cr(cairo_create(target));
    if (clip && combine == Region::Combine::Replace) {
        const int n = cairo_region_num_rectangles(clip->native());
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(clip->native(), i, &r);
            // All the rectangles go into one path before a single cairo_clip, so the clip is their
            // union.
            cairo_rectangle(cr.get(), r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr.get());
    }
    // CLEAR writes zero to every pixel inside the clip, whatever was drawn there.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
}

}  // namespace drawing
