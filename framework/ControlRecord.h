#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/Bitmap.h"
#include "drawing/DrawingSurface.h"
#include "drawing/Handles.h"
#include "drawing/RectF.h"
#include "drawing/Region.h"
#include "framework/FrameworkTypes.h"
#include "platform/EventLoop.h"

namespace framework {

class Control;
class ControlRegistry;

// Everything the framework knows about one control, owned by the registry. Control objects hold
// only their id; all framework code reaches the state through this record.
struct ControlRecord {
    // The picture a control paints into: (width+1) x (height+1) logical pixels at the record's
    // scale, premultiplied, and the graphics that draws into them. Empty when the control's size is refused (see
    // Control::kMaxBufferPixels), and after a paint that drew nothing: until something asks
    // for it, or the control may draw again.
    struct ContentBuffer {
        drawing::Bitmap bitmap;
        drawing::CairoContext graphics;
        // Whether the pixels were flushed for reading since the last paint (the "bitmap handle"
        // made from the content on demand).
        bool handleValid = false;
        int width = 0;
        int height = 0;
        // Every pixel is transparent: nothing was painted since the buffer was made or cleared.
        // Lets a container that paints nothing skip clearing and copying its content.
        bool blank = true;
        // Set around one paint: whether the class's paint ran, and whether it was the base
        // paint (which draws nothing).
        bool paintRan = false;
        bool paintDrewNothing = false;
        // Set while the buffer is let go of because the last paint left one colour over the
        // control's width x height and the extra row and column transparent: the compose fills
        // the colour instead of copying it, and the buffer is made again from it as soon as
        // anything needs the pixels.
        std::optional<std::uint32_t> colour;
    };

    // A picture of the old or new look of a control during a transition, with the drawing
    // surface a caller draws it through.
    struct Snapshot {
        drawing::Bitmap bitmap;
        std::unique_ptr<drawing::DrawingSurface> surface;
    };

    struct Transition {
        TransitionMode mode = TransitionMode::Off;
        int phase = 0;  // 1: the new look still has to be captured; 2: blending
        platform::EventLoop::TimerId timerId = 0;
        drawing::RectF rect;
        int currentAlpha = 0;
        int step = 0;
        bool keepOld = false;
        std::vector<Snapshot> snapshots;
    };

    platform::WindowId windowHandle = 0;  // top-level windows only
    int x = 0;  // screen coordinates for a top-level window, else relative to the parent's client
    int y = 0;
    int width = 0;
    int height = 0;
    // Where the parent last composed this control: the compose step repaints the old place of a
    // control that moved.
    drawing::RectF previousBounds;
    std::string kind;
    // Device pixels per logical pixel of every bitmap of the control (the context's scale).
    double scale = 1;
    ControlId id = 0;
    ControlId parentId = 0;
    std::vector<ControlId> childIds;  // z-order: first drawn first, last is topmost
    int alpha = 255;
    ContentBuffer content;
    // The last paint was the base one and nobody else could draw: the content stays
    // transparent, so the control keeps no buffer for it.
    bool paintsNothing = false;
    // Let go of while the content stands for it (a leaf), made again when a compose blends
    // into it.
    drawing::Bitmap composed;
    // A control without children (and without a transition running) composes to exactly its
    // content, so its content buffer stands for the composed bitmap and nothing is copied.
    bool composedIsContent = false;
    // A container without content, fade or transition keeps no composed bitmap either: the
    // parent blends its children straight into its own (see Compositor).
    bool blendThrough = false;
    bool needsCompose = false;
    bool changed = false;          // recomposed since the parent last blended it
    bool childrenChanged = false;  // recompose the whole control
    // This control or one below it has work for the render pass (content dirty or a compose
    // pending). Set up the parent chain whenever such work is marked, recomputed by the render
    // pass, so a window knows whether it has work without walking its tree and the pass skips
    // subtrees without any. It may stay set where nothing is left (that costs one pass), never
    // the other way round.
    bool subtreeDirty = false;
    // The setters of the work flags; each also flags the chain above.
    void markNeedsCompose();
    void markContentDirty();
    void markChildrenChanged() {
        childrenChanged = true;
        markNeedsCompose();
    }
    bool redrawEnabled = true;
    std::optional<drawing::Region> areaRegion;   // what the last compose touched
    std::optional<drawing::Region> dirtyRegion;  // none: the whole control
    // Where the composed bitmap may hold anything but transparent pixels (none: anywhere). A
    // parent blends only this part, so a large container that paints nothing costs only the
    // areas of its children.
    std::optional<drawing::Region> coverage;
    bool contentDirty = false;
    bool sizingActive = false;
    Padding padding;
    EventEntry eventEntry;
    bool hovered = false;
    bool visible = true;
    bool disabled = false;
    bool shown = true;
    bool pressed = false;
    bool captured = false;
    bool keepsFocus = false;
    int disabledAlpha = -1;  // -1: 60 % of alpha
    EventCallback userCallback;
    bool bubble = true;
    std::string tipText;
    Transition transition;

    // The object that registered the record, for the hooks the painting calls (paint through the
    // event entry, onComposed, the control timers of a transition). Cleared when the object
    // unregisters; the registry never outlives the framework context that owns it, and the
    // context tells every owner when it goes.
    Control* owner = nullptr;
    // The registry holding the record, for flagging the controls above; null once taken out.
    const ControlRegistry* registry = nullptr;

    // Whether a control of the size may have buffers at all (see Control::kMaxBufferPixels).
    static bool buffersAllowed(int width, int height);
    bool buffersAllowed() const { return buffersAllowed(width, height); }
    // Whether the content is kept as one opaque colour (see ContentBuffer::colour): it hides
    // whatever lies under the control.
    bool opaqueColour() const { return content.colour && (*content.colour >> 24) == 0xFF; }
    // Make the buffer when there is none and the size allows one; a new one is transparent, or
    // holds the colour the content was kept as.
    void ensureContent();
    void ensureComposed();

    bool isTopLevelWindow() const { return parentId == 0 && kind == kWindowKind; }
    // The picture the parent blends and a window presents.
    const drawing::Bitmap& composedPicture() const {
        return composedIsContent ? content.bitmap : composed;
    }
    // The alpha the parent blends this control with.
    int effectiveAlpha() const {
        if (!disabled) return alpha;
        return disabledAlpha == -1 ? alpha * 6 / 10 : disabledAlpha;
    }
};

}  // namespace framework
