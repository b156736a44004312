#include "framework/Compositor.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "drawing/Painting.h"
#include "drawing/StateSaver.h"
#include "framework/Control.h"
#include "framework/FrameworkContext.h"
#include "framework/PixelCopy.h"

namespace framework {

namespace {

// The tree cannot hold cycles (addChild refuses them); the limit only keeps a damaged tree from
// exhausting the stack.
constexpr int kMaxDepth = 256;

drawing::RectI clientRect(const ControlRecord& rec) {
    const Padding& p = rec.padding;
    return {p.left, p.top, rec.width - p.right - p.left, rec.height - p.bottom - p.top};
}

bool boundsMoved(const ControlRecord& c) {
    constexpr float kTolerance = 1e-7f;
    const drawing::RectF& p = c.previousBounds;
    return std::fabs(p.x - c.x) > kTolerance || std::fabs(p.y - c.y) > kTolerance ||
           std::fabs(p.width - c.width) > kTolerance || std::fabs(p.height - c.height) > kTolerance;
}

bool outsideClient(const ControlRecord& parent, const ControlRecord& child) {
    const drawing::RectI client = clientRect(parent);
    const long long left = static_cast<long long>(child.x) + parent.padding.left;
    const long long top = static_cast<long long>(child.y) + parent.padding.top;
    return left >= client.x + client.width || top >= client.y + client.height ||
           left + child.width + 1 <= client.x || top + child.height + 1 <= client.y;
}

}  // namespace

void Compositor::shelve(ControlRecord& rec, int depth) {
    ControlRecord* parent = context_.registry().find(rec.parentId);
    if (parent && boundsMoved(rec)) {
        // It showed something where it was: the parent repaints that place.
        rec.areaRegion = drawing::Region();
        rec.changed = true;
        parent->markNeedsCompose();
    }
    const std::int64_t held = drawing::Bitmap::liveBytes();
    releaseBitmapsBelow(rec, depth);
    // The pictures of a panel's labels and buttons are blocks amid the heap, which the allocator
    // keeps for itself when freed unless asked to give them back.
    if (drawing::Bitmap::liveBytes() < held) malloc_trim(0);
    // Its work waits until it is back in view; until then the pass has nothing to do here.
    rec.subtreeDirty = false;
}

void Compositor::releaseBitmapsBelow(ControlRecord& rec, int depth) {
    if (depth > kMaxDepth) return;
    // A panel out of view may stay there for hours; painting it again when it comes back costs
    // less than keeping the pixels of every label on it meanwhile. A transition still needs the
    // content it takes its pictures from.
    if (!rec.content.bitmap.isEmpty() && rec.transition.mode == TransitionMode::Off) {
        rec.content = {};
        rec.composedIsContent = false;
        rec.dirtyRegion.reset();
        rec.contentDirty = true;
    }
    if (!rec.composedIsContent) {
        rec.composed = {};
        rec.coverage.emplace();
    }
    rec.needsCompose = true;
    rec.childrenChanged = true;
    rec.subtreeDirty = true;
    for (ControlId childId : rec.childIds) {
        if (ControlRecord* child = context_.registry().find(childId)) {
            releaseBitmapsBelow(*child, depth + 1);
        }
    }
}

void Compositor::render(ControlId id, bool present) {
    render(id, present, 0);
}

void Compositor::render(ControlId id, bool present, int depth) {
    ControlRegistry& registry = context_.registry();
    ControlRecord* rec = registry.find(id);
    if (!rec || depth > kMaxDepth) return;

    const bool firstPicture = rec->isTopLevelWindow() && rec->composed.isEmpty();
    if (firstPicture) {
        renderFirstPicture(id, present, depth);
        rec = registry.find(id);
        if (!rec) return;
    }
    for (std::size_t i = 0; !firstPicture && i < rec->childIds.size(); ++i) {
        ControlRecord* child = registry.find(rec->childIds[i]);
        if (!child || !child->subtreeDirty) continue;  // nothing to do anywhere below it
        if (outsideClient(*rec, *child)) {
            shelve(*child, depth + 1);
            continue;
        }
        const std::size_t count = rec->childIds.size();
        const std::uint64_t generation = registry.generation();
        render(rec->childIds[i], present, depth + 1);
        if (registry.generation() != generation) {
            rec = registry.find(id);
            if (!rec) return;
        }
        if (rec->childIds.size() != count) break;
    }

    if (rec->contentDirty) {
        const std::uint64_t generation = registry.generation();
        repaintContent(*rec);
        if (registry.generation() != generation) {
            rec = registry.find(id);
            if (!rec) return;
        }
    }
    if (rec->needsCompose) {
        compose(id);
        const bool window = rec->isTopLevelWindow();
        if (window && present && rec->owner) {
            rec->owner->onComposed();
            rec = registry.find(id);
            if (!rec) return;
        }
        if (!window || present) rec->needsCompose = false;
        rec->changed = true;
        rec->contentDirty = false;
        rec->childrenChanged = false;
        if (ControlRecord* parent = registry.find(rec->parentId)) parent->markNeedsCompose();
    }
    // Handlers that ran meanwhile may have marked work anywhere; what they marked below is
    // flagged on the children.
    bool below = false;
    for (ControlId childId : rec->childIds) {
        const ControlRecord* child = registry.find(childId);
        if (child && child->subtreeDirty) {
            below = true;
            break;
        }
    }
    rec->subtreeDirty = rec->needsCompose || rec->contentDirty || below;
}

void Compositor::renderFirstPicture(ControlId id, bool present, int depth) {
    ControlRegistry& registry = context_.registry();
    const ControlRecord* rec = registry.find(id);
    if (!rec) return;
    const std::vector<ControlId> children = rec->childIds;
    // What the opaque children above cover, in the window's coordinates.
    drawing::Region covered;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        rec = registry.find(id);
        const ControlRecord* child = registry.find(*it);
        if (!rec || !child || child->parentId != id || !child->visible || !child->shown) continue;
        const drawing::RectI place{rec->padding.left + child->x, rec->padding.top + child->y,
                                   child->width + 1, child->height + 1};
        if (child->subtreeDirty && !outsideClient(*rec, *child)) {
            // Left dirty: the pass after the first picture paints it.
            if (covered.overlap(place) == drawing::Region::Overlap::In) continue;
            render(*it, present, depth + 1);
            child = registry.find(*it);
            if (!child) continue;
        }
        const bool opaque = child->opaqueColour() && child->effectiveAlpha() >= 255 &&
                            child->transition.mode == TransitionMode::Off;
        if (opaque) covered.unite(drawing::RectI{place.x, place.y, child->width, child->height});
    }
}

