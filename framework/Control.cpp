#include "framework/Control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/Compositor.h"
#include "framework/FrameworkContext.h"
#include "framework/InputRouter.h"
#include "framework/PixelCopy.h"

namespace framework {

namespace {

int clampSide(int side) {
    return std::clamp(side, 0, Control::kMaxSide);
}

int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(v);  // truncation toward zero
}

// The whole pixels a float rectangle touches.
drawing::RectI coveredPixels(const drawing::RectF& r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height) || r.width <= 0 || r.height <= 0) {
        return {};
    }
    constexpr double kLimit = 1 << 30;
    const double x0 = std::clamp(std::floor(static_cast<double>(r.x)), -kLimit, kLimit);
    const double y0 = std::clamp(std::floor(static_cast<double>(r.y)), -kLimit, kLimit);
    const double x1 = std::clamp(std::ceil(static_cast<double>(r.x) + r.width), -kLimit, kLimit);
    const double y1 = std::clamp(std::ceil(static_cast<double>(r.y) + r.height), -kLimit, kLimit);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

}  // namespace

Control::Control() : bindingToken_(std::make_shared<int>(0)) {}

Control::Control(FrameworkContext& context)
    : context_(&context), bindingToken_(std::make_shared<int>(0)) {}

Control::~Control() {
    unregisterControl();
}

FrameworkContext* Control::context() const {
    return context_ ? context_ : FrameworkContext::current();
}

ControlRecord* Control::record(ControlId id) const {
    const ControlId real = resolve(id);
    if (real == 0) return nullptr;
    FrameworkContext* ctx = context();
    return ctx ? ctx->registry().find(real) : nullptr;
}

// ---- Message and timer entries ----------------------------------------------------------------

std::intptr_t Control::hostWindowProc(platform::WindowId hwnd, std::uint32_t msg,
                                      std::uintptr_t wParam, std::intptr_t lParam) {
    if (!record()) return 0;
    return dispatchMessage(hwnd, id_, msg, wParam, lParam);
}

int Control::dispatchMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                             std::uintptr_t wParam, std::intptr_t lParam) {
    if (!record()) return 0;
    if (!preFilterMessage(hwnd, id, msg, wParam, lParam)) return 0;
    if (!handleMessage(hwnd, id, msg, wParam, lParam)) return 0;
    // Every stage may unregister the control; look it up again after each.
    ControlRecord* rec = record();
    if (!rec) return 0;
    if (rec->kind != kWindowKind && rec->userCallback) {
        EventCallback callback = rec->userCallback;  // may replace itself while it runs
        if (!callback(hwnd, id, msg, wParam, lParam)) return 0;
        rec = record();
        if (!rec) return 0;
    }
    if (rec->bubble) {
        const ControlId root = rootWindowOf();
        ControlRecord* rootRec = root != id_ ? record(root) : nullptr;
        if (rootRec && rootRec->kind == kWindowKind && rootRec->userCallback) {
            EventCallback callback = rootRec->userCallback;
            if (!callback(hwnd, id, msg, wParam, lParam)) return 0;
        }
    }
    if (msg == FXM_PAINT && id == id_) {
        rec = record();
        if (!rec) return 1;
        rec->content.paintRan = true;
        paint();
    }
    return 1;
}

void Control::windowTimerEntry() {
    onWindowTimer();
}

int Control::mediaTimerEntry(TimerId timerId) {
    onMediaTimer(timerId, 0);
    onTransitionTick(timerId);
    return 0;
}

void Control::auxEntry(std::intptr_t value) {
    onAuxCall(value);
}

void Control::onAuxCall(std::intptr_t) {}
void Control::onWindowTimer() {}
void Control::onMediaTimer(TimerId, std::intptr_t) {}

int Control::preFilterMessage(platform::WindowId, ControlId, std::uint32_t, std::uintptr_t,
                              std::intptr_t) {
    return 1;
}

int Control::handleMessage(platform::WindowId, ControlId, std::uint32_t, std::uintptr_t,
                           std::intptr_t) {
    return 1;
}

