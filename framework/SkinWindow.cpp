#include "framework/SkinWindow.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "drawing/Painting.h"
#include "drawing/StateSaver.h"
#include "framework/CaptionImages.h"
#include "framework/ControlRecord.h"
#include "framework/CursorFile.h"
#include "framework/FrameworkContext.h"
#include "framework/GradientFill.h"
#include "framework/ImageDrawing.h"
#include "framework/WindowCursor.h"
#include "platform/Messages.h"

namespace framework {

using namespace platform::msg;

namespace {

// Hit-test codes of WM_SETCURSOR: the client area, and the range of the sizing borders.
constexpr std::intptr_t kHitClient = 1;
constexpr std::intptr_t kSizingBorderFirst = 10;  // HTLEFT
constexpr std::intptr_t kSizingBorderLast = 17;   // HTBOTTOMRIGHT
constexpr std::uintptr_t kSizeCommandFirst = 0xF001;
constexpr std::uintptr_t kSizeCommandLast = 0xF008;

std::intptr_t packSize(int width, int height) {
    return makePointParam(width, height);
}

}  // namespace

SkinWindow::SkinWindow() = default;

SkinWindow::SkinWindow(FrameworkContext& context) : Control(context) {}

SkinWindow::~SkinWindow() {
    detach();
    disarmRenderTimer();
    // The made cursor belongs to this object; the window system that made it outlives the window
    // (see the class comment).
    if (madeCursor_ && cursorMaker_) cursorMaker_->destroyCursor(madeCursor_);
}

// ---- Attaching --------------------------------------------------------------------------------

bool SkinWindow::windowAlive() const {
    FrameworkContext* ctx = context();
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
    if (window != 0 && window == hwnd_) return -1;

    std::optional<platform::Rect> defaults;
    if (hwnd_) {
        if (windows.exists(hwnd_)) windows.setMessageHandler(hwnd_, nullptr);
        router_.abandonSizing();
        hwnd_ = 0;
        setWindowHandle(0);
        if (record()) {
            defaults = recordBounds();
            storeBounds(defaults->x, defaults->y, defaults->width, defaults->height);
        }
        if (!windows.exists(window)) return id();
    } else if (!windows.exists(window)) {
        return id();
    }

    ctx->updateWorkArea();

    if (!defaults) defaults = windows.windowRect(window);
    const int x = options.x.value_or(defaults->x);
    const int y = options.y.value_or(defaults->y);
    const int width = std::max(options.width.value_or(defaults->width), 0);
    const int height = std::max(options.height.value_or(defaults->height), 0);
    windows.setMessageHandler(window, windowProcEntryPointer());
    windows.setBounds(window, {x, y, std::max(width, 1), std::max(height, 1)});
    hwnd_ = window;
    if (currentCursor_) windows.setWindowCursor(window, currentCursor_);
    maximized_ = false;
    minimisedSeen_ = false;
    fullPresentNeeded_ = true;
    startWindowTimer(1);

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

    makeCaptionButtons(options.captionFlags);
    invalidateRect({});
    return id();
}

void SkinWindow::makeCaptionButtons(int flags) {
    FrameworkContext* ctx = context();
    for (auto& button : captionButtons_) {
        if (!button) button = std::make_unique<PicButton>(*ctx);
    }
    const int w = width();
    const int s = padding().left;
    auto load = [this](CaptionImage which) {
        return captionStore_.loadImage(captionImagePng(which));
    };
    auto make = [&](PicButton& button, CaptionImage first, int x, int buttonWidth,
                    const char* tip) {
        const drawing::Image* normal = load(first);
        const drawing::Image* hover = load(static_cast<CaptionImage>(static_cast<int>(first) + 1));
        const drawing::Image* down = load(static_cast<CaptionImage>(static_cast<int>(first) + 2));
        const ControlId buttonId =
            button.create(0, x, captionDy_, buttonWidth, kCaptionButtonHeight, normal, hover, down,
                          tip, eventEntry());
        button.setKeepsFocus(true);
        addChild(buttonId, id());
    };
    int closeWidth = 0;
    int maximizeWidth = 0;
    if (flags & kCaptionClose) {
        make(closeButton(), CaptionImage::CloseNormal, w - kCloseButtonWidth - 2 * s + captionDx_,
             kCloseButtonWidth, "关闭");
        closeWidth = kCloseButtonWidth;
    }
    if (flags & kCaptionMaximize) {
        for (int i = 0; i < 6; ++i) {
            captionImages_[i] =
                load(static_cast<CaptionImage>(static_cast<int>(CaptionImage::MaximizeNormal) + i));
        }
        const ControlId buttonId = maximizeButton().create(
            0, w - closeWidth - 2 * s - kCaptionButtonWidth + captionDx_, captionDy_,
            kCaptionButtonWidth, kCaptionButtonHeight, captionImages_[0], captionImages_[1],
            captionImages_[2], "最大化", eventEntry());
        maximizeButton().setKeepsFocus(true);
        addChild(buttonId, id());
        maximizeWidth = kCaptionButtonWidth;
    }
    if (flags & kCaptionMinimize) {
        make(minimizeButton(), CaptionImage::MinimizeNormal,
             w - closeWidth - maximizeWidth - 2 * s - kCaptionButtonWidth + captionDx_,
             kCaptionButtonWidth, "最小化");
    }
}

void SkinWindow::detach() {
    if (!record()) {
        hwnd_ = 0;
        return;
    }
    if (showEffect_) showEffect_->reset();
    if (hideEffect_) hideEffect_->reset();
    stopWindowTimer();
    router_.abandonSizing();
    FrameworkContext* ctx = context();
    if (ctx && hwnd_ && ctx->windows().exists(hwnd_)) {
        ctx->windows().setMessageHandler(hwnd_, nullptr);
        if (currentCursor_ != originalCursor_) {
            ctx->windows().setWindowCursor(hwnd_, originalCursor_);
        }
    }
    releaseWindowProcEntry();
    releaseWindowTimerEntry();
    for (auto& button : captionButtons_) {
        if (button) button->destroy();
    }
    captionStore_.releaseAll();
    captionImages_ = {};
    unregisterControl();
    hwnd_ = 0;
    maximized_ = false;
    captionDx_ = 0;
    captionDy_ = 0;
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
    render(kSelf, false);
    fullPresentNeeded_ = true;
    const ControlRecord* rec = record();
    if (!rec) return;
    if (hide) {
        if (!hideEffect_) return;
        hideEffect_->reset();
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
    if (!showFrames && showEffect_->isRunning()) {
        present();
        fullPresentNeeded_ = true;
    }
}

// ---- Window timer -------------------------------------------------------------------------------

void SkinWindow::startWindowTimer(int intervalMs) {
    stopWindowTimer();
    if (timerOn_) return;
    timerOn_ = true;
    timerIntervalMs_ = std::max(intervalMs, kFramePaceMs);
    installPrepareHook();
}

void SkinWindow::stopWindowTimer() {
    timerOn_ = false;
    disarmRenderTimer();
}

void SkinWindow::restartWindowTimer(int intervalMs) {
    stopWindowTimer();
    startWindowTimer(intervalMs);
}

void SkinWindow::installPrepareHook() {
    FrameworkContext* ctx = context();
    if (!ctx || hookLoop_ == &ctx->loop()) return;
    hookLoop_ = &ctx->loop();
    // The loop runs its prepare hooks before every wait, after whatever handler may have marked
    // a control dirty: the one place to notice new work without polling for it.
    std::weak_ptr<int> alive = alive_;
    hookLoop_->addPrepareHook([this, alive] {
        if (!alive.expired()) armRenderTimer();
        return false;
    });
}

void SkinWindow::armRenderTimer() {
    if (renderTimer_ || !needsWork()) return;
    FrameworkContext* ctx = context();
    timerLoop_ = &ctx->loop();
    std::weak_ptr<int> alive = alive_;
    renderTimer_ = timerLoop_->addTimer(std::chrono::milliseconds(timerIntervalMs_), [this, alive] {
        if (!alive.expired()) onRenderTick();
    });
}

void SkinWindow::disarmRenderTimer() {
    if (renderTimer_ && timerLoop_) timerLoop_->killTimer(renderTimer_);
    renderTimer_ = 0;
}

void SkinWindow::onRenderTick() {
    windowTimerEntryPointer()();
    if (!needsWork()) disarmRenderTimer();
}

bool SkinWindow::needsWork() const {
    if (!timerOn_ || !windowAlive()) return false;
    const ControlRecord* rec = record();
    if (!rec) return false;
    if (rec->parentId != 0) return true;
    if ((showEffect_ && showEffect_->isFinished()) || (hideEffect_ && hideEffect_->isFinished())) {
        return true;
    }
    if (effectRunning()) return false;
    const platform::WindowSystem& windows = context()->windows();
    if (!windows.isVisible(hwnd_) || windows.isMinimised(hwnd_)) return false;
    return rec->subtreeDirty;
}

bool SkinWindow::effectRunning() const {
    return (showEffect_ && showEffect_->isRunning()) || (hideEffect_ && hideEffect_->isRunning());
}

bool SkinWindow::effectInTheWay() const {
    return effectRunning() || (hideEffect_ && hideEffect_->isFinished());
}

void SkinWindow::renderIfIdle() {
    if (effectInTheWay()) return;
    render(kSelf, true);
}

void SkinWindow::onWindowTimer() {
    if (effectRunning()) {
        if (blurWanted_) requestBlur(false);
        return;
    }
    if (showEffect_ && showEffect_->isFinished()) {
        if (blurWanted_) requestBlur(true);
        showEffect_->reset();
        fullPresentNeeded_ = true;
        markDirty();
    }
    if (hideEffect_ && hideEffect_->isFinished()) {
        FrameworkContext* ctx = context();
        const platform::WindowId window = hwnd_;
        if (!ctx || !window || !ctx->windows().exists(window)) return;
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
    if (blurWanted_ && !blurApplied_) blurApplied_ = requestBlur(true) != 0;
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
    markDirty();
    onWindowTimer();
}

void SkinWindow::setBackgroundImage(const drawing::Image* image) {
    backgroundImage_ = image;
    invalidate();
}

void SkinWindow::setBackgroundMode(int mode) {
    if (mode < 0 || mode > 2 || mode == backgroundMode_) return;
    backgroundMode_ = mode;
    invalidate();
}

void SkinWindow::setBackgroundColor(std::uint32_t argb, std::optional<int> gradientMode) {
    if (argb != backgroundColor_) {
        backgroundColor_ = argb;
        if (!backgroundImage_) invalidate();
    }
    if (gradientMode) setGradientMode(*gradientMode);
}

void SkinWindow::setGradientMode(int mode) {
    if (mode < -1 || mode > 7 || mode == gradientMode_) return;
    gradientMode_ = mode;
    if (!backgroundImage_) invalidate();
}

void SkinWindow::setBorderLine(bool on) {
    if (on == borderLine_) return;
    borderLine_ = on;
    if (frame_) invalidate();
}

void SkinWindow::setFrame(bool on) {
    if (on == frame_) return;
    frame_ = on;
    applyFrameMetrics();
}

void SkinWindow::setShadow(bool on) {
    if (on == shadow_) return;
    shadow_ = on;
    if (!frame_) return;
    applyFrameMetrics();
}

int SkinWindow::frameInset() const {
    if (!frame_) return 0;
    return shadow_ ? shadowSize_ : 1;
}

void SkinWindow::applyFrameMetrics() {
    const int s = frameInset();
    setPadding(s, s, s, s);
    invalidate();
    maximizeMargins_ = {static_cast<float>(-s), static_cast<float>(-s), static_cast<float>(s),
                        static_cast<float>(s)};
    layoutCaptionButtons();
}

void SkinWindow::setShadowSize(int size) {
    if (size < 0 || size == shadowSize_) return;
    shadowSize_ = size;
}

void SkinWindow::paintShadow(cairo_t* cr, int width, int height, const Padding& pad) {
    using drawing::RadiusLimit;
    const float inset = borderLine_ ? 0.0f : 1.0f;
    const float x = inset, y = inset;
    const float w = static_cast<float>(width) - 2 * inset;
    const float h = static_cast<float>(height) - 2 * inset;
    constexpr float kRadius = 1;
    {
        drawing::StateSaver saved(cr);
        drawing::setAntialias(cr, true);
        // Only the ring between the outer rounded rectangle and the one 5 pixels inside it.
        drawing::clipToRoundedRing(cr, {x, y, w, h}, {x + 5, y + 5, w - 10, h - 10}, kRadius,
                                   RadiusLimit::None);
        struct Pen {
            float width;
            std::uint32_t alpha;
        };
        static constexpr Pen kPens[] = {{10, 5}, {8, 7}, {6, 15}, {4, 20}, {2, 35}};
        const float shrink = kRadius >= 4 ? 12.0f : 11.0f;
        for (const Pen& pen : kPens) {
            drawing::strokeRoundedRect(cr, {x + 5, y + 5, w - shrink, h - 10}, kRadius,
                                       RadiusLimit::None, pen.width, pen.alpha << 24);
        }
    }
    const int b = borderLine_ ? 0 : 1;
    drawing::clearRect(
        cr, {static_cast<float>(pad.left - 1 + b), static_cast<float>(pad.top - 1 + b), 1, 1});
    drawing::clearRect(
        cr, {static_cast<float>(width - pad.right - b), static_cast<float>(pad.top - 1 + b), 1, 1});
}

void SkinWindow::paint() {
    cairo_t* cr = graphics();
    const ControlRecord* rec = record();
    if (!cr || !rec) return;
    const int w = rec->width;
    const int h = rec->height;
    const Padding pad = rec->padding;
    const drawing::RectF client{static_cast<float>(pad.left), static_cast<float>(pad.top),
                                static_cast<float>(w - 2 * pad.right),
                                static_cast<float>(h - 2 * pad.bottom)};
    drawing::StateSaver saved(cr);
    if (frame_) {
        if (!composited()) {
            // Nothing would blend the shadow with what is behind the window: the ring is painted
            // opaque instead, in the window's own colour, so it reads as a plain frame.
            drawing::fillFrame(cr, {0, 0, static_cast<float>(w), static_cast<float>(h)}, client,
                               backgroundColor_ | 0xFF000000u);
        } else if (shadow_) {
            paintShadow(cr, w, h, pad);
        }
        if (borderLine_) {
            drawing::StateSaver crisp(cr);
            drawing::setAntialias(cr, false);
            drawing::strokeRect(
                cr,
                {static_cast<float>(pad.left - 1 + 0.5), static_cast<float>(pad.top - 1 + 0.5),
                 static_cast<float>(w - 2 * pad.right + 1),
                 static_cast<float>(h - 2 * pad.bottom + 1)},
                1, 150u << 24);
        }
    }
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
    const int nw = std::clamp(width.value_or(rec->width), 0, kMaxSide);
    const int nh = std::clamp(height.value_or(rec->height), 0, kMaxSide);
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
    if (nx != rec->x || ny != rec->y || nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh);
        if (windowAlive() && nw > 0 && nh > 0) {
            context()->windows().setBounds(hwnd_, {nx, ny, nw, nh});
        }
        callUser(hwnd_, WM_MOVE, 0, makePointParam(nx, ny));
        callUser(hwnd_, FXM_MOVED, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nx)), ny);
    }
}

