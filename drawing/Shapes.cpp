/*
 * Fills a polygon with cairo between a save and a restore.
 */
#include "drawing/Shapes.h"

#include "drawing/Painting.h"

namespace drawing {

void fillPolygon(cairo_t* cr, std::span<const PointF> points, std::uint32_t argb) {
    if (!cr || points.size() < 3) return;
    cairo_save(cr);
    // Clears any path already on the cairo_t so it does not join the polygon; the first line_to
    // then starts the shape.
    cairo_new_path(cr);
    for (const PointF& point : points) cairo_line_to(cr, point.x, point.y);
    cairo_close_path(cr);
    setSourceArgb(cr, argb);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace drawing
