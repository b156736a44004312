/*
 * Reads and writes control record fields by id on behalf of Control. Setters that change what a
 * parent composes call markChildrenChanged, which also flags every control above for the render
 * pass. Each walk up the tree is bounded by the registry's size, so a damaged parent chain cannot
 * loop. Calls that send messages or events can run handlers that unregister records. Methods that
 * go on afterwards therefore look their records up again rather than keep the pointers.
 */
#include "framework/Control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/FrameworkContext.h"

namespace framework {

namespace {

// Keeps sides in 0..kMaxSide, so a negative width becomes 0.
int clampSide(int side) {
    return std::clamp(side, 0, Control::kMaxSide);
}


// NaN gives 0 and values outside the int range stick at its ends, so 3e9 gives the int maximum.
int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(v);  // truncation toward zero
}

}  // namespace

// ---- Window fields ------------------------------------------------------------------------------

void Control::setSizingActive(bool active, ControlId id) {
    // Window-only fields are ignored on any record that is not a top-level window.
    ControlRecord* rec = record(id);
    if (rec && rec->isTopLevelWindow()) rec->sizingActive = active;
}

void Control::setWindowHandle(platform::WindowId hwnd, ControlId id) {
    ControlRecord* rec = record(id);
    if (rec && rec->isTopLevelWindow()) rec->windowHandle = hwnd;
}

std::int64_t Control::windowHandle(ControlId id) const {
    const ControlRecord* rec = record(id);
    // -1 marks an unknown id or a control that is not a top-level window.
    if (!rec || !rec->isTopLevelWindow()) return -1;
    return static_cast<std::int64_t>(rec->windowHandle);
}

// ---- Positions ----------------------------------------------------------------------------------

void Control::addPosition(int& x, int& y, ControlId id, bool onScreen) const {
    const ControlRecord* rec = record(id);
    if (!rec) return;
    FrameworkContext* ctx = context();
    // Sums in double so a long chain of offsets cannot overflow int before the clamp.
    double sx = x + static_cast<double>(rec->x);
    double sy = y + static_cast<double>(rec->y);
    // The walk is bounded by the number of records, so even a damaged tree cannot loop.
    std::size_t steps = ctx->registry().size();
    // Starts at the parent, so the control's own padding is not added, while each ancestor's
    // padding and position are, since x and y are relative to the parent's client area.
    for (const ControlRecord* p = ctx->registry().find(rec->parentId); p && steps--;
         p = ctx->registry().find(p->parentId)) {
        sx += p->padding.left;
        sy += p->padding.top;
        // The top-level window's own position is on the screen, not inside the window.
        if (onScreen || p->parentId != 0) {
            sx += p->x;
            sy += p->y;
        }
    }
    x = clampToInt(sx);
    y = clampToInt(sy);
}

void Control::screenPosition(int& x, int& y, ControlId id) const {
    addPosition(x, y, id, true);
}

void Control::windowPosition(int& x, int& y, ControlId id) const {
    addPosition(x, y, id, false);
}

void Control::cursorPosition(int& x, int& y, ControlId id) const {
    if (!record(id)) return;
    const platform::Point cursor = context()->windows().cursorPosition();
    int sx = 0;
    int sy = 0;
    screenPosition(sx, sy, id);
    // Subtracting in double avoids int overflow. The result is relative to the control's outer
    // top-left corner, not its client area.
    x = clampToInt(static_cast<double>(cursor.x) - sx);
    y = clampToInt(static_cast<double>(cursor.y) - sy);
}


// ---- Padding and tree ---------------------------------------------------------------------------

void Control::setPadding(std::optional<int> left, std::optional<int> top, std::optional<int> right,
                         std::optional<int> bottom, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    // An empty optional keeps that side's current value; an unchanged padding flags nothing.
    const Padding next{left.value_or(rec->padding.left), top.value_or(rec->padding.top),
                       right.value_or(rec->padding.right), bottom.value_or(rec->padding.bottom)};
    if (next == rec->padding) return;
    rec->padding = next;
    // The children move with the client area.
    rec->markChildrenChanged();
}

Padding Control::padding(ControlId id) const {
    return field(id, &ControlRecord::padding, Padding{});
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
    // Clamped into the list, so -1 sends the control to the bottom and a large index to the top;
    // with 3 children, 7 becomes 2.
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    list.erase(it);
    // Erasing first shifts later entries down, so inserting at the clamped index places the
    // control exactly there.
    list.insert(list.begin() + to, rec->id);
    // The parent recomposes because its children's drawing order changed.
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
    if (ControlRecord* rec = change(id, &ControlRecord::alpha, std::clamp(alpha, 0, 255))) {
        rec->markChildrenChanged();
    }
}

int Control::alpha(ControlId id) const {
    return field(id, &ControlRecord::alpha, -1);
}