void SkinWindow::setVisible(bool visible, ControlId id) {
    Control::setVisible(visible, id);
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
    rec->visible = visible;
    rec->markNeedsCompose();
}

void SkinWindow::showWindow(int command) {
    if (!windowAlive()) return;
    platform::WindowSystem& windows = context()->windows();
    switch (command) {
        case 0:
            windows.hide(hwnd_);
            return;
        case 1:
        case 9:
            if (windows.isMinimised(hwnd_)) {
                windows.restore(hwnd_);
            } else if (command == 1 && maximized_) {
                unmaximize();
            }
            if (windowAlive()) windows.show(hwnd_);
            return;
        case 2:
        case 6:
        case 7:
            windows.minimise(hwnd_);
            return;
        case 3:
            maximize();
            if (windowAlive()) windows.show(hwnd_);
            return;
        case 4:
        case 5:
        case 8:
            windows.show(hwnd_);
            return;
        default:
            return;
    }
}

int SkinWindow::showState() const {
    if (!windowAlive()) return -1;
    if (context()->windows().isMinimised(hwnd_)) return 2;
    return maximized_ ? 3 : 1;
}

platform::Rect SkinWindow::maximizedBounds() const {
    const FrameworkContext* ctx = context();
    if (!ctx) return {};
    const platform::Rect area = ctx->workArea();
    const Margins& m = maximizeMargins_;
    return {static_cast<int>(area.x + m.left), static_cast<int>(area.y + m.top),
            static_cast<int>(area.width + m.right - m.left),
            static_cast<int>(area.height + m.bottom - m.top)};
}

