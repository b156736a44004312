#pragma once

#include <cstdint>
#include <string>

#include "platform/WindowSystem.h"

namespace framework {

// The process-wide tooltip as the control base sees it. The framework cannot draw the tip itself
// (the tooltip lives with the controls, above this layer), so the program installs one in the
// framework context and controls reach it through `Control::showTip` and `hideTip`.
class TipService {
public:
    virtual ~TipService() = default;

    // Replaces whatever tip was attached: from now on `text` belongs to `area` (client
    // coordinates of `owner`). The tip shows after the mouse rests inside the area and hides when
    // it leaves. A `maxWidth` above 0 wraps the text at that width.
    virtual void attachTip(platform::WindowId owner, const std::string& text, platform::Rect area,
                           int maxWidth) = 0;
    // Hides and forgets the attached tip.
    virtual void closeTip() = 0;
    // The owner window's mouse messages, as the input routing sees them (position in client
    // coordinates), and its WM_MOUSELEAVE when the pointer leaves the window: a move inside the
    // area wakes the tip again after it went quiet, a press hides the bubble, a move out of the
    // area or the leave tells that the pointer is gone. Optional: a tip that follows the pointer
    // on its own may ignore them.
    virtual void relayEvent(platform::WindowId owner, std::uint32_t msg, int x, int y) {
        (void)owner, (void)msg, (void)x, (void)y;
    }
};

}  // namespace framework
