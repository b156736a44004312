/*
 * Tracks the window's cursors as ids and pushes the one to show through the window system. set
 * chooses a cursor from a standard kind, a handle, or bytes or a file made into an owned cursor,
 * and setOwn makes it the window's own. showSizing and restore switch between a border's cursor
 * and the own one, skipping the call when the screen already shows it.
 */
#include "framework/SkinCursor.h"

#include "framework/CursorFile.h"
#include "framework/FrameworkContext.h"
#include "framework/SkinWindow.h"
#include "framework/WindowCursor.h"

namespace framework {

SkinCursor::SkinCursor(SkinWindow& window) : window_(window) {}

SkinCursor::~SkinCursor() {
    // Only a cursor made from bytes or a file is destroyed, through the window system that made
    // it.
    if (made_ && maker_) maker_->destroyCursor(made_);
}

void SkinCursor::show(platform::CursorId cursor) {
    current_ = cursor;
    if (window_.windowAlive()) window_.context()->windows().setWindowCursor(window_.hwnd(), cursor);
}

void SkinCursor::showSizing(int kind) {
    FrameworkContext* ctx = window_.context();
    if (!ctx) return;
    const platform::CursorId cursor = ctx->windows().standardCursor(kind);
    if (cursor != current_) show(cursor);
}

void SkinCursor::restore() {
    if (current_ != own_) show(own_);
}

void SkinCursor::takeOver(platform::WindowSystem& windows, platform::WindowId window) const {
    if (current_) windows.setWindowCursor(window, current_);
}

void SkinCursor::giveBack(platform::WindowSystem& windows, platform::WindowId window) const {
    if (current_ != original_) windows.setWindowCursor(window, original_);
}

void SkinCursor::set(std::optional<int> standard, std::optional<platform::CursorId> handle,
                     std::span<const std::uint8_t> bytes, const std::string& file) {
    FrameworkContext* ctx = window_.context();
    if (!ctx) return;
    platform::WindowSystem& windows = ctx->windows();
    // The first set records the own cursor of that moment as the original; later calls never move
    // it.
    if (!originalKnown_) {
        originalKnown_ = true;
        original_ = own_;
    }
    const platform::CursorId oldMade = made_;
    made_ = 0;
    platform::CursorId chosen = 0;
    // Precedence: a standard kind in range, then a non-zero handle, then bytes, then the file.
    // When none yields a cursor, the original comes back.
    if (standard && *standard >= 0 && *standard < platform::kCursorKinds) {
        chosen = windows.standardCursor(*standard);
    } else if (handle && *handle) {
        chosen = *handle;
    } else {
        const CursorPicture picture = !bytes.empty()  ? decodeCursorFile(bytes)
                                      : !file.empty() ? readCursorFile(file)
                                                      : CursorPicture{};
        made_ = makeCursor(windows, picture, ctx->scale());
        if (made_) maker_ = &windows;
        chosen = made_;
    }
    setOwn(chosen ? chosen : original_);
    // The previously made cursor is destroyed only after the new one is in place, and not when it
    // is still the own cursor.
    if (oldMade && oldMade != own_) windows.destroyCursor(oldMade);
}

void SkinCursor::setOwn(platform::CursorId cursor) {
    // The new cursor becomes the window's cursor, also when the sizing borders show another for
    // the moment: leaving them brings this one back.
    const platform::CursorId previous = own_;
    own_ = cursor;
    // While a sizing border shows its cursor, the new one waits, unless the screen was showing the
    // old own cursor anyway.
    if (!window_.sizingCursorActive() || current_ == previous) show(cursor);
}

}  // namespace framework
