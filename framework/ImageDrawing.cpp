/*
 * Draws pictures into a cairo context by a mode number; one mode is a nine-grid that cuts the
 * picture at magenta marker pixels. drawImage dispatches on the mode, and the Image overloads pick
 * a frame and pass on that image's picture scale. drawNineGrid finds the markers and builds bands
 * along each axis with bandsFor. It draws each cell either straight from the picture, when neither
 * band stretches, or from a copy of that cell. Layout sizes of pictures are their pixel sizes
 * divided by the picture scale.
 */
#include "framework/ImageDrawing.h"

#include <vector>

#include "drawing/Painting.h"

namespace framework {

namespace {

// One band of a nine-grid picture along one axis: where it is in the picture, whether it
// stretches, and where it goes.
struct Band {
    // First pixel of the band in the picture along its axis.
    int source = 0;
    int length = 0;
    bool stretches = false;
    // Band position and length in the destination, in layout units.
    float destStart = 0;
    float destLength = 0;
};

// Bands for one axis: the picture's `size`, the marker positions (or -1) and the destination. The
// bands that keep their size keep it in the layout: their pixels over the picture's scale.
std::vector<Band> bandsFor(int size, int m1, int m2, float destStart, float destLength,
                           int pictureScale) {
    // Without both markers the axis is a single stretching band covering the whole picture and
    // destination.
    if (m1 < 0 || m2 < 0) return {{0, size, true, destStart, destLength}};
    const int before = m1;
    const int after = size - m2 - 1;
    const float beforeLength = static_cast<float>(before) / static_cast<float>(pictureScale);
    const float afterLength = static_cast<float>(after) / static_cast<float>(pictureScale);
    // Example: 20 pixels, markers at 5 and 14, scale 2, destination 100 gives kept bands of 5
    // pixels (2.5 units) each and a 10-pixel middle stretched over 95. A destination smaller than
    // the kept bands leaves a middle of zero or less, which the caller skips.
    const float middle = destLength - beforeLength - afterLength;
    return {
        {0, before, false, destStart, beforeLength},
        {m1, m2 - m1 + 1, true, destStart + beforeLength, middle},
        {m2 + 1, after, false, destStart + destLength - afterLength, afterLength},
    };
}

void drawAtLayoutSize(cairo_t* cr, const drawing::Bitmap& picture, float x, float y,
                      int pictureScale) {
    const float w = picture.logicalWidth();
    const float h = picture.logicalHeight();
    const float scale = static_cast<float>(pictureScale);
    // Example: a 64-pixel-wide picture at scale 2 covers 32 units.
    drawing::drawBitmap(cr, picture, {x, y, w / scale, h / scale}, {0, 0, w, h});
}

}  // namespace

NineGridMarkers findNineGridMarkers(const drawing::Bitmap& picture) {
    NineGridMarkers m;
    if (picture.isEmpty()) return m;
    const std::uint32_t* top = picture.row(0);
    for (int x = 0; x < picture.width(); ++x) {
        // Only the top row and left column are scanned, and only the first two exact marker pixels
        // count; later ones are ignored.
        if (top[x] != kNineGridMarker) continue;
        if (m.x1 < 0) {
            m.x1 = x;
        } else {
            m.x2 = x;
            break;
        }
    }
    for (int y = 0; y < picture.height(); ++y) {
        if (picture.row(y)[0] != kNineGridMarker) continue;
        if (m.y1 < 0) {
            m.y1 = y;
        } else {
            m.y2 = y;
            break;
        }
    }
    return m;
}

void drawNineGrid(cairo_t* cr, const drawing::Bitmap& picture, drawing::RectF dest,
                  int pictureScale) {
    if (!cr || picture.isEmpty()) return;
    const NineGridMarkers m = findNineGridMarkers(picture);
    const int columns = m.columnMarkers();
    const int rows = m.rowMarkers();
    if (columns == 1 || rows == 1) return;
    const float w = picture.logicalWidth();
    const float h = picture.logicalHeight();
    // With no markers on either axis the whole picture stretches, as in Stretch mode.
    if (columns == 0 && rows == 0) {
        drawing::drawBitmap(cr, picture, dest, {0, 0, w, h});
        return;
    }
    for (const Band& row :
         bandsFor(picture.height(), m.y1, m.y2, dest.y, dest.height, pictureScale)) {
        // A marker at the picture's edge leaves a zero-length kept band, and a small destination
        // can squeeze a band to nothing; both are skipped.
        if (row.length <= 0 || row.destLength <= 0) continue;
        for (const Band& col :
             bandsFor(picture.width(), m.x1, m.x2, dest.x, dest.width, pictureScale)) {
            if (col.length <= 0 || col.destLength <= 0) continue;
            const drawing::RectI part{col.source, row.source, col.length, row.length};
            const drawing::RectF to{col.destStart, row.destStart, col.destLength, row.destLength};
            // Cells that keep their size on both axes, the corners, are drawn straight from their
            // region of the picture.
            if (!col.stretches && !row.stretches) {
                drawing::drawBitmap(
                    cr, picture, to,
                    {static_cast<float>(part.x), static_cast<float>(part.y),
                     static_cast<float>(part.width), static_cast<float>(part.height)});
                continue;
            }
            // A part of its own: stretching it then repeats its own edge pixels instead of
            // blending in the neighbouring part's.
            const drawing::Bitmap cut = picture.copyArea(part);
            drawing::drawBitmap(
                cr, cut, to,
                {0, 0, static_cast<float>(cut.width()), static_cast<float>(cut.height())});
        }
    }
}

void drawImage(cairo_t* cr, const drawing::Bitmap& picture, drawing::RectF dest, int mode,
               float boxWidth, float boxHeight, int pictureScale) {
    if (!cr || picture.isEmpty()) return;
    const float w = picture.logicalWidth();
    const float h = picture.logicalHeight();
    const float scale = static_cast<float>(pictureScale);
    switch (mode) {
        case static_cast<int>(ImageMode::Stretch):
            drawing::drawBitmap(cr, picture, dest, {0, 0, w, h});
            break;
        case static_cast<int>(ImageMode::NineGrid):
            drawNineGrid(cr, picture, dest, pictureScale);
            break;
        case static_cast<int>(ImageMode::Natural):
            // Natural mode ignores dest and draws at the origin.
            drawAtLayoutSize(cr, picture, 0, 0, pictureScale);
            break;
        case static_cast<int>(ImageMode::Fit): {
            // Never enlarged: first made box-wide if too wide, then box-high if still too high.
            float fw = w / scale;
            float fh = h / scale;
            if (fw > boxWidth) {
                fh = fh * boxWidth / fw;
                fw = boxWidth;
            }
            if (fh > boxHeight) {
                fw = fw * boxHeight / fh;
                fh = boxHeight;
            }
            // Centred in a box starting at (0, 0), not in dest. Example: a 200 x 100 picture at
            // scale 1 in a 50 x 50 box becomes 50 x 25 and is drawn at (0, 12.5).
            drawing::drawBitmap(
                cr, picture, {boxWidth / 2 - fw / 2, boxHeight / 2 - fh / 2, fw, fh}, {0, 0, w, h});
            break;
        }
        default:
            break;
    }
}

void drawImage(cairo_t* cr, const drawing::Image& image, drawing::RectF dest, int mode,
               float boxWidth, float boxHeight, std::size_t frame) {
    // Passes the chosen frame's bitmap on, together with the image's own picture scale.
    drawImage(cr, image.frame(frame), dest, mode, boxWidth, boxHeight, image.pictureScale());
}

void drawImageAt(cairo_t* cr, const drawing::Image& image, float x, float y, std::size_t frame) {
    const drawing::Bitmap& picture = image.frame(frame);
    if (!cr || picture.isEmpty()) return;
    drawAtLayoutSize(cr, picture, x, y, image.pictureScale());
}

}  // namespace framework
