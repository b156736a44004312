/*
 * Binds a skinned control tree to one system window: attach installs the message handler and
 * starts the window timer, and detach undoes both. needsWork and onWindowTimer decide and carry
 * out each round of work: holding back behind a show or hide effect, finishing one, or rendering.
 * beforeCompose points the composed bitmap at the window's frame buffer when it can, and
 * onComposed presents the result. A present sends only the changed extent unless
 * fullPresentNeeded_ asks for everything. Bounds, visibility and maximise state pass between the
 * control record and the system window, and size changes reach callbacks as WM_SIZE and
 * FXM_RESIZED.
 */
#include "framework/SkinWindow.h"

#include <algorithm>

#include "drawing/Painting.h"
#include "drawing/StateSaver.h"
#include "drawing/WindowFrame.h"
#include "framework/ControlRecord.h"
#include "framework/FrameworkContext.h"
#include "framework/GradientFill.h"
#include "framework/ImageDrawing.h"
#include "platform/Messages.h"

namespace framework {

using namespace platform::msg;

namespace {

std::intptr_t packSize(int width, int height) {
    return makePointParam(width, height);
}

}  // namespace

SkinWindow::SkinWindow() = default;

SkinWindow::SkinWindow(FrameworkContext& context) : Control(context) {}

SkinWindow::~SkinWindow() {
    detach();
}

// ---- Attaching --------------------------------------------------------------------------------

bool SkinWindow::windowAlive() const {
    FrameworkContext* ctx = context();
    // A stored handle counts only while the window system still knows it.
    return hwnd_ != 0 && ctx && ctx->windows().exists(hwnd_);
}

bool SkinWindow::composited() const {
    FrameworkContext* ctx = context();
    return ctx && ctx->windows().alphaComposited();
}

ControlId SkinWindow::attach(platform::WindowId window) {
    return attach(window, AttachOptions{});
}

ControlId SkinWindow::attach(platform::WindowId window, const AttachOptions& options) {
    FrameworkContext* ctx = context();
    if (!ctx) return 0;
    platform::WindowSystem& windows = ctx->windows();
    // Attaching the window that is already attached answers -1 and changes nothing.
    if (window != 0 && window == hwnd_) return -1;

    std::optional<platform::Rect> defaults;
    // When switching windows, the old one is released first. The record's bounds become the
    // defaults for the new window, so the control keeps its place and size unless the options
    // override them.
    if (hwnd_) {
        if (windows.exists(hwnd_)) windows.setMessageHandler(hwnd_, nullptr);
        router_.abandonSizing();
        hwnd_ = 0;
        setWindowHandle(0);
        if (record()) {
            defaults = recordBounds();
            storeBounds(defaults->x, defaults->y, defaults->width, defaults->height);
        }
        // If the new window does not exist, the control stays registered with no window, and its
        // id is returned.
        if (!windows.exists(window)) return id();
    } else if (!windows.exists(window)) {
        return id();
    }

    ctx->updateWorkArea();

    // On a first attach, the defaults come from the system window's own rectangle.
    if (!defaults) defaults = windows.windowRect(window);
    const int x = options.x.value_or(defaults->x);
    const int y = options.y.value_or(defaults->y);
    // Negative sizes become 0 in the record, while the system window always gets at least 1 by 1.
    const int width = std::max(options.width.value_or(defaults->width), 0);
    const int height = std::max(options.height.value_or(defaults->height), 0);
    windows.setMessageHandler(window, windowProcEntryPointer());
    windows.setBounds(window, {x, y, std::max(width, 1), std::max(height, 1)});
    hwnd_ = window;
    cursor_.takeOver(windows, window);
    maximized_ = false;
    minimisedSeen_ = false;
    fullPresentNeeded_ = true;
    // The scheduler raises a 1 ms request to its 16 ms frame pace.
    startWindowTimer(1);

    // A control that already exists only gets its new handle and bounds; the setup below runs only
    // on the first attach.
    if (id()) {
        setWindowHandle(window);
        setBounds(x, y, width, height);
        invalidateRect({});
        return id();
    }
    if (!registerControl(x, y, width, height, kWindowKind)) return 0;
    shadowSize_ = 6;
    maximizeMargins_ = {-6, -6, 6, 6};
    setPadding(6, 6, 6, 6);
    setEventCallback(options.callback);
    setAlpha(std::clamp(options.alpha.value_or(255), 0, 255));
    setWindowHandle(window);
    setBubbleEvents(true);
    setShown(true);
    const int osCode = ctx->osVersionCode();
    // Blur is wanted only for version codes 8 and 9.
    blurWanted_ = osCode == 8 || osCode == 9;
    backgroundImage_ = options.backgroundImage;
    blurApplied_ = false;
    frame_ = true;
    shadow_ = true;
    borderLine_ = true;
    gradientMode_ = -1;
    minimumClientSize_ = {10, 10};
    opacity_ = std::clamp(options.opacity.value_or(255), 0, 255);
    backgroundColor_ = options.backgroundColor.value_or(0xFF000000);

    // The caption buttons are inset by frameInset, so they are made after the frame and shadow
    // flags are set.
    captions_.make(options.captionFlags, frameInset());
    invalidateRect({});
    return id();
}

void SkinWindow::detach() {
    // Without a record nothing was attached, so only the handle is cleared.
    if (!record()) {
        hwnd_ = 0;
        return;
    }
    // Effects are reset and the timer stopped first, so no tick or effect runs while the window is
    // being taken apart.
    if (showEffect_) showEffect_->reset();
    if (hideEffect_) hideEffect_->reset();
    stopWindowTimer();
    router_.abandonSizing();
    FrameworkContext* ctx = context();
    if (ctx && hwnd_ && ctx->windows().exists(hwnd_)) {
        ctx->windows().setMessageHandler(hwnd_, nullptr);
        // The window gets back its earlier cursor only while it still exists.
        cursor_.giveBack(ctx->windows(), hwnd_);
    }
    releaseWindowProcEntry();
    releaseWindowTimerEntry();
    captions_.release();
    unregisterControl();
    hwnd_ = 0;
    maximized_ = false;
}

void SkinWindow::setWindowEffects(std::unique_ptr<WindowEffect> show,
                                  std::unique_ptr<WindowEffect> hide) {
    if (showEffect_) showEffect_->reset();
    if (hideEffect_) hideEffect_->reset();
    showEffect_ = std::move(show);
    hideEffect_ = std::move(hide);
}

void SkinWindow::playWindowAnimation(int effect, bool hide, std::function<void()> finished) {
    if (!windowAlive() || !record()) return;
    // Renders first, so the composed picture the show effect starts from is current.
    render(kSelf, false);
    fullPresentNeeded_ = true;
    const ControlRecord* rec = record();
    if (!rec) return;
    if (hide) {
        if (!hideEffect_) return;
        hideEffect_->reset();
        // A hide effect gets no picture; once it finishes, onWindowTimer closes and destroys the
        // window.
        hideEffect_->prepare(effect, nullptr, recordBounds(), false, std::move(finished), hwnd_);
        return;
    }
    if (!showEffect_) return;
    showEffect_->reset();
    // Without a compositor the frames' transparent parts would show black: the effect keeps its
    // timing but shows nothing, and the window shows its picture in place from the start.
    const bool showFrames = composited();
    showEffect_->prepare(effect, &rec->composed, recordBounds(), true, std::move(finished),
                         showFrames ? hwnd_ : 0);
    // The composed picture stops being the window's frame buffer while the effect presents to that
    // window; the next compose builds a separate one.
    if (showFrames) releaseFramePicture();
    if (!showFrames && showEffect_->isRunning()) {
        // Without frames, the picture is presented in full at once, and again once the effect is
        // over.
        present();
        fullPresentNeeded_ = true;
    }
}

// ---- Window timer -------------------------------------------------------------------------------

void SkinWindow::startWindowTimer(int intervalMs) {
    FrameworkContext* ctx = context();
    scheduler_.start(ctx ? &ctx->loop() : nullptr, intervalMs);
}

void SkinWindow::stopWindowTimer() {
    scheduler_.stop();
}

void SkinWindow::restartWindowTimer(int intervalMs) {
    stopWindowTimer();
    startWindowTimer(intervalMs);
}

// The checks run in order. A control made a child always has work, since onWindowTimer drops its
// window. A finished effect has cleanup, a running one has none, and a hidden or minimised window
// renders nothing.
bool SkinWindow::needsWork() const {
    if (!windowAlive()) return false;
    const ControlRecord* rec = record();
    if (!rec) return false;
    if (rec->parentId != 0) return true;
    if ((showEffect_ && showEffect_->isFinished()) || (hideEffect_ && hideEffect_->isFinished())) {
        return true;
    }
    if (effectRunning()) return false;
    const platform::WindowSystem& windows = context()->windows();
    if (!windows.isVisible(hwnd_) || windows.isMinimised(hwnd_)) return false;
    // The next frame waits until the display has read the last one, rather than waiting inside
    // the present; the display's answer wakes the loop, and the frame then shows whatever
    // changed meanwhile.
    return rec->subtreeDirty && !windows.presentInFlight(hwnd_);
}

bool SkinWindow::effectRunning() const {
    return (showEffect_ && showEffect_->isRunning()) || (hideEffect_ && hideEffect_->isRunning());
}

bool SkinWindow::effectInTheWay() const {
    // A finished hide effect still blocks rendering, because the window is about to be closed.
    return effectRunning() || (hideEffect_ && hideEffect_->isFinished());
}

void SkinWindow::renderIfIdle() {
    if (effectInTheWay()) return;
    render(kSelf, true);
}

void SkinWindow::onWindowTimer() {
    if (effectRunning()) {
        // Blur is dropped while an effect runs and asked for again when the show effect finishes.
        if (blurWanted_) requestBlur(false);
        return;
    }
    if (showEffect_ && showEffect_->isFinished()) {
        if (blurWanted_) requestBlur(true);
        showEffect_->reset();
        // After a show effect, the whole picture is composed and presented anew.
        fullPresentNeeded_ = true;
        markNeedsCompose();
    }
    if (hideEffect_ && hideEffect_->isFinished()) {
        FrameworkContext* ctx = context();
        const platform::WindowId window = hwnd_;
        if (!ctx || !window || !ctx->windows().exists(window)) return;
        // The close goes through the system's default handling; the window is destroyed here only
        // if that left it alive.
        ctx->windows().defaultHandling(window, WM_CLOSE, 0, 0);
        if (ctx->windows().exists(window)) ctx->windows().destroyWindow(window);
        return;
    }
    const ControlRecord* rec = record();
    if (!rec) return;
    if (rec->parentId != 0 && hwnd_) {
        // Made a child of another control: it is no window of its own any more.
        if (windowAlive()) context()->windows().setMessageHandler(hwnd_, nullptr);
        hwnd_ = 0;
        return;
    }
    if (!windowAlive()) return;
    const platform::WindowSystem& windows = context()->windows();
    if (windows.isVisible(hwnd_) && !windows.isMinimised(hwnd_)) renderIfIdle();
}

void SkinWindow::onComposed() {
    // While an effect is in the way, or the window cannot be seen, the present is put off and the
    // next one sends everything.
    if (effectInTheWay()) {
        fullPresentNeeded_ = true;
        return;
    }
    if (windowAlive() && context()->windows().isVisible(hwnd_) &&
        !context()->windows().isMinimised(hwnd_)) {
        present();
    } else {
        fullPresentNeeded_ = true;
    }
    // The blur request is repeated after each compose until one is granted.
    if (blurWanted_ && !blurApplied_) blurApplied_ = requestBlur(true) != 0;
}

void SkinWindow::beforeCompose() {
    ControlRecord* rec = record();
    if (!rec) return;
    const int width = rec->width + 1;
    const int height = rec->height + 1;
    platform::WindowSystem::MutablePixelView buffer;
    // The frame buffer is used only when the window is alive, no effect is in the way, no
    // compositor has to blend the window at a lower opacity, and the record allows buffers.
    // Otherwise composing goes to a bitmap of the record's own.
    if (windowAlive() && !effectInTheWay() && (opacity_ == 255 || !composited()) &&
        rec->buffersAllowed()) {
        buffer = context()->windows().frameBuffer(hwnd_, width, height);
    }
    if (buffer.pixels) {
        // The buffer is in device pixels: the window's logical size at the scale.
        if (buffer.kept && composedInFrameBuffer_ && rec->composed.width() == buffer.width &&
            rec->composed.height() == buffer.height &&
            rec->composed.data() == reinterpret_cast<const std::uint8_t*>(buffer.pixels)) {
            // The same kept buffer at the same address and size: the composed picture is still
            // valid and nothing is reset.
            return;
        }
        rec->composed = drawing::Bitmap::wrap(buffer.pixels, buffer.width, buffer.height,
                                              buffer.stride, buffer.keeper, rec->scale);
        composedInFrameBuffer_ = !rec->composed.isEmpty();
    } else if (composedInFrameBuffer_) {
        // Leaving the frame buffer: the record goes back to an empty bitmap for the compose to
        // fill.
        rec->composed = {};
        composedInFrameBuffer_ = false;
    } else {
        // Neither taking up nor leaving a frame buffer: the picture already held stays valid.
        return;
    }
    // Whatever the picture held before is unknown: all of it is composed and sent again.
    rec->coverage.reset();
    rec->childrenChanged = true;
    fullPresentNeeded_ = true;
}

void SkinWindow::releaseFramePicture() {
    ControlRecord* rec = record();
    if (!rec || !composedInFrameBuffer_) return;
    rec->composed = {};
    composedInFrameBuffer_ = false;
    rec->coverage.reset();
    rec->childrenChanged = true;
    markNeedsCompose();
}

void SkinWindow::present() {
    if (!windowAlive()) return;
    const ControlRecord* rec = record();
    if (!rec || rec->composed.isEmpty()) return;
    const platform::Rect bounds = recordBounds();
    if (bounds.empty()) return;
    const platform::PixelView frame{reinterpret_cast<const std::uint32_t*>(rec->composed.data()),
                                    rec->composed.width(), rec->composed.height(),
                                    rec->composed.stride()};
    platform::Rect changed;
    const platform::Rect* changedPart = nullptr;
    // Only when no full present is due and a changed area is known does it send that area's
    // extents, a single rectangle around all of it. The flag clears only when the window system
    // accepts the present, so after a failed one the next present sends everything.
    if (!fullPresentNeeded_ && rec->areaRegion) {
        const drawing::RectI area = rec->areaRegion->extents();
        changed = {area.x, area.y, area.width, area.height};
        changedPart = &changed;
    }
    // Without a compositor a lower opacity would only darken the window.
    const auto opacity = static_cast<std::uint8_t>(composited() ? opacity_ : 255);
    if (context()->windows().present(hwnd_, frame, bounds, opacity, changedPart)) {
        fullPresentNeeded_ = false;
    }
}

// ---- Look ---------------------------------------------------------------------------------------

void SkinWindow::setOpacity(int opacity) {
    opacity = std::clamp(opacity, 0, 255);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    fullPresentNeeded_ = true;
    markNeedsCompose();
    // Runs the timer step at once, so the new opacity can reach the screen without waiting for a
    // tick.
    onWindowTimer();
}

void SkinWindow::setBackgroundImage(const drawing::Image* image) {
    backgroundImage_ = image;
    invalidateRect();
}

void SkinWindow::setBackgroundMode(int mode) {
    // Only modes 0 to 2 are taken; any other value, or the current one, is ignored.
    if (mode < 0 || mode > 2 || mode == backgroundMode_) return;
    backgroundMode_ = mode;
    invalidateRect();
}

void SkinWindow::setBackgroundColor(std::uint32_t argb, std::optional<int> gradientMode) {
    if (argb != backgroundColor_) {
        backgroundColor_ = argb;
        // A background image covers the colour, so only a window without one repaints.
        if (!backgroundImage_) invalidateRect();
    }
    if (gradientMode) setGradientMode(*gradientMode);
}

void SkinWindow::setGradientMode(int mode) {
    // -1 gives the flat fill in paint; 0 to 7 are passed to gradientFill.
    if (mode < -1 || mode > 7 || mode == gradientMode_) return;
    gradientMode_ = mode;
    if (!backgroundImage_) invalidateRect();
}

void SkinWindow::setBorderLine(bool on) {
    if (on == borderLine_) return;
    borderLine_ = on;
    // The border line belongs to the frame, so without a frame nothing changes on screen.
    if (frame_) invalidateRect();
}

void SkinWindow::setFrame(bool on) {
    if (on == frame_) return;
    frame_ = on;
    applyFrameMetrics();
}

void SkinWindow::setShadow(bool on) {
    if (on == shadow_) return;
    shadow_ = on;
    // Without a frame the shadow takes no space, so only the flag changes.
    if (!frame_) return;
    applyFrameMetrics();
}

// Example: a frame with a shadow of size 6 gives an inset of 6, a frame without a shadow gives 1,
// and no frame gives 0.
int SkinWindow::frameInset() const {
    if (!frame_) return 0;
    return shadow_ ? shadowSize_ : 1;
}

void SkinWindow::applyFrameMetrics() {
    const int s = frameInset();
    setPadding(s, s, s, s);
    invalidateRect();
    // Maximised bounds reach past the work area by the inset on every side, so the frame ring lies
    // outside it.
    maximizeMargins_ = {static_cast<float>(-s), static_cast<float>(-s), static_cast<float>(s),
                        static_cast<float>(s)};
    layoutCaptionButtons();
}

void SkinWindow::setShadowSize(int size) {
    if (size < 0 || size == shadowSize_) return;
    // The size is only stored here; padding and margins follow it at the next applyFrameMetrics.
    shadowSize_ = size;
}

void SkinWindow::paint() {
    cairo_t* cr = contentGraphics();
    const ControlRecord* rec = record();
    if (!cr || !rec) return;
    const int w = rec->width;
    const int h = rec->height;
    const Padding pad = rec->padding;
    // Example: a window 300 wide with padding 6 gets a client area at x 6 with width 288.
    const drawing::RectF client{static_cast<float>(pad.left), static_cast<float>(pad.top),
                                static_cast<float>(w - 2 * pad.right),
                                static_cast<float>(h - 2 * pad.bottom)};
    drawing::StateSaver saved(cr);
    if (frame_) {
        const drawing::WindowFrame ring{w,           h,           pad.left,
                                        pad.top,     pad.right,   pad.bottom,
                                        !composited(), shadow_,   borderLine_,
                                        backgroundColor_};
        ring.paint(cr);
    }
    // Antialiasing goes off only after the frame is painted, so it applies to the background
    // alone.
    drawing::setAntialias(cr, false);
    if (!backgroundImage_) {
        if (gradientMode_ == -1) {
            drawing::fillRect(cr, client, backgroundColor_);
        } else {
            gradientFill(cr, backgroundColor_, client.x, client.y, client.width, client.height,
                         gradientMode_);
        }
    } else if (!backgroundImage_->isNull()) {
        drawImage(cr, *backgroundImage_, client, backgroundMode_);
        // The content keeps the picture as painted; decoded, it would be a third copy beside the
        // content and the bytes it is decoded from again for the next paint, which is rare.
        backgroundImage_->releasePixels();
    }
}

// ---- The system window --------------------------------------------------------------------------

platform::Rect SkinWindow::recordBounds() const {
    const ControlRecord* rec = record();
    return rec ? platform::Rect{rec->x, rec->y, rec->width, rec->height} : platform::Rect{};
}

platform::Rect SkinWindow::systemRect() const {
    return windowAlive() ? context()->windows().windowRect(hwnd_) : platform::Rect{};
}

void SkinWindow::setBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                           std::optional<int> height, ControlId id) {
    const ControlId target = resolve(id);
    ControlRecord* rec = record(target);
    if (!rec) return;
    // Child controls, and this control while it has no window, use the plain control bounds; a
    // size change of this control still reports WM_SIZE and FXM_RESIZED.
    if (target != this->id() || !hwnd_) {
        const int oldWidth = rec->width;
        const int oldHeight = rec->height;
        Control::setBounds(x, y, width, height, target);
        rec = record(target);
        if (target == this->id() && rec && (rec->width != oldWidth || rec->height != oldHeight)) {
            notifyResized();
        }
        return;
    }
    const int nx = x.value_or(rec->x);
    const int ny = y.value_or(rec->y);
    // Sizes are clamped to 0..kMaxSide before they reach the record.
    const int nw = std::clamp(width.value_or(rec->width), 0, kMaxSide);
    const int nh = std::clamp(height.value_or(rec->height), 0, kMaxSide);
    // A resize re-creates the buffers, asks for a full present, renders at once unless an effect
    // is in the way, and restarts the window timer.
    if (nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh);
        recreateBuffers();
        invalidateRect({});
        notifyResized();
        stopWindowTimer();
        fullPresentNeeded_ = true;
        renderIfIdle();
        startWindowTimer(1);
        if (blurWanted_) refreshBlurBehind(true);
        // Presenting sizes the system window; a hidden window or one behind an effect was not
        // presented to, and must still take its new size.
        if (record() && windowAlive() && !effectInTheWay()) {
            const platform::Rect wanted = recordBounds();
            if (!(context()->windows().windowRect(hwnd_) == wanted) && !wanted.empty()) {
                context()->windows().setBounds(hwnd_, wanted);
            }
        }
    }
    rec = record();
    if (!rec) return;
    // After a resize, the record already holds these bounds, so a move that comes with a resize
    // sends no WM_MOVE or FXM_MOVED here. An empty size is stored but never sent to the system
    // window.
    if (nx != rec->x || ny != rec->y || nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh);
        if (windowAlive() && nw > 0 && nh > 0) {
            context()->windows().setBounds(hwnd_, {nx, ny, nw, nh});
        }
        callUser(hwnd_, WM_MOVE, 0, makePointParam(nx, ny));
        // x travels in wParam, passed through intptr_t so that a negative position keeps its sign.
        callUser(hwnd_, FXM_MOVED, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nx)), ny);
    }
}

