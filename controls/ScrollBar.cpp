/*
 * Implements a scrollbar control drawn as a thumb and optional arrow triangles. The position is
 * always kept within the minimum and maximum and is changed only through setPosition, directly or
 * via moveBy. Mouse messages in handleMessage drive three actions. trackHotPart picks the part
 * under the pointer and the track zone. Presses on an arrow start a step timer that onMediaTimer
 * repeats. Presses on the thumb start a drag that dragThumb follows while the mouse is captured.
 * thumbLength, freeTrack and thumbRect derive all geometry from the current size, range and arrow
 * setting on each call, so paint and hit-testing always agree.
 */
#include "controls/ScrollBar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "drawing/Painting.h"
#include "drawing/PointF.h"
#include "drawing/Shapes.h"
#include "framework/FrameworkContext.h"
#include "platform/Messages.h"

namespace controls {

using namespace platform::msg;

namespace {

// Saturates before converting, so a huge drag ratio cannot overflow the int cast.
int clampToInt(double v) {
    return static_cast<int>(
        std::clamp<double>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float rounded(float v) {
    return static_cast<float>(std::lround(v));
}

// rgb must already have its top byte clear, as rgb_ does after masking; the alpha is clamped so a
// base alpha below 20 or 30 still yields 0, not a wrapped byte.
std::uint32_t withAlpha(std::uint32_t rgb, int alpha) {
    return static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24 | rgb;
}

}  // namespace

// Returns -1 when maximum is below minimum and 0 when registration fails; otherwise the new id,
// with every field reset so a reused object starts fresh.
framework::ControlId ScrollBar::create(framework::ControlId parent, int x, int y, int width,
                                       int height, std::optional<int> minimum,
                                       std::optional<int> maximum, int position, int smallStep,
                                       int largeStep, std::optional<int> notify, int orientation,
                                       std::optional<std::uint32_t> color,
                                       framework::EventCallback callback) {
    const int lowest = minimum.value_or(0);
    const int highest = maximum.value_or(100);
    if (highest < lowest) return -1;
    const framework::ControlId id = registerControl(x, y, width, height, kKind);
    if (!id) return 0;
    minimum_ = lowest;
    maximum_ = highest;
    position_ = std::clamp(position, lowest, highest);
    smallStep_ = smallStep ? smallStep : 1;
    largeStep_ = largeStep ? largeStep : 10;
    // Any nonzero notify value is stored as 1.
    notify_ = notify.value_or(1) ? 1 : 0;
    orientation_ = orientation ? kHorizontal : kVertical;
    const framework::DefaultStyle& style = context()->defaultStyle();
    rgb_ = color.value_or(style.scrollbarColor) & 0xFFFFFF;
    // The colour's top byte becomes the hot alpha; for example 0x96RRGGBB gives 150, so non-hot
    // parts paint at 130.
    baseAlpha_ = color ? static_cast<int>(*color >> 24) : (style.styleFlag ? 100 : 150);
    minThumbLength_ = kDefaultMinThumbLength;
    showArrows_ = 1;
    hotPart_ = kNoPart;
    clickZone_ = 0;
    dragging_ = false;
    setEventCallback(std::move(callback));
    if (parent) addChild(id, parent);
    // Nothing has been painted yet, so the first repaint is requested regardless of position.
    invalidateRect();
    return id;
}

void ScrollBar::setPosition(int n) {
    n = std::clamp(n, minimum_, maximum_);
    // Unchanged positions neither repaint nor notify, so FXM_SCROLLED fires only on real moves.
    if (n == position_) return;
    position_ = n;
    stopTransition();
    invalidateRect();
    if (notify_) notifyScrolled();
}

void ScrollBar::moveBy(std::int64_t delta) {
    // The sum is done in 64 bits and clamped before narrowing; for example position INT_MAX-5 plus
    // a step of 10 clamps to the maximum instead of wrapping.
    setPosition(static_cast<int>(std::clamp<std::int64_t>(position_ + delta, minimum_, maximum_)));
}

void ScrollBar::setMaximum(int n) {
    if (n == maximum_ || n < minimum_) return;
    maximum_ = n;
    // Repaints before setPosition because the range, and with it the thumb length, changes even
    // when the position stays put and setPosition returns early.
    invalidateRect();
    setPosition(position_);
}

void ScrollBar::setMinimum(int n) {
    if (n == minimum_ || n > maximum_) return;
    minimum_ = n;
    invalidateRect();
    setPosition(position_);
}

void ScrollBar::setMinThumbLength(int n) {
    // The upper bound always subtracts the arrow space, even when arrows are hidden.
    if (n == minThumbLength_ || n < 10 || n >= length() - 2 * breadth() - 2) return;
    minThumbLength_ = n;
    invalidateRect();
}

void ScrollBar::setShowArrows(int show) {
    show = show ? 1 : 0;
    if (show == showArrows_) return;
    showArrows_ = show;
    invalidateRect();
}

void ScrollBar::setOrientation(int orientation) {
    if ((orientation != kVertical && orientation != kHorizontal) || orientation == orientation_) {
        return;
    }
    orientation_ = orientation;
    invalidateRect();
}

int ScrollBar::length() const {
    return std::max(orientation_ == kVertical ? height() : width(), 0);
}

int ScrollBar::breadth() const {
    return std::max(orientation_ == kVertical ? width() : height(), 0);
}

int ScrollBar::arrowSpace() const {
    return showArrows_ ? 2 * breadth() + 2 : 0;
}

int ScrollBar::thumbLength() const {
    // For example length 200, breadth 16 with arrows (space 34) and range 100 gives 66; with range
    // 500 the value is negative and the minimum of 20 applies.
    const std::int64_t fitting = length() - range() - arrowSpace();
    return static_cast<int>(std::max<std::int64_t>(fitting, minThumbLength_));
}

int ScrollBar::freeTrack() const {
    // With the 200/16/range-500 bar: 200 - 20 - 34 = 146 pixels of travel; with range 100 it is
    // 100, one pixel per unit.
    return std::max(length() - thumbLength() - arrowSpace(), 0);
}

drawing::RectF ScrollBar::axisRect(float start, float extent) const {
    if (orientation_ == kVertical) return {0, start, static_cast<float>(width()), extent};
    return {start, 0, extent, static_cast<float>(height())};
}

drawing::RectF ScrollBar::thumbRect() const {
    // A range of 0 has no position to show: the thumb stays at the start.
    const std::int64_t travelled =
        range() ? (std::int64_t{position_} - minimum_) * freeTrack() / range() : 0;
    // Arrows push the thumb past the first arrow and its 1-pixel gap: 73 + 17 = 90 for breadth 16.
    const std::int64_t start = travelled + (showArrows_ ? breadth() + 1 : 0);
    return axisRect(static_cast<float>(start), static_cast<float>(thumbLength()));
}

ScrollBar::AxisPoint ScrollBar::mouseOnAxis() const {
    int x = 0;
    int y = 0;
    cursorPosition(x, y);
    // Vertical bars measure along y and across x, so hit-testing code is written once for both
    // orientations.
    return orientation_ == kVertical ? AxisPoint{y, x} : AxisPoint{x, y};
}

int ScrollBar::trackHotPart() {
    // Reset first so a miss, or a pointer off the bar's breadth, leaves no stale track zone for
    // the next press.
    clickZone_ = 0;
    const AxisPoint mouse = mouseOnAxis();
    if (mouse.across < 0 || mouse.across > breadth()) return dropHotPart();
    const int len = length();
    const int br = breadth();
    const drawing::RectF thumb = thumbRect();
    const float thumbStart = orientation_ == kVertical ? thumb.y : thumb.x;
    const float thumbEnd = thumbStart + thumbLength();

    int part = kNoPart;
    drawing::RectF rect;
    // Arrows are tested before the thumb, so where they overlap a short bar's thumb the arrow
    // wins.
    if (showArrows_ && mouse.along >= 0 && mouse.along <= br) {
        part = kFirstArrow;
        rect = axisRect(0, br);
    } else if (showArrows_ && mouse.along >= len - br && mouse.along <= len) {
        part = kSecondArrow;
        rect = axisRect(len - br, br);
    } else if (mouse.along >= thumbStart && mouse.along <= thumbEnd) {
        part = kThumb;
        rect = thumb;
    }
    if (part != kNoPart) {
        hotRect_ = rect;
        // hotRect_ is refreshed even when the part is unchanged, but 0 tells the caller no fade is
        // needed.
        if (part == hotPart_) return 0;
        hotPart_ = part;
        return 1;
    }
    // Reached only on the track beside the thumb: 1 before it, 2 after, used by a button press for
    // a large step.
    clickZone_ = mouse.along < thumbStart ? 1 : 2;
    return dropHotPart();
}

int ScrollBar::dropHotPart() {
    if (hotPart_ == kNoPart) return 0;
    hotPart_ = kNoPart;
    return 1;
}

void ScrollBar::fadeHotRect() {
    startCrossFade(kFadeIntervalMs, 25, hotRect_);
}

void ScrollBar::dragThumb() {
    const int free = freeTrack();
    // A thumb that fills its track, or a range of 0, has nowhere to go.
    if (!dragging_ || free == 0 || range() == 0) return;
    // Converts pixels moved since the press back to units: 73 pixels over 146 free pixels with
    // range 500 gives 250.
    const double moved =
        static_cast<double>(mouseOnAxis().along - dragStart_.along) * range() / free;
    // Measured from the position at press time rather than accumulated, so rounding errors do not
    // build up over many moves.
    moveBy(static_cast<std::int64_t>(dragStartPosition_) + clampToInt(std::trunc(moved)) -
           position_);
}

void ScrollBar::startRepeat(int direction) {
    // Only one repeat timer exists at a time; the first step happens immediately, before the
    // timer's first tick.
    stopRepeat();
    repeatDirection_ = direction;
    moveBy(direction ? smallStep_ : -std::int64_t{smallStep_});
    repeatTimer_ = startMediaTimer(kRepeatIntervalMs);
}

void ScrollBar::stopRepeat() {
    if (repeatTimer_) stopMediaTimer(repeatTimer_);
    repeatTimer_ = 0;
}

void ScrollBar::onMediaTimer(TimerId timerId, std::intptr_t) {
    // Ignores ticks from any other media timer the control runs.
    if (timerId != repeatTimer_) return;
    moveBy(repeatDirection_ ? smallStep_ : -std::int64_t{smallStep_});
}

void ScrollBar::notifyScrolled() {
    sendEvent(id(), 0, framework::FXM_SCROLLED, static_cast<std::uintptr_t>(position_), 0);
}

void ScrollBar::destroy() {
    // The repeat timer is stopped before unregistering so no tick reaches a destroyed control.
    stopRepeat();
    dragging_ = false;
    hotPart_ = kNoPart;
    unregisterControl();
}

int ScrollBar::handleMessage(platform::WindowId hwnd, framework::ControlId id, std::uint32_t msg,
                             std::uintptr_t, std::intptr_t) {
    // Messages for other controls pass through untouched; every path returns 1, letting the
    // message continue.
    if (id != this->id()) return 1;
    switch (msg) {
        case WM_MOUSEMOVE:
            if (hasCapture()) {
                // With capture, dragThumb does nothing unless a thumb press set dragging_, so
                // captured arrow or track presses never drag.
                dragThumb();
            } else if (trackHotPart()) {
                fadeHotRect();
            }
            break;
        case WM_MOUSELEAVE:
            // While dragging, the hot thumb keeps its colour even after the pointer leaves the
            // bar.
            if (!dragging_ && dropHotPart()) fadeHotRect();
            break;
        case WM_LBUTTONDBLCLK:
            // The second press of a double click steps once more, without a repeat.
            if (hotPart_ == kFirstArrow || hotPart_ == kSecondArrow) {
                captureMouse(hwnd);
                moveBy(hotPart_ == kSecondArrow ? smallStep_ : -std::int64_t{smallStep_});
            }
            break;
        case WM_LBUTTONDOWN:
            if (hotPart_ == kFirstArrow || hotPart_ == kSecondArrow) {
                captureMouse(hwnd);
                startRepeat(hotPart_ == kSecondArrow ? 1 : 0);
            } else if (hotPart_ == kThumb) {
                captureMouse(hwnd);
                dragging_ = true;
                dragStart_ = mouseOnAxis();
                dragStartPosition_ = position_;
            } else {
                // Hit-tests again at the press point to learn which side of the thumb was clicked;
                // a track click moves once by the large step, without repeating.
                trackHotPart();
                if (clickZone_ == 1 || clickZone_ == 2) {
                    captureMouse(hwnd);
                    moveBy(clickZone_ == 2 ? largeStep_ : -std::int64_t{largeStep_});
                }
            }
            break;
        case WM_LBUTTONUP:
            // Ends drags and repeats on every release, then cools the hot part with a fade.
            dragging_ = false;
            stopRepeat();
            if (dropHotPart()) fadeHotRect();
            break;
        default:
            break;
    }
    return 1;
}

std::uint32_t ScrollBar::partColor(int part) const {
    return withAlpha(rgb_, part == hotPart_ ? baseAlpha_ : baseAlpha_ - 20);
}

void ScrollBar::paint() {
    cairo_t* cr = contentGraphics();
    if (!cr) return;
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    const bool vertical = orientation_ == kVertical;
    if (showArrows_) {
        std::array<drawing::PointF, 3> first;
        std::array<drawing::PointF, 3> second;
        if (vertical) {
            // Arrowheads point outward and take about half the breadth: breadth 16 gives apex 8
            // and base 9.
            const float apex = rounded((w - 1) / 2);
            const float base = rounded((w + 1) / 2);
            first = {{{apex, 0}, {0, base}, {w - 1, base}}};
            second = {{{apex, h}, {1, h - w + base}, {w - 1, h - w + base}}};
        } else {
            const float apex = rounded((h - 1) / 2);
            const float base = rounded((h + 1) / 2);
            first = {{{0, apex}, {apex, 0}, {apex, h - 1}}};
            second = {{{w, apex}, {w - h + base, 0}, {w - h + base, h - 1}}};
        }
        drawing::fillPolygon(cr, first, partColor(kFirstArrow));
        drawing::fillPolygon(cr, second, partColor(kSecondArrow));
    }

    const drawing::RectF thumb = thumbRect();
    drawing::fillRect(cr, thumb, partColor(kThumb));
    // The grip: two 2-pixel lines and two fainter 1-pixel lines across the thumb's middle, on
    // whole pixels so that they stay sharp.
    const float centre =
        std::floor(vertical ? thumb.y + thumb.height / 2 : thumb.x + thumb.width / 2);
    const std::uint32_t strong = withAlpha(rgb_, 150);
    const std::uint32_t faint = withAlpha(rgb_, baseAlpha_ - 30);
    const struct {
        float offset;
        float thickness;
        std::uint32_t color;
    } lines[] = {{-3, 2, strong}, {0, 2, strong}, {-1, 1, faint}, {2, 1, faint}};
    for (const auto& line : lines) {
        const float at = centre + line.offset;
        drawing::fillRect(cr,
                          vertical ? drawing::RectF{2, at, w - 4, line.thickness}
                                   : drawing::RectF{at, 2, line.thickness, h - 4},
                          line.color);
    }
}

}  // namespace controls