void Compositor::repaintContent(ControlRecord& rec) {
    rec.content.handleValid = false;
    std::optional<drawing::Region> dirty;
    dirty.swap(rec.dirtyRegion);
    const bool bufferless = rec.paintsNothing && !rec.userCallback && rec.content.bitmap.isEmpty();
    if (!bufferless) rec.ensureContent();
    cairo_t* cr = rec.content.graphics.get();
    if (!cr && !(bufferless && rec.buffersAllowed())) return;  // a refused size
    if (!cr) {
        paintWithoutBuffer(rec);
        return;
    }

    // The paint keeps the clip of the dirty area: pixels outside it stay as they were instead of
    // being drawn over a second time.
    const bool wasBlank = rec.content.blank;
    const drawing::CairoContext held =
        drawing::shareGraphics(cr);  // the paint may remake the buffer
    const ControlId id = rec.id;
    {
        drawing::StateSaver saved(cr);
        if (dirty) {
            drawing::clipToRegion(cr, *dirty);
            if (!wasBlank) drawing::clearClip(cr);
        } else if (!wasBlank) {
            rec.content.bitmap.clear();
        }
        rec.content.paintRan = false;
        rec.content.paintDrewNothing = false;
        EventEntry entry = rec.eventEntry;
        if (entry) entry(0, id, FXM_PAINT, 0, 0);
    }
    const bool broken = drawing::graphicsFailed(cr);

    ControlRecord* now = context_.registry().find(id);
    if (!now || now->content.graphics.get() != cr) return;
    // A paint that put its graphics into an error state would leave the control blank for good.
    if (broken) now->content.graphics = now->content.bitmap.newGraphics();
    // Only the base paint is known to draw nothing. A callback of the control may have drawn
    // (and may have stopped the paint), so the content then counts as drawn.
    const bool drewNothing =
        now->content.paintRan && now->content.paintDrewNothing && !now->userCallback;
    now->content.blank = (dirty ? wasBlank : true) && drewNothing;
    now->paintsNothing = drewNothing;
    if (now->content.blank) {
        // Nothing to keep: the next paints run without a buffer.
        if (now->composedIsContent) {
            now->composedIsContent = false;
            now->coverage.emplace();
        }
        now->content = {};
        return;
    }
    now->content.bitmap.flush();
    now->content.handleValid = true;
    keepAsColour(*now);
}