void SkinWindow::setVisible(bool visible, ControlId id) {
    Control::setVisible(visible, id);
    // Only this control's own visibility reaches the system window.
    if (resolve(id) != this->id() || !windowAlive()) return;
    if (visible) {
        context()->windows().show(hwnd_);
    } else {
        context()->windows().hide(hwnd_);
    }
}

void SkinWindow::setVisibleFlag(bool visible) {
    ControlRecord* rec = record();
    if (!rec) return;
    // Changes the record only; the system window is left as it is.
    rec->visible = visible;
    rec->markNeedsCompose();
}

void SkinWindow::showWindow(int command) {
    if (!windowAlive()) return;
    platform::WindowSystem& windows = context()->windows();
    switch (command) {
        case kShowHide:
            windows.hide(hwnd_);
            return;
        case kShowNormal:
        case kShowRestore:
            // Both commands bring a minimised window back. Only kShowNormal undoes a maximise, and
            // only when the window was not minimised.
            if (windows.isMinimised(hwnd_)) {
                windows.restore(hwnd_);
            } else if (command == kShowNormal && maximized_) {
                unmaximize();
            }
            // The window is checked again after restoring or unmaximising, before it is shown.
            if (windowAlive()) windows.show(hwnd_);
            return;
        case kShowMinimized:
        case kShowMinimize:
        case kShowMinNoActive:
            windows.minimise(hwnd_);
            return;
        case kShowMaximized:
            maximize();
            if (windowAlive()) windows.show(hwnd_);
            return;
        case kShowNoActivate:
        case kShow:
        case kShowNA:
            windows.show(hwnd_);
            return;
        default:
            return;
    }
}

