#pragma once

#include <cstdint>
#include <span>

#include "drawing/Bitmap.h"

namespace drawing {

// A picture of a page as the page shows it: PNG or JPEG bytes (any other format gives an empty
// bitmap, so that a page cannot feed the less robust decoders) decoded and, when `width` and
// `height` are given, scaled to that size. A JPEG is decoded at the smallest reduced scale that
// still covers the size, never in full when it is much larger; a PNG whose header announces a
// giant picture is refused before it is decoded. Scaling down to half size weighs the two nearest
// source pixels on each axis, transparent pixels laid over white first; further down it takes
// the library's general filter.
Bitmap decodePictureToSize(std::span<const std::uint8_t> bytes, int width = 0, int height = 0);

}  // namespace drawing
