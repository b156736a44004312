#include "framework/SkinWindow.h"

#include "framework/ControlRecord.h"
#include "framework/FrameworkContext.h"
#include "platform/Messages.h"

namespace framework {

using namespace platform::msg;

namespace {

// Hit-test codes of WM_SETCURSOR: the client area, and the range of the sizing borders.
constexpr std::intptr_t kHitClient = 1;
constexpr std::intptr_t kSizingBorderFirst = 10;  // HTLEFT
constexpr std::intptr_t kSizingBorderLast = 17;   // HTBOTTOMRIGHT
// The size commands of the sizing borders.
constexpr std::uintptr_t kSizeCommandFirst = SC_SIZE + static_cast<int>(SizingEdge::Left);
constexpr std::uintptr_t kSizeCommandLast = SC_SIZE + static_cast<int>(SizingEdge::BottomRight);

}  // namespace

// ---- Caption clicks ----------------------------------------------------------------------------

void SkinWindow::handleCaptionClick(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                                    std::uintptr_t, std::intptr_t) {
    if (msg != FXM_CLICK || id == 0) return;
    FrameworkContext* ctx = context();
    if (!ctx) return;
    switch (captions_.actionOf(id)) {
        case CaptionButtons::Action::Close:
            if (hwnd && ctx->windows().exists(hwnd)) {
                ctx->windows().sendMessage(hwnd, WM_CLOSE, 0, 0);
            }
            return;
        case CaptionButtons::Action::Minimize:
            showWindow(kShowMinimized);
            return;
        case CaptionButtons::Action::ToggleMaximize:
            showWindow(maximized_ ? kShowNormal : kShowMaximized);
            return;
        case CaptionButtons::Action::NoAction:
            return;
    }
}

// ---- Messages -----------------------------------------------------------------------------------

std::intptr_t SkinWindow::hostWindowProc(platform::WindowId hwnd, std::uint32_t msg,
                                         std::uintptr_t wParam, std::intptr_t lParam) {
    return router_.hostWindowProc(hwnd, msg, wParam, lParam);
}

int SkinWindow::callUser(platform::WindowId hwnd, std::uint32_t msg, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    const ControlRecord* rec = record();
    if (!rec || !rec->userCallback) return 1;
    EventCallback callback = rec->userCallback;  // it may replace itself while it runs
    return callback(hwnd, rec->id, msg, wParam, lParam);
}

int SkinWindow::handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                              std::uintptr_t wParam, std::intptr_t lParam) {
    if (!hwnd_) {
        if (msg == FXM_RESIZED) notifyResized();
        return 1;
    }
    if (id != this->id()) {
        handleCaptionClick(hwnd, id, msg, wParam, lParam);
        return 1;
    }
    FrameworkContext* ctx = context();
    if (!ctx) return 0;
    platform::WindowSystem& windows = ctx->windows();
    if (alwaysTrackSizing_ || sizingFrame_) {
        trackSizing(hwnd, msg);
        if (!record()) return 0;
    }

    switch (msg) {
        case WM_NCLBUTTONDOWN: {
            // The old systems (codes 1 to 7) kept a maximised window in place. This platform has
            // no version (code 0) and lets it be dragged like the newer ones.
            const int osCode = ctx->osVersionCode();
            if (osCode > 0 && osCode < 8 && maximized_) return 0;
            break;
        }
        case WM_MOVE:
            if (!effectRunning()) {
                const platform::Rect r = systemRect();
                if (!r.empty()) {
                    storeBounds(r.x, r.y, {}, {});
                    callUser(hwnd, FXM_MOVED,
                             static_cast<std::uintptr_t>(
                                 static_cast<std::intptr_t>(pointParamX(lParam))),
                             pointParamY(lParam));
                    if (!record()) return 0;
                }
            }
            break;
        case WM_SHOWWINDOW:
            setVisibleFlag(wParam == 1);
            // What was on the screen before the window was hidden is gone.
            if (wParam == 1) fullPresentNeeded_ = true;
            break;
        case WM_SETCURSOR: {
            const std::intptr_t code = lParam & 0xFFFF;
            if (code >= kSizingBorderFirst && code <= kSizingBorderLast &&
                !router_.sizingCursorActive()) {
                lParam = (code << 16) | kHitClient;
            } else if (router_.sizingCursorActive()) {
                return 0;
            }
            break;
        }
        case WM_SYSCOMMAND:
            if (wParam >= kSizeCommandFirst && wParam <= kSizeCommandLast) {
                trackSizing(hwnd, msg);
                if (!router_.sizingCursorActive() && windows.exists(hwnd)) {
                    windows.sendMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
                }
                return 1;
            }
            break;
        case WM_LBUTTONDOWN:
            if (dragByBody_ && windows.exists(hwnd)) {
                windows.sendMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
                if (!record()) return 0;
            }
            break;
        case WM_WORKAREA_CHANGED:
            ctx->updateWorkArea();
            // A maximised window follows the work area, as it would on a desktop whose panel
            // moved.
            if (maximized_) {
                const platform::Rect target = maximizedBounds();
                if (target.width >= 1 && target.height >= 1 && windowAlive()) {
                    windows.setBounds(hwnd_, target);
                }
            }
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                minimisedSeen_ = true;
            } else if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && !effectRunning()) {
                const platform::Rect r = systemRect();
                const ControlRecord* rec = record();
                if (rec && !r.empty() && (r.width != rec->width || r.height != rec->height)) {
                    captions_.showMaximized(maximized_);
                    setBounds({}, {}, r.width, r.height);
                    if (!record()) return 0;
                }
                if (minimisedSeen_) {
                    // A window that comes back from the task bar shows its picture again.
                    minimisedSeen_ = false;
                    fullPresentNeeded_ = true;
                    markNeedsCompose();
                }
            }
            break;
        case WM_COMPOSITING_CHANGED:
            // The frame ring is painted differently with and without a compositor.
            invalidateRect();
            fullPresentNeeded_ = true;
            break;
        case FXM_REPAINT:
            if (lParam == 0) {
                if (wParam == 0) {
                    renderIfIdle();
                } else if (wParam == 1) {
                    render(kSelf, false);
                    fullPresentNeeded_ = true;
                }
            }
            return 1;
        case FXM_FLUSH:
            if (windows.exists(hwnd)) windows.postMessage(hwnd, FXM_REPAINT, 0, 0);
            return 1;
        case FXM_SETFOCUS:
            router_.setPressedControl(0, static_cast<ControlId>(wParam));
            return 1;
        case FXM_KILLFOCUS:
            router_.setPressedControl(0, 0);
            return 1;
        case WM_DESTROY: {
            if (!callUser(hwnd, msg, wParam, lParam)) return 0;
            detach();
            return static_cast<int>(windows.defaultHandling(hwnd, msg, wParam, lParam));
        }
        default:
            break;
    }

    if (!hwnd) return 1;
    if (!callUser(hwnd, msg, wParam, lParam)) return 0;
    if (!record()) return 0;
    if (msg == WM_CLOSE && hideEffect_ && hideEffect_->isPrepared() && !hideEffect_->isRunning() &&
        !hideEffect_->isFinished() && windowAlive()) {
        // The window closes when the hide effect has played (the window timer sees it end).
        // A show effect still running would interleave its frames with the hide effect's.
        if (showEffect_ && showEffect_->isRunning()) showEffect_->reset();
        // A show effect drew its frames over the picture: it is made again first.
        if (record()->composed.isEmpty()) render(kSelf, false);
        const ControlRecord* rec = record();
        if (!rec) return 0;
        hideEffect_->setTarget(composited() ? hwnd_ : 0);
        hideEffect_->setArea(recordBounds());
        hideEffect_->drawBitmap(rec->composed);
        hideEffect_->start();
        return 0;
    }
    return static_cast<int>(windows.defaultHandling(hwnd, msg, wParam, lParam));
}

}  // namespace framework