void SkinWindow::maximize() {
    if (maximized_ || !record()) return;
    const platform::Rect target = maximizedBounds();
    if (target.width < 1 || target.height < 1) return;
    restoreBounds_ = recordBounds();
    maximized_ = true;
    // The system window's move and size come back as WM_MOVE and WM_SIZE, which update the
    // record and the maximise button like any other resize.
    context()->windows().setBounds(hwnd_, target);
}

void SkinWindow::unmaximize() {
    if (!maximized_) return;
    maximized_ = false;
    if (!restoreBounds_.empty() && windowAlive()) {
        context()->windows().setBounds(hwnd_, restoreBounds_);
    }
}

void SkinWindow::updateMaximizeButton() {
    PicButton* button = captionButtons_[2].get();
    if (!button || !button->id() || !captionImages_[0]) return;
    if (maximized_) {
        button->setImages(captionImages_[3], captionImages_[4], captionImages_[5]);
        button->setTipText("还原");
    } else {
        button->setImages(captionImages_[0], captionImages_[1], captionImages_[2]);
        button->setTipText("最大化");
    }
}

void SkinWindow::setMaximizeMargins(std::optional<float> left, std::optional<float> top,
                                    std::optional<float> right, std::optional<float> bottom) {
    maximizeMargins_ = {left.value_or(maximizeMargins_.left), top.value_or(maximizeMargins_.top),
                        right.value_or(maximizeMargins_.right),
                        bottom.value_or(maximizeMargins_.bottom)};
}