void Compositor::keepAsColour(ControlRecord& rec) {
    // A leaf's content is its picture, which its parent blends; a window fades part of its
    // content; a transition takes pictures of it.
    if (rec.childIds.empty() || rec.isTopLevelWindow() ||
        rec.transition.mode != TransitionMode::Off) {
        return;
    }
    const std::optional<std::uint32_t> colour =
        uniformColour(rec.content.bitmap, {0, 0, rec.width, rec.height});
    if (!colour) return;
    rec.content.bitmap = {};
    rec.content.graphics = {};
    rec.content.handleValid = false;
    rec.content.colour = colour;
}

void Compositor::paintWithoutBuffer(ControlRecord& rec) {
    const ControlId id = rec.id;
    rec.content.paintRan = false;
    rec.content.paintDrewNothing = false;
    EventEntry entry = rec.eventEntry;
    if (entry) entry(0, id, FXM_PAINT, 0, 0);
    ControlRecord* now = context_.registry().find(id);
    if (!now) return;
    if (now->content.paintRan && now->content.paintDrewNothing && !now->userCallback) return;
    // Something may have drawn after all: paint all of it again, into a buffer.
    now->paintsNothing = false;
    now->content = {};
    now->dirtyRegion.reset();
    repaintContent(*now);
}

void Compositor::drawContent(ControlRecord& rec, const drawing::Region& area) {
    rec.coverage.reset();
    if (rec.content.colour) {
        // As copying the buffer would: the colour over the control, the extra row and column
        // transparent.
        const drawing::RectI body{0, 0, rec.width, rec.height};
        drawing::Region inside = area.copy();
        inside.intersect(body);
        fillPixels(rec.composed, inside, *rec.content.colour);
        drawing::Region edge = area.copy();
        edge.subtract(inside);
        clearPixels(rec.composed, edge);
        return;
    }
    if (!rec.isTopLevelWindow()) {
        copyPixels(rec.composed, rec.content.bitmap, area);
        return;
    }
    // A window fades its client area with its alpha; its frame ring (shadow, border) stays.
    const drawing::RectI client = clientRect(rec);
    drawing::Region inside = area.copy();
    inside.intersect(client);
    copyPixels(rec.composed, rec.content.bitmap, inside, rec.alpha);
    drawing::Region ring = area.copy();
    ring.subtract(inside);
    copyPixels(rec.composed, rec.content.bitmap, ring, 255);
}

void Compositor::clearComposed(ControlRecord& rec, const drawing::Region* area) {
    // Only what may hold anything: the rest of the bitmap is transparent already.
    if (!rec.coverage) {
        if (area) {
            clearPixels(rec.composed, *area);
        } else {
            rec.composed.clear();
        }
    } else if (!rec.coverage->isEmpty()) {
        drawing::Region part = rec.coverage->copy();
        if (area) part.intersect(*area);
        clearPixels(rec.composed, part);
    }
    if (!area) {
        rec.coverage.emplace();
    } else if (rec.coverage) {
        rec.coverage->subtract(*area);
    }
}

