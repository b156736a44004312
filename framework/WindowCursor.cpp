#include "framework/WindowCursor.h"

#include <algorithm>

#include "drawing/Transforms.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"

namespace framework {

namespace {

// The skinned window that took the system window over, if any.
SkinWindow* skinWindowOf(const ControlRegistry& registry, platform::WindowId window) {
    for (const auto& rec : registry.records()) {
        if (rec->isTopLevelWindow() && rec->windowHandle == window && rec->owner) {
            return dynamic_cast<SkinWindow*>(rec->owner);
        }
    }
    return nullptr;
}

}  // namespace

WindowCursor::WindowCursor(FrameworkContext& context)
    : context_(context), windows_(context.windows()) {}

WindowCursor::~WindowCursor() {
    if (made_) windows_.destroyCursor(made_);
}

void WindowCursor::set(platform::WindowId window, std::optional<int> kind,
                       std::optional<platform::CursorId> handle,
                       std::optional<std::span<const std::uint8_t>> bytes,
                       std::optional<std::string> path) {
    if (!windows_.exists(window)) return;
    std::erase_if(saved_, [this](const auto& entry) { return !windows_.exists(entry.first); });

    const platform::CursorId oldMade = made_;
    made_ = 0;
    platform::CursorId chosen = 0;
    if (kind) {
        chosen = *kind > 0 && *kind < platform::kCursorKinds ? windows_.standardCursor(*kind) : 0;
    } else if (handle) {
        chosen = *handle;
    } else if (bytes) {
        chosen = made_ = cursorFromBytes(windows_, *bytes, context_.scale());
    } else if (path) {
        chosen = made_ = makeCursor(windows_, readCursorFile(*path), context_.scale());
    }
    SkinWindow* skin = skinWindowOf(context_.registry(), window);
    auto [entry, fresh] = saved_.try_emplace(window);
    Saved& saved = entry->second;
    // The window's own cursor is taken again whenever something else changed it since this
    // routine last set it, so that kind 0 never brings back a cursor the program replaced. A
    // window nobody skinned has no own cursor to read: it shows the platform's normal cursor
    // until this routine sets another.
    if (skin && (fresh || skin->ownCursor() != saved.applied)) saved.own = skin->ownCursor();
    saved.applied = chosen ? chosen : saved.own;
    if (skin) {
        skin->setOwnCursor(saved.applied);
    } else {
        windows_.setWindowCursor(window, saved.applied);
    }
    // The cursor made last time goes only now: until a moment ago the window may have shown it.
    if (oldMade && oldMade != chosen) windows_.destroyCursor(oldMade);
}

void setWindowCursor(platform::WindowId window, std::optional<int> kind,
                     std::optional<platform::CursorId> handle,
                     std::optional<std::span<const std::uint8_t>> bytes,
                     std::optional<std::string> path) {
    if (FrameworkContext* ctx = FrameworkContext::current()) {
        ctx->windowCursor().set(window, kind, handle, bytes, std::move(path));
    }
}

platform::CursorId cursorFromBytes(platform::WindowSystem& windows,
                                   std::span<const std::uint8_t> bytes, double scale) {
    // The reader also takes icons and plain pictures; a cursor file is asked for here.
    return isCursorFile(bytes) ? makeCursor(windows, decodeCursorFile(bytes), scale) : 0;
}

platform::CursorId makeCursor(platform::WindowSystem& windows, const CursorPicture& picture,
                              double scale) {
    if (picture.bitmap.isEmpty()) return 0;
    const drawing::Bitmap enlarged =
        scale == 1 ? drawing::Bitmap()
                   : drawing::scaledCopy(picture.bitmap,
                                         drawing::pixelsFor(picture.bitmap.width(), scale),
                                         drawing::pixelsFor(picture.bitmap.height(), scale));
    const drawing::Bitmap& shown = enlarged.isEmpty() ? picture.bitmap : enlarged;
    const platform::PixelView view{reinterpret_cast<const std::uint32_t*>(shown.data()),
                                   shown.width(), shown.height(), shown.stride()};
    const platform::Point hotSpot{
        std::min(drawing::pixelEdge(picture.hotX, enlarged.isEmpty() ? 1 : scale),
                 shown.width() - 1),
        std::min(drawing::pixelEdge(picture.hotY, enlarged.isEmpty() ? 1 : scale),
                 shown.height() - 1)};
    return windows.createImageCursor(view, hotSpot);
}

}  // namespace framework
