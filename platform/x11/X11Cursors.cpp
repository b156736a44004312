/*
 * Loads the standard cursors on first request, per kind, and keeps them in standard_, which owns
 * them until setScale or the destructor frees them. It tries a themed cursor first and falls back
 * to the cursor font. Image cursors are built through Xcursor from a copy of the caller's pixels
 * and freed by destroy, which leaves cached standard cursors alone.
 */
#include "platform/x11/X11Cursors.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/x11/X11Connection.h"

namespace platform {

X11Cursors::~X11Cursors() {
    for (auto& [kind, cursor] : standard_) XFreeCursor(x_.display(), cursor);
}

CursorId X11Cursors::standard(int kind) {
    // Keeps the kind a valid index into the shapes table below.
    if (kind <= 0 || kind >= kCursorKinds) return 0;
    if (auto it = standard_.find(kind); it != standard_.end()) return it->second;
    struct Shape {
        const char* themeName;
        unsigned fontShape;
    };
    // Indexed by kind; slot 0 is empty and never reached because of the check above.
    static constexpr Shape shapes[kCursorKinds] = {
        {nullptr, 0},
        {"left_ptr", XC_left_ptr},
        {"crosshair", XC_crosshair},
        {"xterm", XC_xterm},
        {"watch", XC_watch},
        {"question_arrow", XC_question_arrow},
        {"left_ptr_watch", XC_watch},
        {"not-allowed", XC_X_cursor},
        {"fleur", XC_fleur},
        {"bottom_left_corner", XC_bottom_left_corner},
        {"sb_v_double_arrow", XC_sb_v_double_arrow},
        {"bottom_right_corner", XC_bottom_right_corner},
        {"sb_h_double_arrow", XC_sb_h_double_arrow},
        {"sb_up_arrow", XC_sb_up_arrow},
        {"hand2", XC_hand2},
    };
    // A theme gives the nicer cursor; without one installed the cursor font always answers.
    Cursor cursor = XcursorLibraryLoadCursor(x_.display(), shapes[kind].themeName);
    // The cursor font always has the shape, so a missing theme still gives a cursor.
    if (!cursor) cursor = XCreateFontCursor(x_.display(), shapes[kind].fontShape);
    standard_[kind] = cursor;
    return cursor;
}

void X11Cursors::setScale(double scale) {
    Display* d = x_.display();
    const char* sizeVariable = std::getenv("XCURSOR_SIZE");
    const bool named = (sizeVariable && *sizeVariable) || XGetDefault(d, "Xcursor", "size") ||
                       XGetDefault(d, "Xft", "dpi");
    // A size named by the desktop takes precedence, and the scale is then ignored.
    if (named) return;
    // A scale of 1.5 gives lround(36.0) = 36 pixels, and 1.25 gives 30.
    XcursorSetDefaultSize(d, static_cast<int>(std::lround(kUsualSize * scale)));
    // Cursors loaded before were of the old size.
    for (auto& [kind, cursor] : standard_) XFreeCursor(d, cursor);
    // With the cache empty, the next standard() call loads each kind again at the new size.
    standard_.clear();
}

int X11Cursors::size() const {
    return XcursorGetDefaultSize(x_.display());
}

CursorId X11Cursors::fromImage(const PixelView& image, Point hotSpot) {
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.width > 256 ||
        image.height > 256) {
        return 0;
    }
    XcursorImage* cursorImage = XcursorImageCreate(image.width, image.height);
    if (!cursorImage) return 0;
    // The hot spot is clamped into the image: (40,-3) on a 32x32 picture becomes (31,0).
    cursorImage->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, image.width - 1));
    cursorImage->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, image.height - 1));
    for (int y = 0; y < image.height; ++y) {
        // Rows are repacked from the caller's stride into Xcursor's unpadded rows of width pixels.
        std::memcpy(cursorImage->pixels + static_cast<std::ptrdiff_t>(y) * image.width,
                    reinterpret_cast<const std::uint8_t*>(image.pixels) +
                        static_cast<std::ptrdiff_t>(y) * image.stride,
                    static_cast<std::size_t>(image.width) * 4);
    }
    Cursor cursor = XcursorImageLoadCursor(x_.display(), cursorImage);
    // The image is freed once the cursor has been made from it.
    XcursorImageDestroy(cursorImage);
    return cursor;
}

void X11Cursors::destroy(CursorId cursor) {
    if (!cursor) return;
    // A linear search over the cached standard cursors, which are shared and must outlive any
    // single owner.
    for (auto& [kind, standard] : standard_) {
        if (standard == cursor) return;  // shared, freed at exit
    }
    XFreeCursor(x_.display(), cursor);
}

}  // namespace platform
