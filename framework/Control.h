#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/RectF.h"
#include "framework/ControlRecord.h"
#include "framework/FrameworkTypes.h"
#include "platform/EventLoop.h"
#include "platform/WindowSystem.h"

namespace framework {

class FrameworkContext;
class InputRouter;

// The base of every drawn element: the skinned window, the picture button and every control.
//
// A control is this object plus one record in the framework's registry. The object holds only
// its id and its bindings; geometry, tree links, flags, buffers and callbacks live in the record,
// and every operation looks the record up by id. Most operations take a trailing id that
// defaults to the control itself (kSelf) and work on any registered control. An unknown id makes
// an operation do nothing; getters then answer -1, false, null or empty text.
//
// Setters compare with the stored value and mark nothing when it is unchanged; otherwise they
// store it and mark the control for the next render pass. Nothing is drawn outside a render pass.
//
// The object is owned by whoever made it; destroying it unregisters it. Everything runs on the
// user-interface thread, timers included (they are event-loop timers).
//
// The implementation is spread by job: Control.cpp (entries, bindings, timers, registration,
// invalidation, input and tips), ControlTree.cpp (the tree, geometry, positions and flags of the
// record), ControlTransitions.cpp (cross-fades and their snapshots), ControlBuffers.cpp (the
// content buffer and the composed bitmap).
class Control {
public:
    using TimerId = platform::EventLoop::TimerId;

    // A side larger than this is clamped to it: the buffers are one pixel larger, and the
    // drawing layer's largest bitmap side is 16384.
    static constexpr int kMaxSide = drawing::Bitmap::kMaxSide - 1;
    // A control whose buffers would hold more pixels than this keeps its geometry but gets no
    // buffers (it draws nothing), so that a bad size never turns into a giant allocation. 8K x 4K.
    static constexpr std::int64_t kMaxBufferPixels = 8193LL * 4097LL;

    // Uses the current framework context, taken when the control registers.
    Control();
    explicit Control(FrameworkContext& context);
    virtual ~Control();
    // Two objects must never share one record.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // ---- Message and timer entries -----------------------------------------------------------

    // The procedure of a system window the framework took over. The base hands every message to
    // the control's own dispatchMessage; the skinned window's routing replaces it with the full
    // hit-testing, hover, press and capture handling.
    virtual std::intptr_t hostWindowProc(platform::WindowId hwnd, std::uint32_t msg,
                                         std::uintptr_t wParam, std::intptr_t lParam);
    // The message entry of this control (its event entry leads here): preFilterMessage, then
    // handleMessage, then the user callback (not for a skinned window, which calls its callback
    // in its own handler), then, with bubbling on, the callback of the top-level window; and for
    // FXM_PAINT addressed to this control, paint. Returns 0 when a stage stopped the message.
    int dispatchMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                        std::uintptr_t wParam, std::intptr_t lParam);
    void windowTimerEntry();
    // Every tick of every control timer: onMediaTimer, then the transition's tick handling.
    int mediaTimerEntry(TimerId timerId);