void Compositor::compose(ControlId id) {
    ControlRegistry& registry = context_.registry();
    ControlRecord* recPtr = registry.find(id);
    if (!recPtr) return;
    if (recPtr->isTopLevelWindow() && recPtr->owner) {
        recPtr->owner->beforeCompose();
        recPtr = registry.find(id);
        if (!recPtr) return;
    }
    ControlRecord& rec = *recPtr;
    const drawing::RectI whole{0, 0, rec.width + 1, rec.height + 1};
    const drawing::RectI client = clientRect(rec);
    const bool transitionRunning = rec.transition.mode != TransitionMode::Off && rec.transition.timerId != 0;
    const bool leaf = rec.childIds.empty() && !rec.isTopLevelWindow() && !transitionRunning;
    // The composed bitmap was not kept while the content stood for it, or while the parent
    // blended the children through: rebuild all of it.
    const bool wasContent = rec.composedIsContent && !leaf;
    if (wasContent) {
        rec.composedIsContent = false;
        rec.coverage.reset();
    }
    const bool wasThrough = rec.blendThrough && !blendsThrough(rec, transitionRunning);
    if (wasThrough) {
        rec.blendThrough = false;
        rec.coverage.reset();
    }
    const bool full = rec.contentDirty || rec.childrenChanged || wasContent || wasThrough;

    drawing::Region area = full ? drawing::Region(whole) : drawing::Region();
    if (full) rec.areaRegion = area.copy();

    if (!rec.visible || rec.alpha == 0 || !rec.shown) {
        if (rec.blendThrough) {
            rec.blendThrough = false;
            rec.coverage.reset();
        }
        if (rec.composedIsContent) {
            rec.composedIsContent = false;
            rec.coverage.reset();
        }
        if (full) clearComposed(rec, nullptr);
        if (rec.parentId == 0 && !rec.isTopLevelWindow()) rec.areaRegion.reset();
        return;
    }

    const Padding& pad = rec.padding;
    if (!full) {
        // Only where changed children are now and where they were before they moved.
        for (ControlId childId : rec.childIds) {
            ControlRecord* c = registry.find(childId);
            if (!c || !c->changed) continue;
            if (c->areaRegion) {
                drawing::Region childArea = c->areaRegion->copy();
                childArea.translate(pad.left + c->x, pad.top + c->y);
                area.unite(childArea);
            }
            if (boundsMoved(*c)) {
                const drawing::RectF& old = c->previousBounds;
                area.unite(drawing::RectI{
                    pad.left + static_cast<int>(old.x), pad.top + static_cast<int>(old.y),
                    static_cast<int>(old.width) + 1, static_cast<int>(old.height) + 1});
                c->previousBounds = {static_cast<float>(c->x), static_cast<float>(c->y),
                                     static_cast<float>(c->width), static_cast<float>(c->height)};
            }
        }
        area.intersect(client);
        rec.areaRegion = area.copy();
    }

    if (blendsThrough(rec, transitionRunning)) {
        // Its parent blends its children itself; nothing of it is kept.
        rec.blendThrough = true;
        rec.composed = {};
        rec.composedIsContent = false;
        rec.coverage.reset();
        for (ControlId childId : rec.childIds) {
            if (ControlRecord* c = registry.find(childId)) c->changed = false;
        }
        return;
    }
    rec.blendThrough = false;

    if (leaf && !rec.content.blank && !rec.content.bitmap.isEmpty()) {
        // Nothing to add to the content: the parent blends the content buffer itself.
        if (full) {
            rec.composedIsContent = true;
            rec.coverage.reset();
            rec.composed = {};
        }
        return;
    }
    if (rec.composedIsContent) {
        // A leaf whose content went blank: its composed bitmap is stale.
        rec.composedIsContent = false;
        rec.coverage.reset();
    }

    // A transparent leaf needs no picture: the parent skips what it does not cover.
    if (!leaf || !rec.content.blank) rec.ensureComposed();

    bool transitionDrew = false;
    if (rec.childrenChanged && transitionRunning) transitionDrew = composeTransition(rec);
    if (!transitionDrew) {
        if (!rec.content.blank) {
            drawContent(rec, area);
        } else {
            clearComposed(rec, full ? nullptr : &area);
        }
    }

    const bool canDraw = !rec.composed.isEmpty();
    const drawing::Region clip = full ? drawing::Region(client) : std::move(area);
    for (ControlId childId : rec.childIds) {
        if (ControlRecord* c = registry.find(childId)) c->changed = false;
    }
    if (canDraw) blendChildren(rec, rec, 0, 0, clip, 0);
    // A root that is not a window has nobody to report its area to. A window keeps it: it is
    // what changed on the screen since the last present.
    if (rec.parentId == 0 && !rec.isTopLevelWindow()) rec.areaRegion.reset();
}

bool Compositor::blendsThrough(const ControlRecord& rec, bool transitionRunning) const {
    // Blending the children one by one onto the parent gives the picture blending them into a
    // bitmap of their own and that onto the parent would (source-over is associative), as long
    // as nothing of the control's own is in between: no content, no fade, no transition. A
    // content of one opaque colour is no obstacle either: the parent fills it in first, which
    // is what the bitmap's opaque pixels would replace the parent's with. A window or a root has
    // no parent to blend into.
    return rec.parentId != 0 && !rec.isTopLevelWindow() && !rec.childIds.empty() &&
           !transitionRunning && (rec.content.blank || rec.opaqueColour()) &&
           rec.effectiveAlpha() >= 255 && rec.visible && rec.shown;
}

