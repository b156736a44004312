#include "drawing/Painting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/Blend.h"
#include "drawing/Handles.h"
#include "drawing/StateSaver.h"

namespace drawing {

namespace {

double channel(std::uint32_t argb, int shift) {
    return ((argb >> shift) & 0xFF) / 255.0;
}

bool isWhole(double v) {
    return v == std::floor(v);
}

// At a scale other than 1 a logical edge often falls inside a pixel. A rectangle that fills or
// clips is then widened to whole pixels: the left and top edges to the nearest pixel edge, the
// right and bottom ones up to the next, which is also how a bitmap's size is rounded, so that a
// control's background reaches the pixel where its neighbour begins and no half-covered pixel
// shows the window behind between the two. At scale 1, and under a rotation, as it is.
void snapToPixels(cairo_t* cr, double& x, double& y, double& width, double& height) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (scaleX == 1 && scaleY == 1) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return;
    // cairo_user_to_device stops short of the surface's own scale and offset.
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    double x0 = x, y0 = y, x1 = x + width, y1 = y + height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    x0 = x0 * scaleX + offsetX;
    y0 = y0 * scaleY + offsetY;
    x1 = x1 * scaleX + offsetX;
    y1 = y1 * scaleY + offsetY;
    // A little slack: an edge that is whole but for rounding stays where it is.
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::max(x0, std::ceil(x1 - 1e-4));
    y1 = std::max(y0, std::ceil(y1 - 1e-4));
    x0 = (x0 - offsetX) / scaleX;
    y0 = (y0 - offsetY) / scaleY;
    x1 = (x1 - offsetX) / scaleX;
    y1 = (y1 - offsetY) / scaleY;
    cairo_device_to_user(cr, &x0, &y0);
    cairo_device_to_user(cr, &x1, &y1);
    x = x0;
    y = y0;
    width = x1 - x0;
    height = y1 - y0;
}

// The common case of compositing, a bitmap blended unscaled at a whole-pixel position into an
// ARGB32 image, done by blendOver, which is two to three times as fast as Cairo's general path
// for a constant alpha. Honours the context's clip when that is a set of whole-pixel rectangles.
// Returns false, having drawn nothing, when the case does not apply; Cairo draws then. (dx, dy) is
// the destination corner in user space, (sx, sy) the source corner in bitmap pixels; the area is
// already clipped to the bitmap.
bool blendDirect(cairo_t* cr, const Bitmap& bitmap, double dx, double dy, double sx, double sy,
                 double width, double height, std::uint8_t alpha) {
    // Without vector instructions Cairo's own SSE2 path is the faster one.
    static const bool vectors = blendKernelAvailable(BlendKernel::Avx2);
    if (!vectors) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        target == bitmap.surface() || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) {
        return false;
    }
    // Pixel for pixel only where the bitmap has as many pixels per unit as the target.
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    const double scale = bitmap.scale();
    if (scaleX != scale || scaleY != scale) return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || !isWhole(m.x0 * scale) ||
        !isWhole(m.y0 * scale) || !isWhole(offsetX) || !isWhole(offsetY)) {
        return false;
    }
    for (double v : {dx, dy, sx, sy, width, height}) {
        if (!isWhole(v * scale)) return false;
    }
    // The clip inside the destination, as rectangles in user space.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dx, dy, width, height);
    cairo_clip(cr);
    Handle<cairo_rectangle_list_t, cairo_rectangle_list_destroy> clip(
        cairo_copy_clip_rectangle_list(cr));
    cairo_restore(cr);
    if (clip->status != CAIRO_STATUS_SUCCESS) return false;
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        if (!isWhole(r.x * scale) || !isWhole(r.y * scale) || !isWhole(r.width * scale) ||
            !isWhole(r.height * scale)) {
            return false;
        }
    }

    // From here on everything is in pixels.
    auto pixels = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
    const int toDeviceX = pixels(m.x0) + static_cast<int>(offsetX);
    const int toDeviceY = pixels(m.y0) + static_cast<int>(offsetY);
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    const int targetStride = cairo_image_surface_get_stride(target);
    cairo_surface_flush(target);
    std::uint8_t* targetData = cairo_image_surface_get_data(target);
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const int x0 = std::max(pixels(r.x) + toDeviceX, 0);
        const int y0 = std::max(pixels(r.y) + toDeviceY, 0);
        const int x1 = std::min(pixels(r.x + r.width) + toDeviceX, targetWidth);
        const int y1 = std::min(pixels(r.y + r.height) + toDeviceY, targetHeight);
        // The source pixel under device pixel (x0, y0).
        const int sourceX = x0 - (pixels(dx) + toDeviceX) + pixels(sx);
        const int sourceY = y0 - (pixels(dy) + toDeviceY) + pixels(sy);
        const int count = std::min(x1 - x0, bitmap.width() - sourceX);
        const int rows = std::min(y1 - y0, bitmap.height() - sourceY);
        if (count <= 0 || rows <= 0) continue;
        for (int y = y0; y < y0 + rows; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(targetData +
                                                         static_cast<size_t>(y) * targetStride);
            blendOver(row + x0, bitmap.row(sourceY + (y - y0)) + sourceX, count, alpha);
        }
        cairo_surface_mark_dirty_rectangle(target, x0, y0, count, rows);
    }
    return true;
}

}  // namespace

