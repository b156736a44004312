#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "drawing/Bitmap.h"

namespace framework {

// A cursor picture ready for the window system: premultiplied pixels and the hot spot.
struct CursorPicture {
    drawing::Bitmap bitmap;  // empty when nothing could be read
    int hotX = 0;
    int hotY = 0;
};

// Reads cursor bytes: a .cur or .ico file (its first image, stored as PNG or as an uncompressed
// 1, 4, 8, 24 or 32-bit bitmap with its mask; a cursor's hot spot is kept, an icon's is 0, 0),
// or any picture the drawing layer decodes (hot spot 0, 0). Pictures larger than 256 x 256 and
// damaged or truncated bytes give an empty picture. The bytes come from outside: every size and
// offset in them is checked against the bytes before it is used.
CursorPicture decodeCursorFile(std::span<const std::uint8_t> bytes);
// Whether the bytes begin as a cursor file (not an icon, not a picture) with at least one image:
// the reserved word 0, type 2, a count above 0, and more bytes than the directory's first entry.
bool isCursorFile(std::span<const std::uint8_t> bytes);
// The same for the bytes of a file; a missing, unreadable or oversized file gives an empty
// picture.
CursorPicture readCursorFile(const std::string& path);

}  // namespace framework
