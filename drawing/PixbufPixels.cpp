/*
 * Copies an 8-bit RGB pixbuf row by row into a Bitmap, packing each pixel as alpha, red, green and
 * blue in one 32-bit word.
 */
#include "drawing/PixbufPixels.h"

namespace drawing {

Bitmap bitmapOfPixbuf(const GdkPixbuf* pixbuf) {
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        return {};
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The channel count must agree with the alpha flag, 4 with alpha and 3 without; any other
    // layout is refused rather than read with the wrong step.
    if ((alpha && channels != 4) || (!alpha && channels != 3)) return {};
    Bitmap bitmap(width, height);
    if (bitmap.isEmpty()) return {};
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        // Rows lie rowstride bytes apart, which can exceed width times channels; the size_t cast
        // keeps y times rowstride out of int range on tall pictures.
        const guint8* in = pixels + static_cast<size_t>(y) * rowstride;
        std::uint32_t* out = bitmap.row(y);
        for (int x = 0; x < width; ++x, in += channels) {
            // A pixbuf without alpha gives fully opaque pixels, alpha 255.
            const std::uint32_t a = alpha ? in[3] : 255;
            out[x] = premultiply((a << 24) | (in[0] << 16) | (in[1] << 8) | in[2]);
        }
    }
    bitmap.markDirty();
    return bitmap;
}

}  // namespace drawing