Control::TimerId Control::startMediaTimer(int intervalMs) {
    FrameworkContext* ctx = context();
    if (!id_ || !ctx || intervalMs < 1) return 0;
    // The tick needs its own id, which the loop hands out only after the timer exists.
    auto ownId = std::make_shared<TimerId>(0);
    std::weak_ptr<int> token = bindingToken_;
    TimerId timer =
        ctx->loop().addTimer(std::chrono::milliseconds(intervalMs), [this, token, ownId] {
            if (!token.expired()) mediaTimerEntry(*ownId);
        });
    if (!timer) return 0;
    *ownId = timer;
    mediaTimers_.push_back(timer);
    return timer;
}

void Control::stopMediaTimer(TimerId timerId) {
    auto it = std::find(mediaTimers_.begin(), mediaTimers_.end(), timerId);
    if (it == mediaTimers_.end()) return;
    mediaTimers_.erase(it);
    if (FrameworkContext* ctx = context()) ctx->loop().killTimer(timerId);
}

void Control::killMediaTimers() {
    FrameworkContext* ctx = context();
    for (TimerId timer : mediaTimers_) {
        if (ctx) ctx->loop().killTimer(timer);
    }
    mediaTimers_.clear();
}

std::function<void(std::intptr_t)> Control::auxEntryPointer() {
    if (!auxEntry_) {
        std::weak_ptr<int> token = bindingToken_;
        auxEntry_ = [this, token](std::intptr_t value) {
            if (!token.expired()) auxEntry(value);
        };
    }
    return auxEntry_;
}

std::function<void()> Control::windowTimerEntryPointer() {
    if (!windowTimerEntry_) {
        std::weak_ptr<int> token = bindingToken_;
        windowTimerEntry_ = [this, token] {
            if (!token.expired()) windowTimerEntry();
        };
    }
    return windowTimerEntry_;
}

void Control::releaseWindowTimerEntry() {
    windowTimerEntry_ = nullptr;
}

platform::MessageHandler Control::windowProcEntryPointer() {
    if (!windowProcEntry_) {
        std::weak_ptr<int> token = bindingToken_;
        windowProcEntry_ = [this, token](platform::WindowId hwnd, std::uint32_t msg,
                                         std::uintptr_t wParam,
                                         std::intptr_t lParam) -> std::intptr_t {
            return token.expired() ? 0 : hostWindowProc(hwnd, msg, wParam, lParam);
        };
    }
    return windowProcEntry_;
}

void Control::releaseWindowProcEntry() {
    windowProcEntry_ = nullptr;
}

int Control::sendEvent(ControlId target, platform::WindowId hwnd, std::uint32_t msg,
                       std::uintptr_t wParam, std::intptr_t lParam) {
    ControlRecord* rec = record(target);
    if (!rec) return -1;
    EventEntry entry = rec->eventEntry;  // the call may unregister the target
    return entry ? entry(hwnd, resolve(target), msg, wParam, lParam) : 1;
}

// ---- Registration -------------------------------------------------------------------------------

ControlId Control::registerControl(int x, int y, int width, int height, const std::string& kind) {
    if (id_) return id_;
    FrameworkContext* ctx = context();
    if (!ctx) return 0;
    context_ = ctx;

    std::weak_ptr<int> token = bindingToken_;
    eventEntry_ = [this, token](platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                                std::uintptr_t wParam, std::intptr_t lParam) {
        return token.expired() ? 0 : dispatchMessage(hwnd, id, msg, wParam, lParam);
    };
    auxEntryPointer();

    auto rec = std::make_unique<ControlRecord>();
    rec->id = ctx->nextControlId();
    rec->kind = kind;
    rec->eventEntry = eventEntry_;
    rec->owner = this;
    if (!ctx->registry().append(std::move(rec))) return 0;
    id_ = ctx->registry().records().back()->id;

    storeBounds(x, y, width, height);
    const ControlRecord* stored = record();
    setPreviousBounds(static_cast<float>(stored->x), static_cast<float>(stored->y),
                      static_cast<float>(stored->width), static_cast<float>(stored->height));
    createContentBuffer();
    createComposedBitmap();
    return id_;
}

