#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drawing/Image.h"
#include "drawing/ImageEncoderInfo.h"

namespace drawing {

// The rectangle (x, y, width, height) of the picture in `bytes`, encoded again: in the format
// `formatId` (an ImageFormat id) when `useGivenFormat`, else in the picture's own format. Empty
// bytes for empty or undecodable bytes, a width or height of zero or less, or a format without
// an encoder (see cropImage for the rectangle's clamping).
std::vector<std::uint8_t> cropPicture(std::span<const std::uint8_t> bytes, int x, int y, int width,
                                      int height, const std::string& formatId, bool useGivenFormat);

// The rectangle of the image's first frame, as premultiplied ARGB, encoded in the format
// `formatId`. A rectangle that starts left of or above the picture is moved to its edge (its
// size kept); one that runs past the right or bottom edge is shortened there. Empty bytes for a
// null image, a rectangle that ends up outside the picture or a format without an encoder. The
// image is consumed either way.
std::vector<std::uint8_t> cropImage(Image image, int x, int y, int width, int height,
                                    const std::string& formatId);

}  // namespace drawing