void SkinWindow::setMinimumClientSize(std::optional<int> width, std::optional<int> height) {
    minimumClientSize_ = {std::max(width.value_or(minimumClientSize_.width), 0),
                          std::max(height.value_or(minimumClientSize_.height), 0)};
}

void SkinWindow::notifyResized() {
    layoutCaptionButtons();
    const ControlRecord* rec = record();
    if (!rec) return;
    const int w = rec->width;
    const int h = rec->height;
    callUser(hwnd_, WM_SIZE, 0, packSize(w, h));
    callUser(hwnd_, FXM_RESIZED, static_cast<std::uintptr_t>(w), h);
}

// ---- Cursor and blur ----------------------------------------------------------------------------

void SkinWindow::showCursor(platform::CursorId cursor) {
    currentCursor_ = cursor;
    if (windowAlive()) context()->windows().setWindowCursor(hwnd_, cursor);
}

void SkinWindow::showSizingCursor(int kind) {
    FrameworkContext* ctx = context();
    if (!ctx) return;
    const platform::CursorId cursor = ctx->windows().standardCursor(kind);
    if (cursor != currentCursor_) showCursor(cursor);
}

void SkinWindow::restoreCursor() {
    if (currentCursor_ != classCursor_) showCursor(classCursor_);
}

void SkinWindow::setCursor(std::optional<int> standard, std::optional<platform::CursorId> handle,
                           std::span<const std::uint8_t> bytes, const std::string& file) {
    FrameworkContext* ctx = context();
    if (!ctx) return;
    platform::WindowSystem& windows = ctx->windows();
    if (!originalCursorKnown_) {
        originalCursorKnown_ = true;
        originalCursor_ = classCursor_;
    }
    const platform::CursorId oldMade = madeCursor_;
    madeCursor_ = 0;
    platform::CursorId chosen = 0;
    if (standard && *standard >= 0 && *standard < platform::kCursorKinds) {
        chosen = windows.standardCursor(*standard);
    } else if (handle && *handle) {
        chosen = *handle;
    } else {
        const CursorPicture picture = !bytes.empty()  ? decodeCursorFile(bytes)
                                      : !file.empty() ? readCursorFile(file)
                                                      : CursorPicture{};
        madeCursor_ = makeCursor(windows, picture);
        if (madeCursor_) cursorMaker_ = &windows;
        chosen = madeCursor_;
    }
    setOwnCursor(chosen ? chosen : originalCursor_);
    if (oldMade && oldMade != classCursor_) windows.destroyCursor(oldMade);
}