void Control::unregisterControl() {
    ControlRecord* rec = record();
    if (!rec) {
        id_ = 0;
        return;
    }
    stopTransition();
    releaseContentBuffer();
    releaseComposedBitmap();
    if (rec->parentId) removeChild(id_, rec->parentId);

    FrameworkContext* ctx = context();
    rec = record();
    if (rec) {
        for (ControlId child : rec->childIds) {
            if (ControlRecord* c = ctx->registry().find(child)) c->parentId = 0;
        }
        rec->owner = nullptr;
        ctx->registry().remove(id_);
    }
    killMediaTimers();
    id_ = 0;
    // A fresh token makes every binding handed out so far inert.
    bindingToken_ = std::make_shared<int>(0);
    eventEntry_ = nullptr;
    auxEntry_ = nullptr;
    windowTimerEntry_ = nullptr;
    windowProcEntry_ = nullptr;
}

// ---- Painting -----------------------------------------------------------------------------------

void Control::invalidateRect(std::optional<drawing::RectF> rect, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || !rec->redrawEnabled) return;
    if (!rect) {
        // The whole control, whatever part was pending before.
        rec->dirtyRegion.reset();
    } else if (rec->contentDirty && !rec->dirtyRegion) {
        // The whole control is already pending; a part of it adds nothing.
    } else if (rec->contentDirty) {
        rec->dirtyRegion->unite(coveredPixels(*rect));
    } else {
        rec->dirtyRegion.emplace(coveredPixels(*rect));
    }
    rec->markContentDirty();
}

void Control::paint() {
    // Tells the render pass that the content stayed transparent.
    if (ControlRecord* rec = record()) rec->content.paintDrewNothing = true;
}

void Control::markNeedsCompose(ControlId id) {
    if (ControlRecord* rec = record(id)) rec->markNeedsCompose();
}

void Control::markChildrenChanged(ControlId id) {
    if (ControlRecord* rec = record(id)) {
        rec->markChildrenChanged();
    }
}

void Control::compose(ControlId id) {
    FrameworkContext* ctx = context();
    if (ctx && record(id)) Compositor(*ctx).compose(resolve(id));
}

// ---- Window fields ------------------------------------------------------------------------------

void Control::setSizingActive(bool active, ControlId id) {
    ControlRecord* rec = record(id);
    if (rec && rec->isTopLevelWindow()) rec->sizingActive = active;
}

void Control::setWindowHandle(platform::WindowId hwnd, ControlId id) {
    ControlRecord* rec = record(id);
    if (rec && rec->isTopLevelWindow()) rec->windowHandle = hwnd;
}

std::int64_t Control::windowHandle(ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec || !rec->isTopLevelWindow()) return -1;
    return static_cast<std::int64_t>(rec->windowHandle);
}

// ---- Positions ----------------------------------------------------------------------------------

void Control::screenPosition(int& x, int& y, ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return;
    FrameworkContext* ctx = context();
    double sx = x + static_cast<double>(rec->x);
    double sy = y + static_cast<double>(rec->y);
    // The walk is bounded by the number of records, so even a damaged tree cannot loop.
    std::size_t steps = ctx->registry().size();
    for (const ControlRecord* p = ctx->registry().find(rec->parentId); p && steps--;
         p = ctx->registry().find(p->parentId)) {
        sx += static_cast<double>(p->x) + p->padding.left;
        sy += static_cast<double>(p->y) + p->padding.top;
    }
    x = clampToInt(sx);
    y = clampToInt(sy);
}

void Control::windowPosition(int& x, int& y, ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return;
    FrameworkContext* ctx = context();
    double sx = x + static_cast<double>(rec->x);
    double sy = y + static_cast<double>(rec->y);
    std::size_t steps = ctx->registry().size();
    for (const ControlRecord* p = ctx->registry().find(rec->parentId); p && steps--;
         p = ctx->registry().find(p->parentId)) {
        sx += p->padding.left;
        sy += p->padding.top;
        // The top-level window's own position is on the screen, not inside the window.
        if (p->parentId != 0) {
            sx += p->x;
            sy += p->y;
        }
    }
    x = clampToInt(sx);
    y = clampToInt(sy);
}

void Control::cursorPosition(int& x, int& y, ControlId id) const {
    if (!record(id)) return;
    const platform::Point cursor = context()->windows().cursorPosition();
    int sx = 0;
    int sy = 0;
    screenPosition(sx, sy, id);
    x = clampToInt(static_cast<double>(cursor.x) - sx);
    y = clampToInt(static_cast<double>(cursor.y) - sy);
}

