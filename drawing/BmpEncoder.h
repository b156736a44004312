#pragma once

#include "drawing/Bitmap.h"
#include "drawing/MemoryStream.h"

namespace drawing {

// Writes the bitmap as a BMP file: a BITMAPV4HEADER with BI_BITFIELDS, 32 bits per pixel with an
// alpha mask, colours not premultiplied, rows bottom-up. Readers that ignore the alpha mask still
// see the right colours. False for an empty bitmap or when the stream refuses the bytes.
bool encodeBmp(const Bitmap& bitmap, MemoryStream& out);

}  // namespace drawing