void Control::setDisabledAlpha(int alpha, ControlId id) {
    // The clamp keeps -1, which effectiveAlpha reads as 60 % of alpha, so alpha 200 blends at 120
    // while disabled.
    if (ControlRecord* rec = change(id, &ControlRecord::disabledAlpha, std::clamp(alpha, -1, 255))) {
        rec->markChildrenChanged();
    }
}

int Control::disabledAlpha(ControlId id) const {
    return field(id, &ControlRecord::disabledAlpha, -1);
}

void Control::setKind(const std::string& kind, ControlId id) {
    change(id, &ControlRecord::kind, kind);
}

std::string Control::kind(ControlId id) const {
    return field(id, &ControlRecord::kind, std::string());
}

ControlId Control::parent(ControlId id) const {
    // An unknown id gives -1, while 0 means the control has no parent.
    return field(id, &ControlRecord::parentId, -1);
}

int Control::children(std::vector<ControlId>& out, ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) {
        out.clear();
        return -1;
    }
    // Copies the ids in z-order, first drawn first; for an unknown id, out is cleared and -1
    // returned.
    out = rec->childIds;
    return static_cast<int>(out.size());
}

void Control::setEventCallback(EventCallback callback, ControlId id) {
    if (ControlRecord* rec = record(id)) rec->userCallback = std::move(callback);
}

EventCallback Control::eventCallback(ControlId id) const {
    return field(id, &ControlRecord::userCallback, EventCallback{});
}

void Control::setBubbleEvents(bool bubble, ControlId id) {
    change(id, &ControlRecord::bubble, bubble);
}

bool Control::bubbleEvents(ControlId id) const {
    return field(id, &ControlRecord::bubble, false);
}

void Control::setTipText(const std::string& text, ControlId id) {
    change(id, &ControlRecord::tipText, text);
}

std::string Control::tipText(ControlId id) const {
    return field(id, &ControlRecord::tipText, std::string());
}

int Control::addChild(ControlId child, ControlId parent) {
    const ControlId parentId = resolve(parent);
    // A control cannot be its own parent; each refusal returns 0 and success returns 1.
    if (child == parentId) return 0;
    ControlRecord* childRec = record(child);
    ControlRecord* parentRec = record(parentId);
    if (!childRec || !parentRec) return 0;
    // A control cannot go below itself: the render pass and every walk up the tree would loop.
    FrameworkContext* ctx = context();
    std::size_t steps = ctx->registry().size();
    // Walks up from the new parent. Finding the child as any ancestor's parent means the new
    // parent lies below the child, and linking would form a cycle.
    for (const ControlRecord* p = parentRec; p && steps--; p = ctx->registry().find(p->parentId)) {
        if (p->parentId == child) return 0;
    }
    // A control under another parent is taken out first, which may repaint its old window.
    if (childRec->parentId != 0 && childRec->parentId != parentId) {
        removeChild(child, childRec->parentId);
        // Removing repaints the window, whose handlers may unregister either control.
        childRec = record(child);
        parentRec = record(parentId);
        if (!childRec || !parentRec) return 0;
    }
    // parentId is set before the duplicate check, so a child already listed here returns 1 without
    // being flagged.
    childRec->parentId = parentId;
    auto& list = parentRec->childIds;
    if (std::find(list.begin(), list.end(), child) != list.end()) return 1;
    list.push_back(child);
    // Sets the child's compose flags, and the subtree-dirty flag runs up through the new parent.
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
    // Only a child that can be seen needs its picture taken out; a hidden, transparent or unshown
    // child is unlinked straight away.
    if (childRec->visible && childRec->alpha != 0 && childRec->shown) {
        // Recompose the window without the child while the parent still knows where it is.
        childRec->shown = false;
        childRec->markChildrenChanged();
        const ControlRecord* root = record(rootWindowOf(child));
        FrameworkContext* ctx = context();
        const platform::WindowId hwnd = root ? root->windowHandle : 0;
        const bool repainted = hwnd && ctx->windows().exists(hwnd);
        if (repainted) ctx->windows().sendMessage(hwnd, FXM_REPAINT, 1, 0);
        // Handlers the repaint ran may have unregistered either control, so both are looked up
        // again.
        childRec = record(child);
        parentRec = record(parentId);
        // shown is restored, so the child counted as unshown only during that repaint.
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
    // Searched again because the repaint's handlers may have changed the list.
    if (it == list.end()) return 0;
    list.erase(it);
    childRec->parentId = 0;
    return 1;
}

// ---- Geometry -----------------------------------------------------------------------------------

int Control::x(ControlId id) const {
    return field(id, &ControlRecord::x, -1);
}

int Control::y(ControlId id) const {
    return field(id, &ControlRecord::y, -1);
}

int Control::width(ControlId id) const {
    return field(id, &ControlRecord::width, -1);
}

int Control::height(ControlId id) const {
    return field(id, &ControlRecord::height, -1);
}

void Control::setX(int x, ControlId id) {
    // Each single setter goes through setBounds and leaves the other three values as they are.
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
    // Sizes are clamped before comparing, so a width beyond kMaxSide that clamps to the current
    // one changes nothing.
    const int nw = clampSide(width.value_or(rec->width));
    const int nh = clampSide(height.value_or(rec->height));
    // A size change stores all four values, remakes the buffers and invalidates the control before
    // FXM_RESIZED goes out. A handler therefore sees the new size and new buffers.
    if (nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh, target);
        recreateBuffers(target);
        invalidateRect({}, target);
        sendEvent(target, 0, FXM_RESIZED, static_cast<std::uintptr_t>(nw), nh);
    }
    // The resize handler may have unregistered the control or changed its bounds, so the record is
    // read again and compared with what is stored now.
    rec = record(target);
    if (!rec) return;
    // After a resize the stored bounds already match, so this runs for a pure move or when a
    // resize handler changed them. Moving x from 10 to 20 at the same size stores 20 and sends
    // FXM_MOVED.
    if (nx != rec->x || ny != rec->y || nw != rec->width || nh != rec->height) {
        storeBounds(nx, ny, nw, nh, target);
        rec->markChildrenChanged();
        // x goes through intptr_t so a negative x keeps its sign bits in the unsigned parameter.
        sendEvent(target, 0, FXM_MOVED, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nx)),
                  ny);
    }
}