// ---- Input state --------------------------------------------------------------------------------

void Control::captureMouse(platform::WindowId hwnd, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    const ControlRecord* root = record(rootWindowOf(id));
    if (InputRouter* router = root && root->owner ? root->owner->inputRouter() : nullptr) {
        router->captureMouse(hwnd, rec->id);
        return;
    }
    // Outside a skinned window nothing routes the mouse; the flag only answers hasCapture.
    rec->captured = true;
    context()->windows().captureMouse(hwnd);
}

InputRouter* Control::inputRouter() {
    return nullptr;
}

void Control::requestFocus(ControlId id) {
    const ControlRecord* rec = record(id);
    if (!rec) return;
    const ControlId root = rootWindowOf(id);
    const ControlRecord* rootRec = record(root);
    if (rootRec && rootRec->kind == kWindowKind) {
        sendEvent(root, 0, FXM_SETFOCUS, static_cast<std::uintptr_t>(rec->id), 0);
    }
}

void Control::clearFocus(ControlId id) {
    if (!record(id)) return;
    const ControlId root = rootWindowOf(id);
    const ControlRecord* rootRec = record(root);
    if (rootRec && rootRec->kind == kWindowKind) sendEvent(root, 0, FXM_KILLFOCUS, 0, 0);
}

// ---- Padding and tree ---------------------------------------------------------------------------

void Control::setPadding(std::optional<int> left, std::optional<int> top, std::optional<int> right,
                         std::optional<int> bottom, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    const Padding next{left.value_or(rec->padding.left), top.value_or(rec->padding.top),
                       right.value_or(rec->padding.right), bottom.value_or(rec->padding.bottom)};
    if (next == rec->padding) return;
    rec->padding = next;
    // The children move with the client area.
    rec->markChildrenChanged();
}

Padding Control::padding(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->padding : Padding{};
}

void Control::setZIndex(int index, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    ControlRecord* parentRec = record(rec->parentId);
    if (!parentRec) return;
    auto& list = parentRec->childIds;
    auto it = std::find(list.begin(), list.end(), rec->id);
    if (it == list.end()) return;
    const int from = static_cast<int>(it - list.begin());
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    list.erase(it);
    list.insert(list.begin() + to, rec->id);
    parentRec->markChildrenChanged();
}

int Control::zIndex(ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return -1;
    const ControlRecord* parentRec = record(rec->parentId);
    if (!parentRec) return -1;
    auto it = std::find(parentRec->childIds.begin(), parentRec->childIds.end(), rec->id);
    return it == parentRec->childIds.end() ? -1
                                           : static_cast<int>(it - parentRec->childIds.begin());
}

void Control::setAlpha(int alpha, ControlId id) {
    ControlRecord* rec = record(id);
    alpha = std::clamp(alpha, 0, 255);
    if (!rec || rec->alpha == alpha) return;
    rec->alpha = alpha;
    rec->markChildrenChanged();
}

int Control::alpha(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->alpha : -1;
}

void Control::setDisabledAlpha(int alpha, ControlId id) {
    ControlRecord* rec = record(id);
    alpha = std::clamp(alpha, -1, 255);
    if (!rec || rec->disabledAlpha == alpha) return;
    rec->disabledAlpha = alpha;
    rec->markChildrenChanged();
}

int Control::disabledAlpha(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->disabledAlpha : -1;
}

void Control::setKind(const std::string& kind, ControlId id) {
    if (ControlRecord* rec = record(id)) rec->kind = kind;
}

std::string Control::kind(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->kind : std::string();
}

ControlId Control::parent(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->parentId : -1;
}

int Control::children(std::vector<ControlId>& out, ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) {
        out.clear();
        return -1;
    }
    out = rec->childIds;
    return static_cast<int>(out.size());
}

void Control::setEventCallback(EventCallback callback, ControlId id) {
    if (ControlRecord* rec = record(id)) rec->userCallback = std::move(callback);
}

EventCallback Control::eventCallback(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->userCallback : EventCallback{};
}