    // Hook: a tick of the window timer (windowTimerEntryPointer). Does nothing here; the skinned
    // window renders and presents.
    virtual void onWindowTimer();
    // Hook: a tick of one of this control's timers (startMediaTimer). Does nothing here.
    virtual void onMediaTimer(TimerId timerId, std::intptr_t user);
    // Hook: first look at every message of dispatchMessage; 0 drops it. Returns 1 here.
    virtual int preFilterMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                                 std::uintptr_t wParam, std::intptr_t lParam);
    // Hook: the class's message handler, before the callbacks; 0 stops the message. Returns 1
    // here.
    virtual int handleMessage(platform::WindowId hwnd, ControlId id, std::uint32_t msg,
                              std::uintptr_t wParam, std::intptr_t lParam);

    // Control timers: periodic event-loop timers that call mediaTimerEntry. They die with the
    // control: unregistering kills them, so no tick reaches a control after it unregistered.
    // Returns 0 (and starts nothing) for an interval below 1 ms or an unregistered control.
    TimerId startMediaTimer(int intervalMs);
    void stopMediaTimer(TimerId timerId);
    const std::vector<TimerId>& mediaTimers() const { return mediaTimers_; }

    // The bindings: plain callables bound to this object. They stay safe to call after the
    // object unregistered or died; they then do nothing (answering 0).
    std::function<void()> windowTimerEntryPointer();
    void releaseWindowTimerEntry();
    platform::MessageHandler windowProcEntryPointer();
    void releaseWindowProcEntry();

    // Calls the target's event entry with (hwnd, target, msg, wParam, lParam); -1 if the target
    // is unknown.
    int sendEvent(ControlId target, platform::WindowId hwnd, std::uint32_t msg,
                  std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // ---- Registration -------------------------------------------------------------------------

    // Registers this object with a new id (or answers the id it already has): a record with the
    // defaults (alpha 255, disabled alpha -1, visible, shown, bubbling, redraw enabled), the
    // bounds and buffers of (width+1) x (height+1) pixels. 0 when no framework context exists.
    ControlId registerControl(int x, int y, int width, int height, const std::string& kind);
    // Stops the transition, kills the control timers, takes the control out of its parent and
    // leaves its children parentless (still registered), deletes the record and releases the
    // bindings. Nothing for an unregistered object.
    void unregisterControl();

    // ---- Painting (see Compositor) ------------------------------------------------------------

    // Marks the content for repainting, only while redraw is enabled. A rectangle limits the
    // repaint to the pixels it touches (united with earlier ones); none means the whole control.
    void invalidateRect(std::optional<drawing::RectF> rect = {}, ControlId id = kSelf);
    // Hook: draws this control's content into contentGraphics(), which is already cleared and
    // clipped to the part being repainted (state changes are undone afterwards). Called only by
    // the render pass, through the FXM_PAINT message. Draws nothing here, and tells the render
    // pass so (a container without paint and without callback then costs only its children): an
    // override that draws must not call it.
    virtual void paint();
    void markNeedsCompose(ControlId id = kSelf);
    void markChildrenChanged(ControlId id = kSelf);
    void compose(ControlId id = kSelf);

    // ---- Window fields (top-level windows only) ----------------------------------------------

    void setSizingActive(bool active, ControlId id = kSelf);
    void setWindowHandle(platform::WindowId hwnd, ControlId id = kSelf);
    // The system window of a top-level window; -1 for any other control or an unknown id.
    std::int64_t windowHandle(ControlId id = kSelf) const;

    // ---- Positions ----------------------------------------------------------------------------

    // Adds the control's screen position to x and y.
    void screenPosition(int& x, int& y, ControlId id = kSelf) const;
    // Adds the control's position relative to its top-level window's rectangle.
    void windowPosition(int& x, int& y, ControlId id = kSelf) const;
    // The cursor relative to the control.
    void cursorPosition(int& x, int& y, ControlId id = kSelf) const;

    // ---- Input state ---------------------------------------------------------------------------

    // Marks the control as holding the capture and captures the mouse for hwnd, through the
    // input routing of the control's skinned window when it is in one.
    void captureMouse(platform::WindowId hwnd, ControlId id = kSelf);
    // Asks the control's top-level window to make the control its pressed (focused) control:
    // FXM_SETFOCUS with the id in wParam to the window's event entry, which the skinned window
    // handles. Nothing when the root is not a skinned window.
    void requestFocus(ControlId id = kSelf);
    // The same with FXM_KILLFOCUS: the window clears its pressed control.
    void clearFocus(ControlId id = kSelf);
    // Hook: the input routing of a top-level window, the owner of its hover, press, capture,
    // focus and sizing state. None here; the skinned window has one.
    virtual InputRouter* inputRouter();

    // ---- Padding and tree ----------------------------------------------------------------------

    void setPadding(std::optional<int> left, std::optional<int> top = {},
                    std::optional<int> right = {}, std::optional<int> bottom = {},
                    ControlId id = kSelf);
    Padding padding(ControlId id = kSelf) const;

    // Moves the control to `index` (clamped) in its parent's child list.
    void setZIndex(int index, ControlId id = kSelf);
    int zIndex(ControlId id = kSelf) const;
    void setAlpha(int alpha, ControlId id = kSelf);
    int alpha(ControlId id = kSelf) const;
    // Alpha while disabled; -1 means 60 % of alpha.
    void setDisabledAlpha(int alpha, ControlId id = kSelf);
    int disabledAlpha(ControlId id = kSelf) const;
    void setKind(const std::string& kind, ControlId id = kSelf);
    std::string kind(ControlId id = kSelf) const;
    ControlId parent(ControlId id = kSelf) const;
    ControlId id() const { return id_; }
    // Copies the child list (bottom first); the count, or -1 for an unknown id.
    int children(std::vector<ControlId>& out, ControlId id = kSelf) const;
    void setEventCallback(EventCallback callback, ControlId id = kSelf);
    EventCallback eventCallback(ControlId id = kSelf) const;
    void setBubbleEvents(bool bubble, ControlId id = kSelf);
    bool bubbleEvents(ControlId id = kSelf) const;
    void setTipText(const std::string& text, ControlId id = kSelf);
    std::string tipText(ControlId id = kSelf) const;
    // Makes `child` the topmost child of `parent`, taking it from its old parent first. Refused
    // (0) for equal or unknown ids and when `child` is `parent` or one of its ancestors.
    int addChild(ControlId child, ControlId parent = kSelf);
    // 0 when nothing was removed.
    int removeChild(ControlId child, ControlId parent = kSelf);

    // ---- Geometry ------------------------------------------------------------------------------

    int x(ControlId id = kSelf) const;
    int y(ControlId id = kSelf) const;
    int width(ControlId id = kSelf) const;
    int height(ControlId id = kSelf) const;
    void setX(int x, ControlId id = kSelf);
    void setY(int y, ControlId id = kSelf);
    void setWidth(int width, ControlId id = kSelf);
    void setHeight(int height, ControlId id = kSelf);
    // Hook: moves and sizes the control; omitted values stay. A new size remakes the buffers,
    // repaints and sends FXM_RESIZED; a new position alone marks the control for composing and
    // sends FXM_MOVED. Negative sizes count as 0; sides are clamped to kMaxSide.
    virtual void setBounds(std::optional<int> x, std::optional<int> y = {},
                           std::optional<int> width = {}, std::optional<int> height = {},
                           ControlId id = kSelf);

    // ---- Flags ---------------------------------------------------------------------------------

    // Hook: shows or hides the control; the skinned window also shows or hides its system window.
    virtual void setVisible(bool visible, ControlId id = kSelf);
    bool isVisible(ControlId id = kSelf) const;
    void setShown(bool shown, ControlId id = kSelf);
    bool isShown(ControlId id = kSelf) const;
    // A disabled control is skipped by hit testing and drawn with its disabled alpha; the change
    // is announced with FXM_ENABLE.
    void setDisabled(bool disabled, ControlId id = kSelf);
    bool isDisabled(ControlId id = kSelf) const;
    bool hasCapture(ControlId id = kSelf) const;
    bool isPressed(ControlId id = kSelf) const;
    bool isHovered(ControlId id = kSelf) const;
    void setKeepsFocus(bool keeps, ControlId id = kSelf);
    bool keepsFocus(ControlId id = kSelf) const;

    // ---- Tooltip -------------------------------------------------------------------------------

    // Attaches the process-wide tip to a rectangle at (x, y) from the control's window position;
    // width and height default to the control's.
    void showTip(platform::WindowId hwnd, const std::string& text, int x, int y,
                 std::optional<int> width = {}, std::optional<int> height = {},
                 ControlId id = kSelf);
    void hideTip(ControlId id = kSelf);

    // Turns recording of invalidations on or off. Turning it on with invalidateNow repaints
    // (the rectangle, or the whole control).
    void setRedrawEnabled(bool enabled, bool invalidateNow = true,
                          std::optional<drawing::RectF> rect = {}, ControlId id = kSelf);
    // The control without parent at the top of the id's tree; -1 if unknown.
    ControlId rootWindowOf(ControlId id = kSelf) const;
    // The render pass over the tree below the id: see Compositor::render.
    void render(ControlId id = kSelf, bool present = true);
    // Hook: a top-level window composed during a presenting render pass. Does nothing here; the
    // skinned window presents.
    virtual void onComposed();
    // Hook: a top-level window is about to be composed. Does nothing here; the skinned window
    // chooses the picture it is composed into.
    virtual void beforeCompose() {}
    // x, y, width, height; all -1 for an unknown id.
    drawing::RectI bounds(ControlId id = kSelf) const;
    // Writes the bounds without any notification (sizes are clamped as in setBounds).
    void storeBounds(std::optional<int> x, std::optional<int> y = {}, std::optional<int> width = {},
                     std::optional<int> height = {}, ControlId id = kSelf);
    void setPreviousBounds(std::optional<float> x, std::optional<float> y = {},
                           std::optional<float> width = {}, std::optional<float> height = {},
                           ControlId id = kSelf);
    EventEntry eventEntryPointer() const { return eventEntry_; }

    // ---- Transitions (see Compositor) ---------------------------------------------------------

    // Whether a transition runs (a timer or a mode); the mode goes to `mode` when it is not Off.
    bool transitionState(TransitionMode* mode = nullptr, ControlId id = kSelf) const;
    void stopTransition(ControlId id = kSelf);
    // Cross-fades the rectangle from the current content to what the next paint draws. Started
    // again while running, it restarts from the content as it is now.
    void startCrossFade(int intervalMs = 10, int step = 25, std::optional<drawing::RectF> rect = {},
                        bool keepOld = false, ControlId id = kSelf);
    // Phase 0 prepares three snapshots of the rectangle's size and answers a graphics for each:
    // the caller draws the old look into the first, the new look into the second and an overlay
    // into the third. Phase 1 closes them and starts the fade. Any call stops a running
    // transition timer first.
    std::array<cairo_t*, 3> startSnapshotFade(int phase, int intervalMs = 10, int step = 25,
                                              std::optional<drawing::RectF> rect = {},
                                              bool keepOld = false, ControlId id = kSelf);
    int onTransitionTick(TimerId timerId);
    bool composeTransition(ControlId id = kSelf);
    void addSnapshot(int width, int height, ControlId id = kSelf);
    void removeSnapshot(int index, ControlId id = kSelf);
    void replaceSnapshot(int index, int width, int height, ControlId id = kSelf);
    void clearSnapshots(ControlId id = kSelf);

    // ---- Buffers --------------------------------------------------------------------------------

    void createContentBuffer(ControlId id = kSelf);
    // Content buffer and composed bitmap at the current size.
    void recreateBuffers(ControlId id = kSelf);
    void recreateContentBuffer(ControlId id = kSelf);
    void releaseContentBuffer(ControlId id = kSelf);
    // The content surface, flushed for reading; null without a buffer.
    cairo_surface_t* contentBitmapHandle(ControlId id = kSelf);
    void releaseContentBitmapHandle(ControlId id = kSelf);
    const drawing::Bitmap* contentBitmap(ControlId id = kSelf) const;
    // Null for an unknown id or a control without buffers.
    cairo_t* contentGraphics(ControlId id = kSelf) const;
    const drawing::Bitmap* composedBitmap(ControlId id = kSelf) const;
    // What the last compose of the control rebuilt, in its own coordinates; for a top-level
    // window, the part of the picture to present. Null before the first compose.
    const drawing::Region* composedArea(ControlId id = kSelf) const;
    void releaseComposedBitmap(ControlId id = kSelf);
    void recreateComposedBitmap(ControlId id = kSelf);
    void createComposedBitmap(ControlId id = kSelf);

    // ---- Conveniences for the control itself ---------------------------------------------------

    // Marks the control and asks its top-level window to render now (FXM_FLUSH).
    void requestRepaint();
    void invalidateAndRepaint(std::optional<drawing::RectF> rect = {});

    // The framework context the control works in: the one it registered in, else the one it was
    // made with, else the current one. Null when there is none.
    FrameworkContext* context() const;

protected:
    // The record of an id (kSelf: this control), or null.
    ControlRecord* record(ControlId id = kSelf) const;
    ControlId resolve(ControlId id) const { return id == kSelf ? id_ : id; }

private:
    // A field of the id's record, or `fallback` for an unknown id: what every getter answers.
    template <typename T>
    T field(ControlId id, T ControlRecord::*member, std::type_identity_t<T> fallback) const {
        const ControlRecord* rec = record(id);
        return rec ? rec->*member : fallback;
    }
    // Stores `value` in a field of the id's record. The record when that changed the field, so
    // the caller can mark what the change needs; null when the value was already there or the
    // id is unknown.
    template <typename T>
    ControlRecord* change(ControlId id, T ControlRecord::*member,
                          const std::type_identity_t<T>& value) {
        ControlRecord* rec = record(id);
        if (!rec || rec->*member == value) return nullptr;
        rec->*member = value;
        return rec;
    }
    // Adds the control's position to x and y: on the screen, or inside its top-level window.
    void addPosition(int& x, int& y, ControlId id, bool onScreen) const;

    friend class FrameworkContext;

    // The rectangle of a transition: the given one, or the whole buffer.
    static drawing::RectF transitionRect(const ControlRecord& rec,
                                         std::optional<drawing::RectF> rect);
    void killMediaTimers();

    FrameworkContext* context_ = nullptr;
    ControlId id_ = 0;
    // Bindings capture a weak reference to this token: once it is replaced (on unregister) or
    // gone (the object died), old bindings do nothing.
    std::shared_ptr<int> bindingToken_;
    EventEntry eventEntry_;
    std::function<void()> windowTimerEntry_;
    platform::MessageHandler windowProcEntry_;
    std::vector<TimerId> mediaTimers_;
};

}  // namespace framework
