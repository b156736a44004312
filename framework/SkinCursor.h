#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/WindowSystem.h"

namespace framework {

class SkinWindow;

// The cursors of one skinned window: the window's own cursor, shown wherever no sizing border
// shows another; the cursor on the screen now; the cursor the window had before its own was first
// chosen, which a detached window gets back; and the cursor made from cursor bytes or a file,
// which this object owns.
//
// The window system that made a cursor outlives the window (see SkinWindow).
class SkinCursor {
public:
    explicit SkinCursor(SkinWindow& window);
    ~SkinCursor();
    SkinCursor(const SkinCursor&) = delete;
    SkinCursor& operator=(const SkinCursor&) = delete;

    // See SkinWindow::setCursor.
    void set(std::optional<int> standard, std::optional<platform::CursorId> handle,
             std::span<const std::uint8_t> bytes, const std::string& file);
    // Makes `cursor` the window's own cursor; it shows at once unless a sizing border shows
    // another.
    void setOwn(platform::CursorId cursor);
    platform::CursorId own() const { return own_; }
    platform::CursorId current() const { return current_; }
    // The sizing cursor of a border (a standard cursor kind), and the own cursor back.
    void showSizing(int kind);
    void restore();
    // A window taken over shows the chosen cursor; a window given back, the one it had.
    void takeOver(platform::WindowSystem& windows, platform::WindowId window) const;
    void giveBack(platform::WindowSystem& windows, platform::WindowId window) const;

private:
    void show(platform::CursorId cursor);

    SkinWindow& window_;
    bool originalKnown_ = false;
    platform::CursorId original_ = 0;
    platform::CursorId own_ = 0;
    platform::CursorId made_ = 0;
    platform::WindowSystem* maker_ = nullptr;
    platform::CursorId current_ = 0;
};

}  // namespace framework