void Control::setBubbleEvents(bool bubble, ControlId id) {
    if (ControlRecord* rec = record(id)) rec->bubble = bubble;
}

bool Control::bubbleEvents(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->bubble;
}

void Control::setTipText(const std::string& text, ControlId id) {
    if (ControlRecord* rec = record(id)) rec->tipText = text;
}

std::string Control::tipText(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->tipText : std::string();
}

int Control::addChild(ControlId child, ControlId parent) {
    const ControlId parentId = resolve(parent);
    if (child == parentId) return 0;
    ControlRecord* childRec = record(child);
    ControlRecord* parentRec = record(parentId);
    if (!childRec || !parentRec) return 0;
    // A control cannot go below itself: the render pass and every walk up the tree would loop.
    FrameworkContext* ctx = context();
    std::size_t steps = ctx->registry().size();
    for (const ControlRecord* p = parentRec; p && steps--; p = ctx->registry().find(p->parentId)) {
        if (p->parentId == child) return 0;
    }
    if (childRec->parentId != 0 && childRec->parentId != parentId) {
        removeChild(child, childRec->parentId);
        // Removing repaints the window, whose handlers may unregister either control.
        childRec = record(child);
        parentRec = record(parentId);
        if (!childRec || !parentRec) return 0;
    }
    childRec->parentId = parentId;
    auto& list = parentRec->childIds;
    if (std::find(list.begin(), list.end(), child) != list.end()) return 1;
    list.push_back(child);
    childRec->markChildrenChanged();
    return 1;
}

int Control::removeChild(ControlId child, ControlId parent) {
    const ControlId parentId = resolve(parent);
    if (child == parentId) return 0;
    ControlRecord* childRec = record(child);
    ControlRecord* parentRec = record(parentId);
    if (!childRec || !parentRec) return 0;
    if (std::find(parentRec->childIds.begin(), parentRec->childIds.end(), child) ==
        parentRec->childIds.end()) {
        return 0;
    }
    if (childRec->visible && childRec->alpha != 0 && childRec->shown) {
        // Recompose the window without the child while the parent still knows where it is.
        childRec->shown = false;
        childRec->markChildrenChanged();
        const ControlRecord* root = record(rootWindowOf(child));
        FrameworkContext* ctx = context();
        const platform::WindowId hwnd = root ? root->windowHandle : 0;
        const bool repainted = hwnd && ctx->windows().exists(hwnd);
        if (repainted) ctx->windows().sendMessage(hwnd, FXM_REPAINT, 1, 0);
        childRec = record(child);
        parentRec = record(parentId);
        if (childRec) childRec->shown = true;
        // Without a window to repaint now, the parent recomposes entirely on the next pass, so
        // the child's picture does not stay behind.
        if (!repainted && parentRec) {
            parentRec->markChildrenChanged();
        }
        if (!childRec || !parentRec) return 0;
    }
    auto& list = parentRec->childIds;
    auto it = std::find(list.begin(), list.end(), child);
    if (it == list.end()) return 0;
    list.erase(it);
    childRec->parentId = 0;
    return 1;
}

// ---- Geometry -----------------------------------------------------------------------------------

int Control::x(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->x : -1;
}

int Control::y(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->y : -1;
}

int Control::width(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->width : -1;
}

int Control::height(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? rec->height : -1;
}

void Control::setX(int x, ControlId id) {
    setBounds(x, {}, {}, {}, id);
}
void Control::setY(int y, ControlId id) {
    setBounds({}, y, {}, {}, id);
}
void Control::setWidth(int width, ControlId id) {
    setBounds({}, {}, width, {}, id);
}
void Control::setHeight(int height, ControlId id) {
    setBounds({}, {}, {}, height, id);
}

void Control::setBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                        std::optional<int> height, ControlId id) {
    const ControlId target = resolve(id);
    ControlRecord* rec = record(target);
    if (!rec) return;
    const int nx = x.value_or(rec->x);
    const int ny = y.value_or(rec->y);
    const int nw = clampSide(width.value_or(rec->width));
    const int nh = clampSide(height.value_or(rec->height));
    if (nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh, target);
        recreateBuffers(target);
        invalidateRect({}, target);
        sendEvent(target, 0, FXM_RESIZED, static_cast<std::uintptr_t>(nw), nh);
    }
    rec = record(target);
    if (!rec) return;
    if (nx != rec->x || ny != rec->y || nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh, target);
        rec->markChildrenChanged();
        sendEvent(target, 0, FXM_MOVED, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nx)),
                  ny);
    }
}

