#pragma once

#include <cairo.h>

#include <cstddef>

#include "drawing/Bitmap.h"
#include "drawing/Image.h"
#include "drawing/RectF.h"

namespace framework {

// How a picture fills a rectangle.
enum class ImageMode {
    Stretch = 0,   // the whole picture stretched to the rectangle
    NineGrid = 1,  // corners kept, edges and centre stretched (magenta markers, below)
    Natural = 2,   // natural size at (0, 0)
    Fit = 3,       // shrunk to fit the box keeping its aspect ratio, centred in the box
};

// The marker colour of nine-grid pictures: opaque magenta, the same premultiplied or not.
constexpr std::uint32_t kNineGridMarker = 0xFFFF00FF;

// Where a nine-grid picture is cut: the first two marker pixels of its top row (x1, x2) and of
// its left column (y1, y2), -1 where there is none.
struct NineGridMarkers {
    int x1 = -1, x2 = -1;
    int y1 = -1, y2 = -1;
    int columnMarkers() const { return (x1 >= 0) + (x2 >= 0); }
    int rowMarkers() const { return (y1 >= 0) + (y2 >= 0); }
};
NineGridMarkers findNineGridMarkers(const drawing::Bitmap& picture);

// Draws the picture into `dest` by `mode` (an int from outside: modes other than 0..3 draw
// nothing). The box size is used by the fit mode only. An empty picture draws nothing. The
// picture's size in the layout, which the natural and fit modes and the nine-grid's kept bands
// show it at, is its pixel size over `pictureScale` (see drawing::Image::pictureScale).
void drawImage(cairo_t* cr, const drawing::Bitmap& picture, drawing::RectF dest, int mode,
               float boxWidth = 0, float boxHeight = 0, int pictureScale = 1);
// The same with a frame of a decoded image (a still image has only frame 0), at its scale.
void drawImage(cairo_t* cr, const drawing::Image& image, drawing::RectF dest, int mode,
               float boxWidth = 0, float boxHeight = 0, std::size_t frame = 0);
// A frame of the image at its size in the layout, its top-left corner at (x, y).
void drawImageAt(cairo_t* cr, const drawing::Image& image, float x, float y, std::size_t frame = 0);

// The nine-grid mode: columns left of x1 and right of x2 keep their width, x1..x2 stretches to
// what remains of the destination width; rows likewise. Markers in only one direction split in
// that direction only; no markers at all stretch the whole picture; a single marker in the row
// or the column draws nothing. The markers are part of the picture and are drawn with it. The kept
// columns and rows are their pixels over `pictureScale` wide and high in the layout.
void drawNineGrid(cairo_t* cr, const drawing::Bitmap& picture, drawing::RectF dest,
                  int pictureScale = 1);

}  // namespace framework
