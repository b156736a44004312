#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/ImageStore.h"
#include "framework/PicButton.h"

namespace framework {

class Control;

// The close, minimise and maximise buttons of a skinned window: children of the window at its
// top right corner, inside its frame, moved by an offset. Their places come from one formula
// (position), whether the buttons are being made or laid out again after a change of size or
// frame. The pictures are the window's own (CaptionImages), held in a store of their own.
//
// The button objects are made once and kept: a caption click may detach the window while the
// button's own handler is still running, so the objects must not die then.
class CaptionButtons {
public:
    // Flags of make.
    static constexpr int kClose = 1;
    static constexpr int kMinimize = 2;
    static constexpr int kMaximize = 4;

    // What a click on a caption button asks the window to do.
    enum class Action { NoAction, Close, Minimize, ToggleMaximize };

    explicit CaptionButtons(Control& window);

    // Makes the buttons of the flags as children of the window, at their places for a frame
    // `inset` pixels wide.
    void make(int flags, int inset);
    // Destroys the buttons, releases the pictures and forgets the offset.
    void release();

    PicButton& close() { return *buttons_[kCloseSlot]; }
    PicButton& minimize() { return *buttons_[kMinimizeSlot]; }
    PicButton& maximize() { return *buttons_[kMaximizeSlot]; }
    // Maximise normal, hover, down, restore normal, hover, down (0..5); null when not loaded.
    const drawing::Image* image(int index) const;
    // 0: at the bottom of the window's children; -1: on top. Other values are ignored.
    void setLayer(int layer);
    void setOffset(std::optional<int> dx, std::optional<int> dy);
    std::pair<int, int> offset() const { return {dx_, dy_}; }
    // Puts every made button at its place.
    void layout(int inset);
    // x or y of a button by its layout name ("Button1" close, "Button2" minimise, "Button3"
    // maximise); -1 for an unknown name or axis.
    int position(std::string_view name, std::string_view axis, int inset) const;
    // The maximise button shows the restore pictures and tip while the window is maximised.
    void showMaximized(bool maximized);
    Action actionOf(ControlId id) const;

private:
    static constexpr int kCloseSlot = 0;
    static constexpr int kMinimizeSlot = 1;
    static constexpr int kMaximizeSlot = 2;

    bool made(int slot) const;

    Control& window_;
    std::array<std::unique_ptr<PicButton>, 3> buttons_;
    ImageStore store_;
    std::array<const drawing::Image*, 6> maximizeImages_{};
    int dx_ = 0;
    int dy_ = 0;
};

}  // namespace framework
