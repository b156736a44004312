#pragma once

#include <cstdint>
#include <optional>

#include "drawing/RectF.h"
#include "framework/Control.h"

namespace controls {

// A drawn scrollbar: a thumb, optional arrow triangles at both ends, a click on the track moves by
// the large step, a held arrow steps again every 100 ms, the thumb follows the mouse, and the part
// under the mouse fades to its hot colour. No track is drawn: around the thumb the bar is
// transparent.
//
// The thumb is as long as the track minus the range (at least the minimum thumb length), so that
// the range is the number of pixels the thumb, and the content it scrolls, can move.
//
// Every change of the position goes through setPosition: it is clamped, repaints and, with notify
// on, raises FXM_SCROLLED exactly once (wParam: the new position) to the bar's own event entry,
// from where it reaches the event callback. Lets every message pass.
class ScrollBar : public framework::Control {
public:
    static constexpr const char* kKind = "FXCL_SCROLLBAR";
    static constexpr int kRepeatIntervalMs = 100;
    static constexpr int kFadeIntervalMs = 50;
    static constexpr int kDefaultMinThumbLength = 20;

    enum Orientation { kVertical = 0, kHorizontal = 1 };
    // The parts the mouse can be over.
    enum Part { kNoPart = 0, kFirstArrow = 1, kThumb = 2, kSecondArrow = 3 };

    using Control::Control;

    // Registers the bar and adds it to `parent` when one is given (0: none). Minimum and maximum
    // default to 0 and 100; the position is clamped between them; a step of 0 means 1 (small) or
    // 10 (large); notify defaults to on; any orientation but 0 is horizontal. The colour's red,
    // green and blue paint the bar and its alpha is the alpha of the hot part; without a colour
    // they come from the default style's scrollbar colour, with alpha 150 (100 when the style
    // flag is set). Returns -1, registering nothing, when the maximum is below the minimum.
    framework::ControlId create(framework::ControlId parent, int x, int y, int width, int height,
                                std::optional<int> minimum, std::optional<int> maximum,
                                int position, int smallStep, int largeStep,
                                std::optional<int> notify, int orientation,
                                std::optional<std::uint32_t> color,
                                framework::EventCallback callback);

    int position() const { return position_; }
    // Clamps n between the minimum and the maximum; a real change repaints and, with notify on,
    // raises FXM_SCROLLED. A hover fade still running ends at once.
    void setPosition(int n);
    int maximum() const { return maximum_; }
    int minimum() const { return minimum_; }
    // Ignored when unchanged or when it would pass the other end; a position beyond the new end
    // moves to it through setPosition.
    void setMaximum(int n);
    void setMinimum(int n);
    int minThumbLength() const { return minThumbLength_; }
    // Ignored when unchanged, below 10, or not shorter than the track between the arrows.
    void setMinThumbLength(int n);
    int showArrows() const { return showArrows_; }
    void setShowArrows(int show);
    int orientation() const { return orientation_; }
    // Values other than 0 and 1 are ignored.
    void setOrientation(int orientation);

    // The thumb in control coordinates. With a range of 0 it fills the track from its start.
    drawing::RectF thumbRect() const;
    int hotPart() const { return hotPart_; }
    // Finds the part under the mouse and remembers its rectangle for the fade; over the track it
    // also notes whether the mouse is before or after the thumb. 1 when the hot part changed.
    int trackHotPart();
    // While a drag runs: the position that puts the thumb under the mouse as it was when the drag
    // started.
    void dragThumb();
    // FXM_SCROLLED with the position, to the bar's own event entry.
    void notifyScrolled();
    void destroy();

    int handleMessage(platform::WindowId hwnd, framework::ControlId id, std::uint32_t msg,
                      std::uintptr_t wParam, std::intptr_t lParam) override;
    // The arrow auto-repeat.
    void onMediaTimer(TimerId timerId, std::intptr_t user) override;
    void paint() override;

private:
    // Extents along and across the orientation.
    int length() const;
    int breadth() const;
    // What the arrows take from the track.
    int arrowSpace() const;
    int thumbLength() const;
    // The track the thumb can travel: never negative, even in a bar too short for its thumb.
    int freeTrack() const;
    std::int64_t range() const { return std::int64_t{maximum_} - minimum_; }
    // A point or extent measured along the orientation and across it.
    struct AxisPoint {
        int along = 0;
        int across = 0;
    };
    // The mouse in control coordinates.
    AxisPoint mouseOnAxis() const;
    // The rectangle from `start` along the orientation, `extent` long, across the whole breadth.
    drawing::RectF axisRect(float start, float extent) const;
    // Hot part back to none; 1 when there was one.
    int dropHotPart();
    // The cross-fade of the hot rectangle to its new colour.
    void fadeHotRect();
    // setPosition with the position moved by delta, clamped without overflowing.
    void moveBy(std::int64_t delta);
    // One small step in the direction at once, then one every kRepeatIntervalMs.
    void startRepeat(int direction);
    void stopRepeat();
    // The colour of a part: the hot one at the base alpha, the others 20 below it.
    std::uint32_t partColor(int part) const;

    int maximum_ = 100;
    int minimum_ = 0;
    int position_ = 0;
    int smallStep_ = 1;
    int largeStep_ = 10;
    int notify_ = 1;
    int orientation_ = kVertical;
    std::uint32_t rgb_ = 0;  // the colour without alpha
    int baseAlpha_ = 150;
    int minThumbLength_ = kDefaultMinThumbLength;
    int showArrows_ = 1;
    int hotPart_ = kNoPart;
    // 1 when the mouse is before the thumb on the track, 2 after it, 0 elsewhere.
    int clickZone_ = 0;
    bool dragging_ = false;
    AxisPoint dragStart_;
    int dragStartPosition_ = 0;
    TimerId repeatTimer_ = 0;
    int repeatDirection_ = 0;  // 0 toward the minimum, 1 toward the maximum
    drawing::RectF hotRect_;
};

}  // namespace controls