// ---- Flags --------------------------------------------------------------------------------------

void Control::setVisible(bool visible, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || rec->visible == visible) return;
    rec->visible = visible;
    rec->markChildrenChanged();
}

bool Control::isVisible(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->visible;
}

void Control::setShown(bool shown, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || rec->shown == shown) return;
    rec->shown = shown;
    rec->markChildrenChanged();
}

bool Control::isShown(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->shown;
}

void Control::setDisabled(bool disabled, ControlId id) {
    const ControlId target = resolve(id);
    ControlRecord* rec = record(target);
    // The platform's windows have no disabled state of their own: a disabled skinned window is
    // known by this flag alone.
    if (!rec || rec->disabled == disabled) return;
    rec->disabled = disabled;
    rec->markChildrenChanged();
    sendEvent(target, 0, FXM_ENABLE, disabled ? 1 : 0, 0);
}

bool Control::isDisabled(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->disabled;
}

bool Control::hasCapture(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->captured;
}

bool Control::isPressed(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->pressed;
}

bool Control::isHovered(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->hovered;
}

void Control::setKeepsFocus(bool keeps, ControlId id) {
    if (ControlRecord* rec = record(id)) rec->keepsFocus = keeps;
}

bool Control::keepsFocus(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->keepsFocus;
}

// ---- Tooltip ------------------------------------------------------------------------------------

void Control::showTip(platform::WindowId hwnd, const std::string& text, int x, int y,
                      std::optional<int> width, std::optional<int> height, ControlId id) {
    const ControlRecord* rec = record(id);
    if (!rec) return;
    TipService* tip = context()->tip();
    if (!tip) return;
    int left = x;
    int top = y;
    windowPosition(left, top, id);
    tip->attachTip(hwnd, text,
                   {left, top, width.value_or(rec->width), height.value_or(rec->height)}, 0);
}

void Control::hideTip(ControlId id) {
    if (!record(id)) return;
    if (TipService* tip = context()->tip()) tip->closeTip();
}

void Control::setRedrawEnabled(bool enabled, bool invalidateNow, std::optional<drawing::RectF> rect,
                               ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || rec->redrawEnabled == enabled) return;
    rec->redrawEnabled = enabled;
    if (!enabled) {
        rec->contentDirty = false;
        return;
    }
    if (invalidateNow) invalidateRect(rect, id);
}

ControlId Control::rootWindowOf(ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return -1;
    FrameworkContext* ctx = context();
    std::size_t steps = ctx->registry().size();
    while (rec->parentId != 0 && steps--) {
        const ControlRecord* p = ctx->registry().find(rec->parentId);
        if (!p) break;
        rec = p;
    }
    return rec->id;
}

void Control::render(ControlId id, bool present) {
    FrameworkContext* ctx = context();
    if (ctx && record(id)) Compositor(*ctx).render(resolve(id), present);
}

void Control::onComposed() {}

drawing::RectI Control::bounds(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? drawing::RectI{rec->x, rec->y, rec->width, rec->height}
               : drawing::RectI{-1, -1, -1, -1};
}

void Control::storeBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                          std::optional<int> height, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    rec->x = x.value_or(rec->x);
    rec->y = y.value_or(rec->y);
    rec->width = clampSide(width.value_or(rec->width));
    rec->height = clampSide(height.value_or(rec->height));
}

void Control::setPreviousBounds(std::optional<float> x, std::optional<float> y,
                                std::optional<float> width, std::optional<float> height,
                                ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    drawing::RectF& p = rec->previousBounds;
    p = {x.value_or(p.x), y.value_or(p.y), width.value_or(p.width), height.value_or(p.height)};
}

// ---- Transitions --------------------------------------------------------------------------------

drawing::RectF Control::transitionRect(const ControlRecord& rec,
                                       std::optional<drawing::RectF> rect) {
    if (rect) return *rect;
    return {0, 0, static_cast<float>(rec.width + 1), static_cast<float>(rec.height + 1)};
}