void Compositor::blendChildren(ControlRecord& target, const ControlRecord& rec, int originX,
                               int originY, const drawing::Region& clip, int depth) {
    if (depth > kMaxDepth) return;
    ControlRegistry& registry = context_.registry();
    const Padding& pad = rec.padding;
    for (ControlId childId : rec.childIds) {
        const ControlRecord* c = registry.find(childId);
        if (!c || !c->visible || c->alpha == 0 || !c->shown) continue;
        const int alpha = std::clamp(c->effectiveAlpha(), 0, 255);
        if (alpha == 0) continue;
        const drawing::RectI place{originX + pad.left + c->x, originY + pad.top + c->y,
                                   c->width + 1, c->height + 1};
        if (c->blendThrough) {
            if (c->content.colour) {
                drawing::Region body = clip.copy();
                body.intersect(drawing::RectI{place.x, place.y, c->width, c->height});
                fillPixels(target.composed, body, *c->content.colour);
                if (target.coverage) target.coverage->unite(body);
            }
            drawing::RectI inner = clientRect(*c);
            inner.x += place.x;
            inner.y += place.y;
            if (clip.overlap(inner) == drawing::Region::Overlap::Out) continue;
            drawing::Region innerClip = clip.copy();
            innerClip.intersect(inner);
            blendChildren(target, *c, place.x, place.y, innerClip, depth + 1);
            continue;
        }
        if (c->coverage && c->coverage->isEmpty()) continue;
        const drawing::Region::Overlap overlap = clip.overlap(place);
        if (overlap == drawing::Region::Overlap::Out) continue;
        // What to blend: the child's covered part, inside the clip.
        if (!c->coverage && overlap == drawing::Region::Overlap::In) {
            blendPixels(target.composed, c->composedPicture(), place.x, place.y, alpha, nullptr);
            if (target.coverage) target.coverage->unite(place);
            continue;
        }
        drawing::Region part =
            c->coverage ? c->coverage->copy() : drawing::Region({0, 0, place.width, place.height});
        part.translate(place.x, place.y);
        part.intersect(clip);
        if (part.isEmpty()) continue;
        blendPixels(target.composed, c->composedPicture(), place.x, place.y, alpha, &part);
        if (target.coverage) target.coverage->unite(part);
    }
}

bool Compositor::composeTransition(ControlRecord& rec) {
    ControlRecord::Transition& t = rec.transition;
    const drawing::RectI r{static_cast<int>(t.rect.x), static_cast<int>(t.rect.y),
                           static_cast<int>(t.rect.width), static_cast<int>(t.rect.height)};
    if (t.mode == TransitionMode::CrossFade && t.phase == 1) {
        // The new look, painted by the render pass that just ran.
        if (t.snapshots.size() >= 2) blitPixels(t.snapshots[1].bitmap, 0, 0, rec.content.bitmap, r);
        t.currentAlpha = 0;
        t.phase = 2;
    }
    t.currentAlpha = std::min(t.currentAlpha + std::max(t.step, 1), 255);
    if (t.currentAlpha >= 255) {
        t.mode = TransitionMode::Off;
        t.phase = 0;
        t.snapshots.clear();
        return false;
    }

    // The content as usual, then the rectangle replaced by the mix of the snapshots.
    const drawing::RectI whole{0, 0, rec.width + 1, rec.height + 1};
    drawing::Region area = rec.areaRegion ? rec.areaRegion->copy() : drawing::Region(whole);
    drawContent(rec, area);  // also marks the whole bitmap as covered
    drawing::Region inside = area.copy();
    inside.intersect(r);
    clearPixels(rec.composed, inside);
    if (inside.isEmpty()) return true;
    const int alphas[3] = {t.keepOld ? 255 : 255 - t.currentAlpha, t.currentAlpha, 255};
    const std::size_t count = t.mode == TransitionMode::SnapshotFade ? 3 : 2;
    for (std::size_t i = 0; i < count && i < t.snapshots.size(); ++i) {
        blendPixels(rec.composed, t.snapshots[i].bitmap, r.x, r.y, alphas[i], &inside);
    }
    return true;
}

}  // namespace framework
