/*
 * Binds a control object to a record in its context's registry and routes messages, timers and
 * paint requests through that record. Every callable handed out (event entry, window proc, timer
 * ticks) captures a weak pointer to bindingToken_ and does nothing once the token is replaced,
 * which unregisterControl does. A message passes through dispatchMessage's stages (pre-filter,
 * handler, the control's callback, the root window's callback, then paint), and any stage
 * answering 0 ends it. Painting calls only set flags on the record; the Compositor does the work
 * when render or compose runs. Because handlers may unregister controls, records are looked up
 * again after every call that can run one.
 */
#include "framework/Control.h"

#include <algorithm>
#include <cmath>

#include "framework/Compositor.h"
#include "framework/FrameworkContext.h"
#include "framework/InputRouter.h"

namespace framework {

namespace {

// The whole pixels a float rectangle touches.
drawing::RectI coveredPixels(const drawing::RectF& r) {
    // Non-finite, zero-sized or negative rectangles give an empty rectangle, which covers no
    // pixel.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height) || r.width <= 0 || r.height <= 0) {
        return {};
    }
    // Edges are floored and ceiled outward and clamped to plus or minus 2^30 before the int
    // conversion. Example: {1.5, 2.2, 3.0, 0.5} gives x 1 to ceil(4.5)=5 and y 2 to ceil(2.7)=3,
    // so the result is {1, 2, 4, 1}.
    constexpr double kLimit = 1 << 30;
    const double x0 = std::clamp(std::floor(static_cast<double>(r.x)), -kLimit, kLimit);
    const double y0 = std::clamp(std::floor(static_cast<double>(r.y)), -kLimit, kLimit);
    const double x1 = std::clamp(std::ceil(static_cast<double>(r.x) + r.width), -kLimit, kLimit);
    const double y1 = std::clamp(std::ceil(static_cast<double>(r.y) + r.height), -kLimit, kLimit);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

}  // namespace

// Only the token's lifetime matters: bindings hold weak pointers to it.
Control::Control() : bindingToken_(std::make_shared<int>(0)) {}

Control::Control(FrameworkContext& context)
    : context_(&context), bindingToken_(std::make_shared<int>(0)) {}

// Unregistering clears the record's owner pointer, so the registry no longer points at this object
// after it is destroyed.
Control::~Control() {
    unregisterControl();
}

// A control built without a context uses the current one until registerControl stores it.
FrameworkContext* Control::context() const {
    return context_ ? context_ : FrameworkContext::current();
}

// Returns null when the id resolves to 0, when there is no context, or when the registry has no
// such record.
ControlRecord* Control::record(ControlId id) const {
    const ControlId real = resolve(id);
    if (real == 0) return nullptr;
    FrameworkContext* ctx = context();
    return ctx ? ctx->registry().find(real) : nullptr;
}

// ---- Message and timer entries ----------------------------------------------------------------

std::intptr_t Control::hostWindowProc(platform::WindowId hwnd, std::uint32_t msg,
                                      std::uintptr_t wParam, std::intptr_t lParam) {
    // Dispatches with the control's own id, whatever the platform window is.
    if (!record()) return 0;
    return dispatchMessage(hwnd, id_, msg, wParam, lParam);
}

// Returns 1 only when every stage let the message through. A control of kWindowKind skips its own
// callback here.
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
    // With bubble set, the root window's callback also sees the message, unless this control is
    // the root itself.
    if (rec->bubble) {
        const ControlId root = rootWindowOf();
        ControlRecord* rootRec = root != id_ ? record(root) : nullptr;
        if (rootRec && rootRec->kind == kWindowKind && rootRec->userCallback) {
            EventCallback callback = rootRec->userCallback;
            if (!callback(hwnd, id, msg, wParam, lParam)) return 0;
        }
    }
    // paintRan is set before paint() so the Compositor can tell a paint that ran from one stopped
    // by an earlier stage. An override that does not call the base paint leaves paintDrewNothing
    // false, so the content counts as drawn.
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

// The subclass handler runs before the transition tick; the entry always answers 0.
int Control::mediaTimerEntry(TimerId timerId) {
    onMediaTimer(timerId, 0);
    onTransitionTick(timerId);
    return 0;
}

void Control::onWindowTimer() {}
void Control::onMediaTimer(TimerId, std::intptr_t) {}

// Default: let every message through.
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
    // Returns 0 when unregistered, without a context, or with an interval below 1 ms.
    if (!id_ || !ctx || intervalMs < 1) return 0;
    // The tick needs its own id, which the loop hands out only after the timer exists.
    auto ownId = std::make_shared<TimerId>(0);
    std::weak_ptr<int> token = bindingToken_;
    TimerId timer =
        ctx->loop().addTimer(std::chrono::milliseconds(intervalMs), [this, token, ownId] {
            // ownId is read at tick time; by then it holds the id the loop returned.
            if (!token.expired()) mediaTimerEntry(*ownId);
        });
    if (!timer) return 0;
    *ownId = timer;
    // Recorded so that stopMediaTimer and killMediaTimers stop only timers this control started.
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

std::function<void()> Control::windowTimerEntryPointer() {
    // Cached, so every call hands out the same callable, bound to the token current when it was
    // made.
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

// Returns -1 when the target is not registered, and 1 when it has no event entry.
int Control::sendEvent(ControlId target, platform::WindowId hwnd, std::uint32_t msg,
                       std::uintptr_t wParam, std::intptr_t lParam) {
    ControlRecord* rec = record(target);
    if (!rec) return -1;
    EventEntry entry = rec->eventEntry;  // the call may unregister the target
    return entry ? entry(hwnd, resolve(target), msg, wParam, lParam) : 1;
}

// ---- Registration -------------------------------------------------------------------------------

ControlId Control::registerControl(int x, int y, int width, int height, const std::string& kind) {
    // Registering twice returns the existing id.
    if (id_) return id_;
    FrameworkContext* ctx = context();
    if (!ctx) return 0;
    context_ = ctx;

    std::weak_ptr<int> token = bindingToken_;
    // Stored in the record, this entry is how the Compositor's paint and sendEvent reach
    // dispatchMessage.
    eventEntry_ = [this, token](platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                                std::uintptr_t wParam, std::intptr_t lParam) {
        return token.expired() ? 0 : dispatchMessage(hwnd, id, msg, wParam, lParam);
    };

    auto rec = std::make_unique<ControlRecord>();
    rec->id = ctx->nextControlId();
    rec->kind = kind;
    rec->scale = ctx->scale();
    rec->eventEntry = eventEntry_;
    rec->owner = this;
    // When the append fails, id_ stays 0 and nothing else is created.
    if (!ctx->registry().append(std::move(rec))) return 0;
    // The id is read back from the registry because rec was moved into it.
    id_ = ctx->registry().records().back()->id;

    storeBounds(x, y, width, height);
    const ControlRecord* stored = record();
    // Previous bounds equal to the stored ones, so the first compose sees no move.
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
    // Bitmaps and the parent link go while the record still exists. The record is then looked up
    // again, since removeChild may change the registry.
    stopTransition();
    releaseContentBuffer();
    releaseComposedBitmap();
    if (rec->parentId) removeChild(id_, rec->parentId);

    FrameworkContext* ctx = context();
    rec = record();
    if (rec) {
        // Children are orphaned (parentId 0), not unregistered.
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
    windowTimerEntry_ = nullptr;
    windowProcEntry_ = nullptr;
}

// ---- Painting -----------------------------------------------------------------------------------

void Control::invalidateRect(std::optional<drawing::RectF> rect, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec || !rec->redrawEnabled) return;
    // Four cases: no rectangle means the whole control; a pending whole-control paint absorbs a
    // part; a pending part grows by the rectangle's pixels; otherwise a new region starts.
    // Example: a pending {0,0,4,4} plus {10.2,0,1,1} yields the union with {10,0,2,1}.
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


// ---- Input state --------------------------------------------------------------------------------

void Control::captureMouse(platform::WindowId hwnd, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    const ControlRecord* root = record(rootWindowOf(id));
    // Inside a window with an input router, the router takes the capture and the record flag stays
    // untouched.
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
    // Focus is asked of the root only when it is a window; otherwise the call does nothing.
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


// ---- Tooltip ------------------------------------------------------------------------------------

void Control::showTip(platform::WindowId hwnd, const std::string& text, int x, int y,
                      std::optional<int> width, std::optional<int> height, ControlId id) {
    const ControlRecord* rec = record(id);
    if (!rec) return;
    TipService* tip = context()->tip();
    if (!tip) return;
    int left = x;
    int top = y;
    // windowPosition adjusts left and top in place; the tip size defaults to the control's size.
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
    ControlRecord* rec = change(id, &ControlRecord::redrawEnabled, enabled);
    if (!rec) return;
    // Disabling drops the pending paint flag but keeps any dirty region; later invalidations
    // return early while redraw is off.
    if (!enabled) {
        rec->contentDirty = false;
        return;
    }
    if (invalidateNow) invalidateRect(rect, id);
}


void Control::render(ControlId id, bool present) {
    FrameworkContext* ctx = context();
    // A Compositor is made per call; it holds nothing but the context reference.
    if (ctx && record(id)) Compositor(*ctx).render(resolve(id), present);
}

void Control::onComposed() {}


// ---- Conveniences -------------------------------------------------------------------------------

void Control::requestRepaint() {
    // Marks this control for compose, then sends FXM_FLUSH to the root's platform window, but only
    // while that window still exists.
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

