#pragma once

#include "framework/ControlRecord.h"
#include "framework/FrameworkTypes.h"

namespace framework {

class FrameworkContext;

// The render pass and the compose step of the layered painting.
//
// A control has a content buffer (what it paints) and a composed bitmap (its content with its
// visible children blended in), both (width+1) x (height+1) premultiplied pixels, each made only
// when it holds anything: a container that paints nothing has no content buffer, a leaf whose
// content is its picture has no composed bitmap, and neither has a container that paints nothing
// and is not faded: its parent blends its children in its stead. Flags in the record keep the work to what
// changed: content dirty (with an optional dirty region) repaints, needs compose recomposes,
// children changed recomposes all of the control, and changed tells the parent to blend the
// child's area again.
class Compositor {
public:
    explicit Compositor(FrameworkContext& context) : context_(context) {}

    // Depth first, children before parents: repaint dirty content (FXM_PAINT through the event
    // entry, so a callback answering 0 suppresses the paint), compose what needs it, let a
    // top-level window present (onComposed) when `present` is set, and tell the parent. A
    // top-level window rendered without `present` stays marked, so that the next pass presents.
    void render(ControlId id, bool present);

    // Rebuilds the composed bitmap. Fully when the content was repainted or the children changed;
    // otherwise only where changed children are or were, clipped to the client rectangle.
    void compose(ControlId id);

    // The blended picture of a running transition, from the compose step; false when nothing was
    // drawn (the transition just ended and the content is blended normally).
    bool composeTransition(ControlRecord& rec);

private:
    void render(ControlId id, bool present, int depth);
    // A window's first picture: its children from the top down, leaving those an opaque child
    // above wholly covers dirty. The picture is the same, sooner; they are painted in the next
    // pass, which comes at the frame pace since they are still dirty.
    void renderFirstPicture(ControlId id, bool present, int depth);
    void repaintContent(ControlRecord& rec);
    // The paint of a control known to draw nothing, which has no buffer; when it turns out to
    // have drawn, the control is painted again into a buffer of its own.
    void paintWithoutBuffer(ControlRecord& rec);
    // Lets go of the content buffer of a container that painted one colour over itself: the
    // compose fills the colour instead (see ControlRecord::ContentBuffer::colour).
    void keepAsColour(ControlRecord& rec);
    // Copies the content into the composed bitmap inside `area` (for a window: the client part
    // faded by its alpha); the bitmap then counts as covered everywhere.
    void drawContent(ControlRecord& rec, const drawing::Region& area);
    // Whether the control keeps no composed bitmap: its parent blends its children in its stead.
    bool blendsThrough(const ControlRecord& rec, bool transitionRunning) const;
    // Blends the children of `rec` (at `originX`, `originY` in the target) into the target's
    // composed bitmap inside `clip`, going through the children that blend through.
    void blendChildren(ControlRecord& target, const ControlRecord& rec, int originX, int originY,
                       const drawing::Region& clip, int depth);
    // Makes the composed bitmap transparent, inside `area` only when given.
    void clearComposed(ControlRecord& rec, const drawing::Region* area);
    // A child wholly outside its parent's client area (a panel slid out of the window) can show
    // nothing: its subtree keeps no bitmaps and is not composed, only marked to be painted and
    // composed in full once it is back in view (moving it marks it again). Its parent still
    // hears of a move, to repaint where the child was.
    void shelve(ControlRecord& rec, int depth);
    // Lets go of the content and composed bitmaps of the control and all below it, each to be
    // painted and composed in full the next time it is rendered.
    void releaseBitmapsBelow(ControlRecord& rec, int depth);

    FrameworkContext& context_;
};

}  // namespace framework