int SkinWindow::showState() const {
    // -1 when no window is alive; minimised outranks the maximised flag.
    if (!windowAlive()) return -1;
    if (context()->windows().isMinimised(hwnd_)) return kShowMinimized;
    return maximized_ ? kShowMaximized : kShowNormal;
}

platform::Rect SkinWindow::maximizedBounds() const {
    const FrameworkContext* ctx = context();
    if (!ctx) return {};
    const platform::Rect area = ctx->workArea();
    const Margins& m = maximizeMargins_;
    // Example: a work area of 0,0,1920,1040 with margins -6,-6,6,6 gives -6,-6,1932,1052.
    return {static_cast<int>(area.x + m.left), static_cast<int>(area.y + m.top),
            static_cast<int>(area.width + m.right - m.left),
            static_cast<int>(area.height + m.bottom - m.top)};
}

void SkinWindow::maximize() {
    if (maximized_ || !record()) return;
    const platform::Rect target = maximizedBounds();
    // If the work area is too small once the margins are applied, the window stays as it is.
    if (target.width < 1 || target.height < 1) return;
    // The record's bounds before maximising; unmaximize sends them back to the system window.
    restoreBounds_ = recordBounds();
    maximized_ = true;
    // The system window's move and size come back as WM_MOVE and WM_SIZE, which update the
    // record and the maximise button like any other resize.
    context()->windows().setBounds(hwnd_, target);
}

