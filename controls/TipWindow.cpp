/*
 * Shows a single tooltip popup for one area of an owner window. attachTip replaces any previous
 * tip and arms a repeating poll timer. The owner relays its mouse events through relayEvent. Each
 * poll shows the tip once the cursor has rested in the area for initialDelay, and hides it after
 * autoPop. A mouse press, or the auto-hide, marks the tip spent, so it stays hidden until the
 * pointer leaves the area; leaving re-enables it. closeTip tears down everything except the
 * maximum width.
 */
#include "controls/TipWindow.h"

#include <algorithm>
#include <cmath>

#include "drawing/FontResource.h"
#include "drawing/Handles.h"
#include "drawing/Painting.h"
#include "drawing/Text.h"

namespace controls {

using namespace platform::msg;

namespace {

// Double clicks count as presses too.
bool isPress(std::uint32_t msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
           msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

// Half-open: the right and bottom edges are outside.
bool contains(const platform::Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace

TipWindow::TipWindow(platform::WindowSystem& windows, double scale)
    : TipWindow(windows, Timing{}, scale) {}

TipWindow::TipWindow(platform::WindowSystem& windows, Timing timing, double scale)
    : windows_(windows), timing_(timing), scale_(scale) {}

TipWindow::~TipWindow() {
    closeTip();
}

void TipWindow::attachTip(platform::WindowId owner, const std::string& text, platform::Rect area,
                          int maxWidth) {
    closeTip();
    // A 1x1 placeholder; show gives the popup its real size and position.
    popup_ = windows_.createWindow(platform::WindowKind::Popup, {0, 0, 1, 1}, {});
    owner_ = owner;
    text_ = text;
    area_ = area;
    // A width of 0 or less keeps the previous maximum, since closeTip leaves maxWidth_ alone.
    if (maxWidth > 0) setMaxTipWidth(maxWidth);
    arm();
}

void TipWindow::setMaxTipWidth(int width) {
    maxWidth_ = std::max(width, 0);
}

void TipWindow::closeTip() {
    disarm();
    if (popup_ && windows_.exists(popup_)) windows_.destroyWindow(popup_);
    popup_ = 0;
    owner_ = 0;
    showing_ = false;
    spent_ = false;
    text_.clear();
    area_ = {};
}

void TipWindow::relayEvent(platform::WindowId owner, std::uint32_t msg, int x, int y) {
    if (!popup_ || owner != owner_) return;
    if (isPress(msg)) {
        spend();
        return;
    }
    // x and y are owner-relative, like area_.
    const bool left = msg == WM_MOUSELEAVE || (msg == WM_MOUSEMOVE && !contains(area_, x, y));
    if (left) {
        leave();
    } else if (msg == WM_MOUSEMOVE && !spent_) {
        // A move inside re-arms only when not spent; arm ignores an already running poll, so
        // repeated moves do not restart the rest timing.
        arm();
    }
}

void TipWindow::arm() {
    // Without a popup there is nothing to show, so no timer starts.
    if (pollTimer_ || !popup_) return;
    lastCursor_ = windows_.cursorPosition();
    restingSince_ = windows_.loop().now();
    pollTimer_ = windows_.loop().addTimer(timing_.poll, [this] { poll(); });
}

void TipWindow::disarm() {
    if (pollTimer_) windows_.loop().killTimer(pollTimer_);
    pollTimer_ = 0;
}

void TipWindow::spend() {
    hide();
    disarm();
    spent_ = true;
}

void TipWindow::leave() {
    hide();
    disarm();
    spent_ = false;
}

void TipWindow::poll() {
    // Closes everything when the owner window has vanished.
    if (!windows_.exists(owner_)) {
        closeTip();
        return;
    }
    const platform::Point cursor = windows_.cursorPosition();
    const platform::Rect owner = windows_.windowRect(owner_);
    // A hidden owner counts as outside, so its tip hides and is not spent.
    const bool inside =
        windows_.isVisible(owner_) && contains(area_, cursor.x - owner.x, cursor.y - owner.y);
    if (!inside) {
        leave();
        return;
    }
    const auto now = windows_.loop().now();
    // Any cursor movement restarts the rest period, even while the tip is showing, though that
    // does not hide it.
    if (cursor != lastCursor_) {
        lastCursor_ = cursor;
        restingSince_ = now;
    }
    if (showing_) {
        // Auto-hide spends the tip, so it will not reappear until the pointer leaves and returns.
        if (now - shownAt_ >= timing_.autoPop) spend();
    } else if (now - restingSince_ >= timing_.initialDelay) {
        show(cursor);
    }
}

drawing::Bitmap TipWindow::drawTip() const {
    drawing::FontResource font;
    font.createDefault();
    // 0 when no maximum width is set.
    const float layoutWidth = maxWidth_ > 0 ? static_cast<float>(maxWidth_) : 0.0f;
    const drawing::RectF box = drawing::measureText(text_, font, nullptr, {0, 0, layoutWidth, 0});
    // Measured size rounded up, plus padding on each side and a 1-pixel border on each side.
    const int width = static_cast<int>(std::ceil(box.width)) + 2 * kPadding + 2;
    const int height = static_cast<int>(std::ceil(box.height)) + 2 * kPadding + 2;
    // Text that measures empty gives an empty bitmap, which makes show do nothing.
    if (box.width <= 0 || box.height <= 0) return {};
    const platform::Rect screen = windows_.screenRect();
    // Never larger than the screen, and at least 1 pixel even if the screen reports a zero size.
    const int w = std::min(width, std::max(screen.width, 1));
    const int h = std::min(height, std::max(screen.height, 1));
    drawing::Bitmap picture(w, h, scale_);
    if (picture.isEmpty()) return picture;
    drawing::CairoContext cr(cairo_create(picture.surface()));
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    drawing::fillRect(cr.get(), {0, 0, fw, fh}, kBorderColor);
    // The border is the outer fill showing around a face inset by 1 pixel.
    drawing::fillRect(cr.get(), {1, 1, fw - 2, fh - 2}, kFaceColor);
    drawing::drawText(
        cr.get(), text_, font, nullptr,
        {kPadding + 1.0f, kPadding + 1.0f, fw - 2 * kPadding - 2, fh - 2 * kPadding - 2},
        kTextColor);
    // Flushed so the pixel data read by show is complete.
    cairo_surface_flush(picture.surface());
    return picture;
}

void TipWindow::show(platform::Point cursor) {
    drawing::Bitmap picture = drawTip();
    if (picture.isEmpty()) return;
    // Below the pointer, kept on the screen: flipped above the pointer at the bottom edge.
    const platform::Rect screen = windows_.screenRect();
    platform::Rect bounds{cursor.x, cursor.y + kCursorOffset,
                          static_cast<int>(std::lround(picture.logicalWidth())),
                          static_cast<int>(std::lround(picture.logicalHeight()))};
    if (bounds.x + bounds.width > screen.x + screen.width) {
        // For example, cursor x 1900 on a 1920-wide screen with a 100-wide tip moves the tip to x
        // 1820.
        bounds.x = screen.x + screen.width - bounds.width;
    }
    if (bounds.y + bounds.height > screen.y + screen.height) {
        bounds.y = cursor.y - bounds.height - 2;
    }
    // Clamping to the top-left edge comes last, so it wins over the right and bottom adjustments
    // on a tip as large as the screen.
    bounds.x = std::max(bounds.x, screen.x);
    bounds.y = std::max(bounds.y, screen.y);
    const platform::PixelView view{reinterpret_cast<const std::uint32_t*>(picture.data()),
                                   picture.width(), picture.height(), picture.stride()};
    // On failure showing_ stays false, so the next poll tries again.
    if (!windows_.present(popup_, view, bounds, 255)) return;
    windows_.show(popup_);
    showing_ = true;
    shownAt_ = windows_.loop().now();
}

void TipWindow::hide() {
    if (!showing_) return;
    showing_ = false;
    // The popup may already have been destroyed by the window system.
    if (windows_.exists(popup_)) windows_.hide(popup_);
}

}  // namespace controls