// ---- Flags --------------------------------------------------------------------------------------

void Control::setVisible(bool visible, ControlId id) {
    if (ControlRecord* rec = change(id, &ControlRecord::visible, visible)) rec->markChildrenChanged();
}

bool Control::isVisible(ControlId id) const {
    return field(id, &ControlRecord::visible, false);
}

void Control::setShown(bool shown, ControlId id) {
    if (ControlRecord* rec = change(id, &ControlRecord::shown, shown)) rec->markChildrenChanged();
}

bool Control::isShown(ControlId id) const {
    return field(id, &ControlRecord::shown, false);
}

void Control::setDisabled(bool disabled, ControlId id) {
    // The platform's windows have no disabled state of their own: a disabled skinned window is
    // known by this flag alone.
    ControlRecord* rec = change(id, &ControlRecord::disabled, disabled);
    if (!rec) return;
    rec->markChildrenChanged();
    sendEvent(rec->id, 0, FXM_ENABLE, disabled ? 1 : 0, 0);
}

bool Control::isDisabled(ControlId id) const {
    return field(id, &ControlRecord::disabled, false);
}

bool Control::hasCapture(ControlId id) const {
    return field(id, &ControlRecord::captured, false);
}

bool Control::isPressed(ControlId id) const {
    return field(id, &ControlRecord::pressed, false);
}

bool Control::isHovered(ControlId id) const {
    return field(id, &ControlRecord::hovered, false);
}

void Control::setKeepsFocus(bool keeps, ControlId id) {
    change(id, &ControlRecord::keepsFocus, keeps);
}

bool Control::keepsFocus(ControlId id) const {
    return field(id, &ControlRecord::keepsFocus, false);
}


ControlId Control::rootWindowOf(ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return -1;
    FrameworkContext* ctx = context();
    std::size_t steps = ctx->registry().size();
    // Climbs to a record without a parent. A missing parent stops at the last record found, and
    // the step bound ends the climb in a damaged tree.
    while (rec->parentId != 0 && steps--) {
        const ControlRecord* p = ctx->registry().find(rec->parentId);
        if (!p) break;
        rec = p;
    }
    return rec->id;
}


drawing::RectI Control::bounds(ControlId id) const {
    const ControlRecord* rec = record(id);
    // -1 in every field marks an unknown id.
    return rec ? drawing::RectI{rec->x, rec->y, rec->width, rec->height}
               : drawing::RectI{-1, -1, -1, -1};
}

void Control::storeBounds(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                          std::optional<int> height, ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    rec->x = x.value_or(rec->x);
    rec->y = y.value_or(rec->y);
    // Unlike setBounds, this stores without events, buffer changes or flags, though sizes are
    // still clamped.
    rec->width = clampSide(width.value_or(rec->width));
    rec->height = clampSide(height.value_or(rec->height));
}

void Control::setPreviousBounds(std::optional<float> x, std::optional<float> y,
                                std::optional<float> width, std::optional<float> height,
                                ControlId id) {
    ControlRecord* rec = record(id);
    if (!rec) return;
    drawing::RectF& p = rec->previousBounds;
    // Each empty optional keeps that part of the stored previous bounds.
    p = {x.value_or(p.x), y.value_or(p.y), width.value_or(p.width), height.value_or(p.height)};
}

}  // namespace framework
