#pragma once

#include <cstdint>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/MemoryStream.h"

namespace drawing {

// Writes the bitmap as a BMP file: a BITMAPV4HEADER with BI_BITFIELDS, 32 bits per pixel with an
// alpha mask, colours not premultiplied, rows bottom-up. Readers that ignore the alpha mask still
// see the right colours. False for an empty bitmap or when the stream refuses the bytes.
bool encodeBmp(const Bitmap& bitmap, MemoryStream& out);

// The bitmap as a 24-bit BMP file (a BITMAPINFOHEADER, rows bottom-up, each padded to four
// bytes), its transparent pixels laid over white as a page shows them: a page element's picture.
// Empty bytes for an empty bitmap.
std::vector<std::uint8_t> encodeOpaqueBmp(const Bitmap& bitmap);

}  // namespace drawing
