#pragma once

#include <cstdint>
#include <string>

#include "controls/Label.h"
#include "controls/PictureBox.h"
#include "drawing/Image.h"
#include "drawing/RectF.h"
#include "framework/ButtonBase.h"

namespace controls {

// What the two kinds of channel button share: a tinted panel with the channel's icon and name,
// lit while the pointer is over it or while its channel plays (selected), and an event of its own
// on a click, so that the program can tell the kinds apart.
//
// The button owns its icon, its name and an empty overlay label above both, which catches every
// mouse message of the button (a click on the name is a click on the button) and hands it to the
// button's message entry with the overlay's id; the button follows the overlay's hover and
// capture. On the overlay's FXM_CLICK the button sends its event to its own id.
class ChannelButton : public framework::ButtonBase {
public:
    ChannelButton() = default;
    explicit ChannelButton(framework::FrameworkContext& context);

    // The channel's name.
    std::string text() const { return name_.text(); }
    // 1 lights the button whatever the pointer does; any other value but 0 counts as 1.
    void setSelected(int selected);
    int selected() const { return selected_; }
    // Unregisters the button and its icon, name and overlay (the icon stops playing).
    void destroy();

    // The button rules for the overlay's messages, and the click event.
    int handleMessage(platform::WindowId hwnd, framework::ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) override;
    // The panel's tint; the icon and the name draw themselves above it.
    void paint() override;

protected:
    // How one kind of channel button is laid out and lit; `look` outlives the button (a constant).
    struct Look {
        const char* kind;
        int width, height;
        drawing::RectI iconBox;
        int iconMode;  // a PictureBox draw mode
        drawing::RectI nameBox;
        std::uint32_t nameAlignment;  // Label alignment bits
        std::uint32_t litFill;        // hovered or selected
        std::uint32_t clickEvent;
    };
    // Registers the button by `look` at (x, y) as a child of `parent`, with its icon (may be null)
    // and its name.
    framework::ControlId createButton(const Look& look, framework::ControlId parent, int x, int y,
                                      const drawing::Image* image, const std::string& name);
    PictureBox& icon() { return icon_; }

private:
    const Look* look_ = nullptr;
    PictureBox icon_;
    Label name_;
    Label overlay_;
    int selected_ = 0;
};

}  // namespace controls