void setSourceArgb(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, channel(argb, 16), channel(argb, 8), channel(argb, 0),
                          channel(argb, 24));
}

void fillRect(cairo_t* cr, RectF rect, std::uint32_t argb) {
    if (!cr || rect.isEmpty()) return;
    double x = rect.x, y = rect.y, width = rect.width, height = rect.height;
    snapToPixels(cr, x, y, width, height);
    cairo_save(cr);
    cairo_new_path(cr);
    setSourceArgb(cr, argb);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawBitmap(cairo_t* cr, const Bitmap& bitmap, RectF dest, RectF source, std::uint8_t alpha) {
    if (!cr || bitmap.isEmpty() || alpha == 0) return;
    // Clip the source to the bitmap and shrink the destination in proportion.
    const float sx0 = std::max(source.x, 0.0f);
    const float sy0 = std::max(source.y, 0.0f);
    const float sx1 = std::min(source.x + source.width, bitmap.logicalWidth());
    const float sy1 = std::min(source.y + source.height, bitmap.logicalHeight());
    if (sx1 <= sx0 || sy1 <= sy0 || dest.isEmpty() || source.isEmpty()) return;
    const double scaleX = dest.width / source.width;
    const double scaleY = dest.height / source.height;
    const double dx0 = dest.x + (sx0 - source.x) * scaleX;
    const double dy0 = dest.y + (sy0 - source.y) * scaleY;
    const double dw = (sx1 - sx0) * scaleX;
    const double dh = (sy1 - sy0) * scaleY;

    if (scaleX == 1 && scaleY == 1 && blendDirect(cr, bitmap, dx0, dy0, sx0, sy0, dw, dh, alpha)) {
        return;
    }

    cairo_save(cr);
    cairo_new_path(cr);
    double clipX = dx0, clipY = dy0, clipWidth = dw, clipHeight = dh;
    snapToPixels(cr, clipX, clipY, clipWidth, clipHeight);
    cairo_rectangle(cr, clipX, clipY, clipWidth, clipHeight);
    cairo_clip(cr);
    if (scaleX == 1 && scaleY == 1) {
        cairo_set_source_surface(cr, bitmap.surface(), dx0 - sx0, dy0 - sy0);
        double targetScale = 1, targetScaleY = 1;
        cairo_surface_get_device_scale(cairo_get_group_target(cr), &targetScale, &targetScaleY);
        if (targetScale != bitmap.scale()) {
            // Its pixels are enlarged or shrunk after all: as when stretching, the edge pixels
            // repeat outward rather than fade into transparency.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        } else if (!isWhole(dx0 - sx0) || !isWhole(dy0 - sy0)) {
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        }
    } else {
        cairo_translate(cr, dx0, dy0);
        cairo_scale(cr, scaleX, scaleY);
        cairo_set_source_surface(cr, bitmap.surface(), -sx0, -sy0);
        // Down to half size the two nearest pixels along each axis are all a destination pixel
        // covers, and bilinear sampling weighs them at a tenth of the cost of Cairo's averaging
        // filter (15 ms for a 1280 x 800 picture shrunk to the player's client area). Smaller,
        // the averaging keeps the pixels that bilinear sampling would skip.
        const bool mild = scaleX >= 0.5 && scaleY >= 0.5;
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 mild ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
        // Edge pixels repeat outward instead of fading into transparency at the border.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (alpha == 255) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha / 255.0);
    }
    cairo_restore(cr);
}

void drawBitmap(cairo_t* cr, const Bitmap& bitmap, float x, float y, std::uint8_t alpha) {
    const float w = bitmap.logicalWidth();
    const float h = bitmap.logicalHeight();
    drawBitmap(cr, bitmap, {x, y, w, h}, {0, 0, w, h}, alpha);
}

void fillLinearGradient(cairo_t* cr, RectF rect, std::uint32_t from, std::uint32_t to,
                        GradientMode mode) {
    if (!cr || rect.isEmpty()) return;
    // Ends on the unit square, by mode.
    static constexpr double kEnds[4][4] = {
        {0, 0, 1, 0},  // left to right
        {0, 0, 0, 1},  // top to bottom
        {0, 0, 1, 1},  // top-left to bottom-right
        {1, 0, 0, 1},  // top-right to bottom-left
    };
    const double* e = kEnds[static_cast<int>(mode) & 3];
    CairoPattern gradient(cairo_pattern_create_linear(e[0], e[1], e[2], e[3]));
    cairo_pattern_add_color_stop_rgba(gradient.get(), 0, channel(from, 16), channel(from, 8),
                                      channel(from, 0), channel(from, 24));
    cairo_pattern_add_color_stop_rgba(gradient.get(), 1, channel(to, 16), channel(to, 8),
                                      channel(to, 0), channel(to, 24));
    cairo_matrix_t toUnit;
    cairo_matrix_init_scale(&toUnit, 1.0 / rect.width, 1.0 / rect.height);
    cairo_matrix_translate(&toUnit, -rect.x, -rect.y);
    cairo_pattern_set_matrix(gradient.get(), &toUnit);
    StateSaver saved(cr);
    cairo_set_source(cr, gradient.get());
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void addRoundedRectangle(cairo_t* cr, RectF rect, float radius, RadiusLimit limit) {
    if (!cr) return;
    double r = 0;
    if (limit == RadiusLimit::HalfShorterSide) {
        if (rect.isEmpty()) return;
        r = std::clamp<double>(radius, 0, std::min(rect.width, rect.height) / 2.0);
    } else {
        r = std::fabs(radius);
        if (r <= 1e-7) {
            cairo_new_sub_path(cr);
            cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
            return;
        }
    }
    const double left = rect.x, top = rect.y;
    const double right = static_cast<double>(rect.x) + rect.width;
    const double bottom = static_cast<double>(rect.y) + rect.height;
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, left + r, top + r, r, pi, 1.5 * pi);
    cairo_arc(cr, right - r, top + r, r, 1.5 * pi, 2 * pi);
    cairo_arc(cr, right - r, bottom - r, r, 0, 0.5 * pi);
    cairo_arc(cr, left + r, bottom - r, r, 0.5 * pi, pi);
    cairo_close_path(cr);
}

void strokeRoundedRect(cairo_t* cr, RectF rect, float radius, RadiusLimit limit, float lineWidth,
                       std::uint32_t argb) {
    if (!cr) return;
    StateSaver saved(cr);
    addRoundedRectangle(cr, rect, radius, limit);
    cairo_set_line_width(cr, lineWidth);
    setSourceArgb(cr, argb);
    cairo_stroke(cr);
}

void strokeRect(cairo_t* cr, RectF rect, float lineWidth, std::uint32_t argb) {
    if (!cr) return;
    StateSaver saved(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_set_line_width(cr, lineWidth);
    setSourceArgb(cr, argb);
    cairo_stroke(cr);
}

void strokeLines(cairo_t* cr, std::span<const LineF> lines, float lineWidth, std::uint32_t argb,
                 LineCap cap) {
    if (!cr || lines.empty()) return;
    StateSaver saved(cr);
    setSourceArgb(cr, argb);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    for (const LineF& line : lines) {
        cairo_move_to(cr, line.x0, line.y0);
        cairo_line_to(cr, line.x1, line.y1);
    }
    cairo_stroke(cr);
}

void fillFrame(cairo_t* cr, RectF outer, RectF inner, std::uint32_t argb) {
    if (!cr) return;
    StateSaver saved(cr);
    cairo_rectangle(cr, outer.x, outer.y, outer.width, outer.height);
    cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setSourceArgb(cr, argb);
    cairo_fill(cr);
}

void clearRect(cairo_t* cr, RectF rect) {
    if (!cr || rect.isEmpty()) return;
    StateSaver saved(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void clearClip(cairo_t* cr) {
    if (!cr) return;
    StateSaver saved(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
}

void clipToRegion(cairo_t* cr, const Region& region) {
    if (!cr) return;
    cairo_new_path(cr);
    for (int i = 0, n = region.rectCount(); i < n; ++i) {
        const RectI r = region.rect(i);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
}

void clipToRoundedRing(cairo_t* cr, RectF outer, RectF inner, float radius, RadiusLimit limit) {
    if (!cr) return;
    cairo_new_path(cr);
    addRoundedRectangle(cr, outer, radius, limit);
    addRoundedRectangle(cr, inner, radius, limit);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, rule);
}

void setAntialias(cairo_t* cr, bool on) {
    if (cr) cairo_set_antialias(cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void drawInLayer(cairo_t* cr, const std::function<void()>& draw) {
    if (!cr) return;
    StateSaver saved(cr);
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

bool graphicsFailed(cairo_t* cr) {
    return !cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS;
}

}  // namespace drawing
