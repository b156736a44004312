#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "framework/CursorFile.h"
#include "platform/WindowSystem.h"

namespace framework {

class FrameworkContext;

// The cursor the program puts on a whole window by hand: the hand while the pointer is over a
// button, and the window's own cursor back afterwards. One per process (the framework context
// owns it), so it keeps at most one cursor it made, replaced by the next call.
//
// A window that a skinned window took over gets the cursor as that window's own cursor, which
// its sizing borders show their cursors over and give back when the pointer leaves them. Any
// other window simply shows it.
class WindowCursor {
public:
    explicit WindowCursor(FrameworkContext& context);
    ~WindowCursor();
    WindowCursor(const WindowCursor&) = delete;
    WindowCursor& operator=(const WindowCursor&) = delete;

    // See setWindowCursor.
    void set(platform::WindowId window, std::optional<int> kind,
             std::optional<platform::CursorId> handle,
             std::optional<std::span<const std::uint8_t>> bytes, std::optional<std::string> path);

private:
    struct Saved {
        platform::CursorId own = 0;      // the window's own cursor before this routine set one
        platform::CursorId applied = 0;  // what this routine set last
    };

    FrameworkContext& context_;
    platform::WindowSystem& windows_;
    platform::CursorId made_ = 0;
    std::map<platform::WindowId, Saved> saved_;
};

// Sets the cursor of `window` from the first source that is given: a standard cursor kind (0 to
// 14 as in platform::kCursorKinds, 14 the hand; any other number counts as 0), a cursor handle,
// cursor file bytes (cursorFromBytes) or a cursor file. Kind 0, a handle of 0 or bytes or a file
// that give no cursor put back the cursor the window had before the first call, so kind 14 and
// then kind 0 leave the window exactly as it was, also when the window's own cursor changed
// between two such pairs. Nothing happens for a window that does not
// exist or without a framework context.
void setWindowCursor(platform::WindowId window, std::optional<int> kind = {},
                     std::optional<platform::CursorId> handle = {},
                     std::optional<std::span<const std::uint8_t>> bytes = {},
                     std::optional<std::string> path = {});

// A cursor made from the bytes of a cursor file (a reserved word 0, type 2, at least one image,
// whose data lies inside the bytes); 0 for anything else, icons and plain pictures included. The
// cursor belongs to the caller, who destroys it through `windows`.
platform::CursorId cursorFromBytes(platform::WindowSystem& windows,
                                   std::span<const std::uint8_t> bytes, double scale = 1);

// A cursor of the picture's pixels and hot spot, owned by the caller; 0 for an empty picture.
// At a scale other than 1 the picture is enlarged by it (hot spot too): a cursor file holds
// the desktop's cursor size at scale 1.
platform::CursorId makeCursor(platform::WindowSystem& windows, const CursorPicture& picture,
                              double scale = 1);

}  // namespace framework