bool Control::transitionState(int* mode, ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return false;
    if (mode && rec->transition.mode != 0) *mode = rec->transition.mode;
    return rec->transition.timerId != 0 || rec->transition.mode != 0;
}

void Control::stopTransition(ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || !rec->transition.timerId) return;
    if (rec->owner) rec->owner->stopMediaTimer(rec->transition.timerId);
    rec->transition.timerId = 0;
    rec->transition.mode = 0;
    rec->transition.phase = 0;
    clearSnapshots(id);
}

void Control::startCrossFade(int intervalMs, int step, std::optional<drawing::RectF> rect,
                             bool keepOld, ControlId id) {
    const ControlId target = resolve(id);
    ControlRecord* rec = record(target);
    if (!rec || !rec->owner) return;
    ControlRecord::Transition& t = rec->transition;
    if (t.timerId) {
        rec->owner->stopMediaTimer(t.timerId);
        t.timerId = 0;
    }
    // Left-over snapshots (of a prepared snapshot fade) would take the places of the two below.
    clearSnapshots(target);
    t.rect = transitionRect(*rec, rect);
    const drawing::RectI area{static_cast<int>(t.rect.x), static_cast<int>(t.rect.y),
                              static_cast<int>(t.rect.width), static_cast<int>(t.rect.height)};
    addSnapshot(area.width, area.height, target);
    addSnapshot(area.width, area.height, target);
    // The old look: the content as it is now.
    blitPixels(t.snapshots[0].bitmap, 0, 0, rec->content.bitmap, area);
    t.mode = 1;
    t.phase = 1;
    t.step = std::max(step, 1);
    t.keepOld = keepOld;
    t.timerId = rec->owner->startMediaTimer(intervalMs);
    markChildrenChanged(target);
    invalidateRect({}, target);
}

std::array<cairo_t*, 3> Control::startSnapshotFade(int phase, int intervalMs, int step,
                                                   std::optional<drawing::RectF> rect, bool keepOld,
                                                   ControlId id) {
    std::array<cairo_t*, 3> graphics{};
    const ControlId target = resolve(id);
    ControlRecord* rec = record(target);
    if (!rec || !rec->owner) return graphics;
    ControlRecord::Transition& t = rec->transition;
    if (t.timerId) {
        rec->owner->stopMediaTimer(t.timerId);
        t.timerId = 0;
        t.mode = 0;
    }
    if (phase == 0) {
        clearSnapshots(target);
        t.rect = transitionRect(*rec, rect);
        for (int i = 0; i < 3; ++i) {
            addSnapshot(static_cast<int>(t.rect.width), static_cast<int>(t.rect.height), target);
            ControlRecord::Snapshot& snapshot = t.snapshots.back();
            snapshot.surface = std::make_unique<drawing::DrawingSurface>();
            graphics[i] = snapshot.surface->createWithGraphics(snapshot.bitmap);
        }
        t.mode = 2;
        t.keepOld = keepOld;
    } else if (t.mode == 2) {
        for (ControlRecord::Snapshot& snapshot : t.snapshots) {
            if (snapshot.surface) snapshot.surface->release();
        }
        t.step = std::max(step, 1);
        t.currentAlpha = 0;
        t.timerId = rec->owner->startMediaTimer(intervalMs);
        markChildrenChanged(target);
        invalidateRect({}, target);
    }
    return graphics;
}

int Control::onTransitionTick(TimerId timerId) {
    ControlRecord* rec = record();
    if (!rec) return 0;
    ControlRecord::Transition& t = rec->transition;
    if (t.mode == 0 && t.timerId) {
        // The fade ended in the last compose; its timer goes with the next tick.
        stopMediaTimer(t.timerId);
        t.timerId = 0;
    } else if (t.timerId && timerId == t.timerId) {
        markChildrenChanged();
    }
    return 0;
}

bool Control::composeTransition(ControlId id) {
    FrameworkContext* ctx = context();
    ControlRecord* rec = record(id);
    return ctx && rec && Compositor(*ctx).composeTransition(*rec);
}