void SkinWindow::setOwnCursor(platform::CursorId cursor) {
    // The new cursor becomes the window's cursor, also when the sizing borders show another for
    // the moment: leaving them brings this one back.
    const platform::CursorId previous = classCursor_;
    classCursor_ = cursor;
    if (!router_.sizingCursorActive() || currentCursor_ == previous) showCursor(cursor);
}

int SkinWindow::requestBlur(bool) const {
    // Glass is asked for only on the systems that had it (codes above 7) and with desktop
    // composition; this platform has no such request, so it is never granted.
    return 0;
}

void SkinWindow::setBlurBehind(bool on, bool applyNow) {
    blurWanted_ = on;
    if (applyNow) blurApplied_ = requestBlur(on) != 0;
}

int SkinWindow::refreshBlurBehind(bool on) {
    return requestBlur(on);
}

// ---- Caption buttons ----------------------------------------------------------------------------

const drawing::Image* SkinWindow::captionImage(int index) const {
    return index >= 0 && index < 6 ? captionImages_[index] : nullptr;
}

void SkinWindow::setCaptionButtonsLayer(int layer) {
    if (layer != 0 && layer != -1) return;
    std::vector<ControlId> kids;
    const int count = children(kids);
    for (auto& button : captionButtons_) {
        if (button && button->id()) setZIndex(layer == 0 ? 0 : count, button->id());
    }
}

