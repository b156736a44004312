#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "drawing/Bitmap.h"
#include "framework/TipService.h"
#include "platform/EventLoop.h"
#include "platform/WindowSystem.h"

namespace controls {

// The one tooltip of the skinned interface. The drawn controls are no system windows, so a tip
// belongs to a rectangle of a host window instead: attachTip replaces whatever tip there was by a
// fresh popup for that rectangle. The popup shows the text once the mouse has rested inside the
// rectangle for a moment, goes away when the mouse leaves the rectangle or presses a button, and
// after a while on its own, as tooltips do.
//
// The tip follows the pointer by polling it on a loop timer, and only while it has something to
// do: waiting to show, or showing until it pops. Once it popped, or a press hid it, it sleeps
// with the pointer resting inside and shows no more until the pointer has left; once the pointer
// left, it sleeps until the next attachTip (the routing attaches again whenever the pointer
// enters a control with a tip) or a relayed move inside the rectangle. Asleep, it learns of the
// pointer only from the moves and the leave the routing relays, and costs the loop nothing.
class TipWindow : public framework::TipService {
public:
    struct Timing {
        std::chrono::milliseconds initialDelay{500};  // rest before the tip shows
        std::chrono::milliseconds autoPop{5000};      // how long it stays
        std::chrono::milliseconds poll{50};
    };

    // Tip colours: a light face, a grey line round it, dark text.
    static constexpr std::uint32_t kFaceColor = 0xFFFFFFFF;
    static constexpr std::uint32_t kBorderColor = 0xFF767676;
    static constexpr std::uint32_t kTextColor = 0xFF575757;
    static constexpr int kPadding = 4;
    // How far below the pointer's hot spot the tip appears (clear of the arrow).
    static constexpr int kCursorOffset = 20;

    // `windows` in logical pixels (the framework context's); the tip is drawn at `scale`.
    explicit TipWindow(platform::WindowSystem& windows, double scale = 1);
    TipWindow(platform::WindowSystem& windows, Timing timing, double scale = 1);
    ~TipWindow() override;
    TipWindow(const TipWindow&) = delete;
    TipWindow& operator=(const TipWindow&) = delete;

    void attachTip(platform::WindowId owner, const std::string& text, platform::Rect area,
                   int maxWidth) override;
    // Wraps the text at this width from the next time the tip shows; 0 or less: no wrapping.
    void setMaxTipWidth(int width);
    void closeTip() override;
    void relayEvent(platform::WindowId owner, std::uint32_t msg, int x, int y) override;

    // The popup of the attached tip (0 when none), and whether it is up.
    platform::WindowId popup() const { return popup_; }
    bool isShowing() const { return showing_; }
    platform::WindowId owner() const { return owner_; }
    platform::Rect area() const { return area_; }
    const std::string& text() const { return text_; }

private:
    void arm();
    void disarm();
    // Hides the tip for as long as the pointer stays inside the rectangle.
    void spend();
    // The pointer left the rectangle: hides the tip, which may show again once it is back.
    void leave();
    void poll();
    void show(platform::Point cursor);
    void hide();
    // The tip's picture at its size; empty when the text draws nothing.
    drawing::Bitmap drawTip() const;

    platform::WindowSystem& windows_;
    Timing timing_;
    double scale_ = 1;
    platform::WindowId owner_ = 0;
    platform::WindowId popup_ = 0;
    std::string text_;
    platform::Rect area_;
    int maxWidth_ = 0;
    platform::EventLoop::TimerId pollTimer_ = 0;
    bool showing_ = false;
    // Once the tip popped down on its own, or a press hid it, it waits for the pointer to leave.
    bool spent_ = false;
    platform::Point lastCursor_;
    platform::EventLoop::TimePoint restingSince_;
    platform::EventLoop::TimePoint shownAt_;
};

}  // namespace controls