void Control::addSnapshot(int width, int height, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    ControlRecord::Snapshot snapshot;
    if (width > 0 && height > 0 && ControlRecord::buffersAllowed(width - 1, height - 1)) {
        snapshot.bitmap = drawing::Bitmap(width, height);
    }
    rec->transition.snapshots.push_back(std::move(snapshot));
}

void Control::removeSnapshot(int index, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || index < 0 || index >= static_cast<int>(rec->transition.snapshots.size())) return;
    rec->transition.snapshots.erase(rec->transition.snapshots.begin() + index);
}

void Control::replaceSnapshot(int index, int width, int height, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || index < 0 || index >= static_cast<int>(rec->transition.snapshots.size())) return;
    ControlRecord::Snapshot snapshot;
    if (width > 0 && height > 0 && ControlRecord::buffersAllowed(width - 1, height - 1)) {
        snapshot.bitmap = drawing::Bitmap(width, height);
    }
    rec->transition.snapshots[index] = std::move(snapshot);
}

void Control::clearSnapshots(ControlId id) {
    if (ControlRecord* rec = record(id)) rec->transition.snapshots.clear();
}

// ---- Buffers ------------------------------------------------------------------------------------

void Control::createContentBuffer(ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    rec->content = {};
    if (rec->composedIsContent) {
        // The picture the parent blends was this buffer: it is transparent now.
        rec->composedIsContent = false;
        rec->composed.clear();
        rec->coverage.emplace();
    }
    // Made at once, so that a new control looks as it always did; the render pass lets go of
    // what the control turns out not to need.
    rec->ensureContent();
}

void Control::recreateBuffers(ControlId id) {
    recreateContentBuffer(id);
    recreateComposedBitmap(id);
}

void Control::recreateContentBuffer(ControlId id) {
    releaseContentBuffer(id);
    createContentBuffer(id);
}

void Control::releaseContentBuffer(ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    rec->content = {};
    if (rec->composedIsContent) {
        rec->composedIsContent = false;
        rec->composed.clear();
        rec->coverage.emplace();
    }
}

cairo_surface_t* Control::contentBitmapHandle(ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return nullptr;
    rec->ensureContent();
    if (rec->content.bitmap.isEmpty()) return nullptr;
    if (!rec->content.handleValid) {
        rec->content.bitmap.flush();
        rec->content.handleValid = true;
    }
    return rec->content.bitmap.surface();
}

void Control::releaseContentBitmapHandle(ControlId id) {
    if (ControlRecord* rec = record(id)) rec->content.handleValid = false;
}

const drawing::Bitmap* Control::contentBitmap(ControlId id) const {
    ControlRecord* rec = record(id);
    if (!rec) return nullptr;
    rec->ensureContent();
    return &rec->content.bitmap;
}

cairo_t* Control::contentGraphics(ControlId id) const {
    ControlRecord* rec = record(id);
    if (!rec) return nullptr;
    rec->ensureContent();
    return rec->content.graphics.get();
}

const drawing::Bitmap* Control::composedBitmap(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec ? &rec->composedPicture() : nullptr;
}

const drawing::Region* Control::composedArea(ControlId id) const {
    const ControlRecord* rec = record(id);
    return rec && rec->areaRegion ? &*rec->areaRegion : nullptr;
}

void Control::releaseComposedBitmap(ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    rec->composed = {};
    rec->composedIsContent = false;
    rec->coverage.emplace();
}

void Control::recreateComposedBitmap(ControlId id) {
    releaseComposedBitmap(id);
    createComposedBitmap(id);
}

void Control::createComposedBitmap(ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    rec->composed = {};
    rec->composedIsContent = false;
    rec->coverage.emplace();  // a new bitmap is transparent
    rec->ensureComposed();
}

// ---- Conveniences -------------------------------------------------------------------------------

void Control::requestRepaint() {
    markNeedsCompose();
    const ControlRecord* root = record(rootWindowOf());
    if (!root || !root->windowHandle) return;
    FrameworkContext* ctx = context();
    if (ctx->windows().exists(root->windowHandle)) {
        ctx->windows().sendMessage(root->windowHandle, FXM_FLUSH, 0, 0);
    }
}

void Control::invalidateAndRepaint(std::optional<drawing::RectF> rect) {
    invalidateRect(rect);
    requestRepaint();
}

}  // namespace framework