void SkinWindow::setCaptionButtonOffset(std::optional<int> dx, std::optional<int> dy) {
    captionDx_ = dx.value_or(captionDx_);
    captionDy_ = dy.value_or(captionDy_);
    layoutCaptionButtons();
}

void SkinWindow::layoutCaptionButtons() {
    static constexpr const char* kNames[] = {"Button1", "Button3", "Button2"};
    static constexpr int kSlots[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        PicButton* button = captionButtons_[kSlots[i]].get();
        if (!button || !button->id()) continue;
        button->setBounds(captionButtonPosition(kNames[i], "x"),
                          captionButtonPosition(kNames[i], "y"), {}, {});
    }
}

int SkinWindow::captionButtonPosition(std::string_view name, std::string_view axis) const {
    const bool isX = axis == "x";
    if (!isX && axis != "y") return -1;
    if (name != "Button1" && name != "Button2" && name != "Button3") return -1;
    if (!isX) return captionDy_;
    const auto exists = [](const std::unique_ptr<PicButton>& b) { return b && b->id() != 0; };
    const int closeWidth = exists(captionButtons_[0]) ? kCloseButtonWidth : 0;
    const int maximizeWidth = exists(captionButtons_[2]) ? kCaptionButtonWidth : 0;
    const int s = frameInset();
    const int w = width();
    if (name == "Button1") return w - kCloseButtonWidth - 2 * s + captionDx_;
    if (name == "Button3") return w - closeWidth - 2 * s - kCaptionButtonWidth + captionDx_;
    return w - closeWidth - maximizeWidth - 2 * s - kCaptionButtonWidth + captionDx_;
}

void SkinWindow::handleCaptionClick(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                                    std::uintptr_t, std::intptr_t) {
    if (msg != FXM_CLICK || id == 0) return;
    FrameworkContext* ctx = context();
    if (!ctx) return;
    if (captionButtons_[0] && id == captionButtons_[0]->id()) {
        if (hwnd && ctx->windows().exists(hwnd)) ctx->windows().sendMessage(hwnd, WM_CLOSE, 0, 0);
    } else if (captionButtons_[1] && id == captionButtons_[1]->id()) {
        showWindow(2);
    } else if (captionButtons_[2] && id == captionButtons_[2]->id()) {
        showWindow(maximized_ ? 1 : 3);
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
            if (wParam == 1) {
                minimisedSeen_ = true;
            } else if ((wParam == 0 || wParam == 2) && !effectRunning()) {
                const platform::Rect r = systemRect();
                const ControlRecord* rec = record();
                if (rec && !r.empty() && (r.width != rec->width || r.height != rec->height)) {
                    updateMaximizeButton();
                    setBounds({}, {}, r.width, r.height);
                    if (!record()) return 0;
                }
                if (minimisedSeen_) {
                    // A window that comes back from the task bar shows its picture again.
                    minimisedSeen_ = false;
                    fullPresentNeeded_ = true;
                    markDirty();
                }
            }
            break;
        case WM_COMPOSITING_CHANGED:
            // The frame ring is painted differently with and without a compositor.
            invalidate();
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
        const ControlRecord* rec = record();
        hideEffect_->setTarget(composited() ? hwnd_ : 0);
        hideEffect_->setArea(recordBounds());
        hideEffect_->drawBitmap(rec->composed);
        hideEffect_->start();
        return 0;
    }
    return static_cast<int>(windows.defaultHandling(hwnd, msg, wParam, lParam));
}

}  // namespace framework
