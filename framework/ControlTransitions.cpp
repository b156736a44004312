/*
 * Runs two kinds of fade on a control's transition state. A cross-fade captures the old content
 * itself; a snapshot fade hands out three graphics in phase 0 for the caller to draw through, then
 * starts on a second call. Both stop a running timer, start a media timer on the owner and flag a
 * full recompose. Each tick of that timer flags it again, and the Compositor does the blending.
 * The snapshot helpers add, replace or drop pictures, leaving a bitmap empty when its size is
 * refused.
 */
#include "framework/Control.h"

#include <algorithm>

#include "framework/Compositor.h"
#include "framework/FrameworkContext.h"
#include "framework/PixelCopy.h"

namespace framework {

// ---- Transitions --------------------------------------------------------------------------------

drawing::RectF Control::transitionRect(const ControlRecord& rec,
                                       std::optional<drawing::RectF> rect) {
    if (rect) return *rect;
    // Without a rect the fade covers the whole buffer, extra row and column included, so a 100 x
    // 50 control gives 0, 0, 101, 51.
    return {0, 0, static_cast<float>(rec.width + 1), static_cast<float>(rec.height + 1)};
}

bool Control::transitionState(TransitionMode* mode, ControlId id) const {
    const ControlRecord* rec = record(id);
    if (!rec) return false;
    const TransitionMode current = rec->transition.mode;
    // mode is written only while a transition is on, yet the result stays true while a timer is
    // left over after the mode went Off.
    if (mode && current != TransitionMode::Off) *mode = current;
    return rec->transition.timerId != 0 || current != TransitionMode::Off;
}

void Control::stopTransition(ControlId id) {
    ControlRecord* rec = record(id);
    // Without a running timer nothing is reset, so a prepared snapshot fade keeps its mode and
    // snapshots.
    if (!rec || !rec->transition.timerId) return;
    if (rec->owner) rec->owner->stopMediaTimer(rec->transition.timerId);
    rec->transition.timerId = 0;
    rec->transition.mode = TransitionMode::Off;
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
    // The rect is truncated toward zero into whole pixels, both for the copy and for the snapshot
    // sizes.
    const drawing::RectI area{static_cast<int>(t.rect.x), static_cast<int>(t.rect.y),
                              static_cast<int>(t.rect.width), static_cast<int>(t.rect.height)};
    // Two snapshots of the rect's size; only the first is filled here, with the old look.
    addSnapshot(area.width, area.height, target);
    addSnapshot(area.width, area.height, target);
    // The old look: the content as it is now (made again if it was kept as a colour).
    rec->ensureContent();
    blitPixels(t.snapshots[0].bitmap, 0, 0, rec->content.bitmap, area);
    t.mode = TransitionMode::CrossFade;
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
    // Every path returns null graphics except phase 0 with a registered owner.
    std::array<cairo_t*, 3> graphics{};
    const ControlId target = resolve(id);
    ControlRecord* rec = record(target);
    if (!rec || !rec->owner) return graphics;
    ControlRecord::Transition& t = rec->transition;
    if (t.timerId) {
        rec->owner->stopMediaTimer(t.timerId);
        t.timerId = 0;
        // Unlike the cross-fade, the mode goes Off too, so a nonzero-phase call made while a fade
        // runs starts nothing.
        t.mode = TransitionMode::Off;
    }
    // Phase 0 prepares three snapshots with surfaces; the caller draws the pictures through the
    // returned graphics before calling again with another phase.
    if (phase == 0) {
        clearSnapshots(target);
        t.rect = transitionRect(*rec, rect);
        for (int i = 0; i < 3; ++i) {
            addSnapshot(static_cast<int>(t.rect.width), static_cast<int>(t.rect.height), target);
            ControlRecord::Snapshot& snapshot = t.snapshots.back();
            snapshot.surface = std::make_unique<drawing::DrawingSurface>();
            graphics[i] = snapshot.surface->createWithGraphics(snapshot.bitmap);
        }
        t.mode = TransitionMode::SnapshotFade;
        t.keepOld = keepOld;
    } else if (t.mode == TransitionMode::SnapshotFade) {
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
    // Ticks of other timers also arrive here; only a matching id flags a recompose.
    if (t.mode == TransitionMode::Off && t.timerId) {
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
    // One is taken off each side because buffersAllowed adds the extra row and column itself, so a
    // 101 x 51 snapshot is checked as 101 x 51 pixels. A refused size still adds a snapshot with
    // an empty bitmap, so indexes stay in step.
    if (width > 0 && height > 0 && ControlRecord::buffersAllowed(width - 1, height - 1)) {
        snapshot.bitmap = drawing::Bitmap(width, height, rec->scale);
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
    // Out-of-range indexes are ignored; the new snapshot replaces the old bitmap and surface.
    if (!rec || index < 0 || index >= static_cast<int>(rec->transition.snapshots.size())) return;
    ControlRecord::Snapshot snapshot;
    if (width > 0 && height > 0 && ControlRecord::buffersAllowed(width - 1, height - 1)) {
        snapshot.bitmap = drawing::Bitmap(width, height, rec->scale);
    }
    rec->transition.snapshots[index] = std::move(snapshot);
}

void Control::clearSnapshots(ControlId id) {
    if (ControlRecord* rec = record(id)) rec->transition.snapshots.clear();
}

}  // namespace framework