void SkinWindow::unmaximize() {
    if (!maximized_) return;
    maximized_ = false;
    // With no saved bounds, or no window, only the flag is cleared.
    if (!restoreBounds_.empty() && windowAlive()) {
        context()->windows().setBounds(hwnd_, restoreBounds_);
    }
}

void SkinWindow::setMaximizeMargins(std::optional<float> left, std::optional<float> top,
                                    std::optional<float> right, std::optional<float> bottom) {
    maximizeMargins_ = {left.value_or(maximizeMargins_.left), top.value_or(maximizeMargins_.top),
                        right.value_or(maximizeMargins_.right),
                        bottom.value_or(maximizeMargins_.bottom)};
}

void SkinWindow::setMinimumClientSize(std::optional<int> width, std::optional<int> height) {
    // A negative minimum becomes 0; a side not given keeps its value.
    minimumClientSize_ = {std::max(width.value_or(minimumClientSize_.width), 0),
                          std::max(height.value_or(minimumClientSize_.height), 0)};
}

void SkinWindow::notifyResized() {
    // The caption buttons are laid out before the callbacks hear of the new size.
    layoutCaptionButtons();
    const ControlRecord* rec = record();
    if (!rec) return;
    const int w = rec->width;
    const int h = rec->height;
    callUser(hwnd_, WM_SIZE, 0, packSize(w, h));
    callUser(hwnd_, FXM_RESIZED, static_cast<std::uintptr_t>(w), h);
}

// ---- Cursor and blur ----------------------------------------------------------------------------

void SkinWindow::setCursor(std::optional<int> standard, std::optional<platform::CursorId> handle,
                           std::span<const std::uint8_t> bytes, const std::string& file) {
    cursor_.set(standard, handle, bytes, file);
}

int SkinWindow::requestBlur(bool) const {
    // Glass is asked for only on the systems that had it (codes above 7) and with desktop
    // composition; this platform has no such request, so it is never granted. Nothing tests the
    // answer: it cannot be anything but 0 here.
    return 0;
}

void SkinWindow::setBlurBehind(bool on, bool applyNow) {
    blurWanted_ = on;
    // Records the wish; the request itself is made here only with applyNow, and otherwise later
    // from onComposed or onWindowTimer.
    if (applyNow) blurApplied_ = requestBlur(on) != 0;
}

int SkinWindow::refreshBlurBehind(bool on) {
    return requestBlur(on);
}

// ---- Caption buttons ----------------------------------------------------------------------------

void SkinWindow::setCaptionButtonOffset(std::optional<int> dx, std::optional<int> dy) {
    captions_.setOffset(dx, dy);
    layoutCaptionButtons();
}

}  // namespace framework
