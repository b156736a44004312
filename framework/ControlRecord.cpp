/*
 * Marks the record's work flags and makes its bitmaps only when they are needed. Marking a compose
 * flags the whole parent chain through the registry, or only this record once it has been taken
 * out. The ensure methods return early when a buffer exists or the size is refused, so they can be
 * called before every use.
 */
#include "framework/ControlRecord.h"

#include "framework/Control.h"
#include "framework/ControlRegistry.h"
#include "framework/PixelCopy.h"

namespace framework {

void ControlRecord::markNeedsCompose() {
    needsCompose = true;
    if (registry) {
        registry->flagUpward(*this);
    } else {
        subtreeDirty = true;
    }
}

void ControlRecord::markContentDirty() {
    contentDirty = true;
    markNeedsCompose();
}

bool ControlRecord::buffersAllowed(int width, int height) {
    // Buffers carry an extra row and column, so a 99 x 49 control counts 100 x 50 = 5000 pixels,
    // multiplied in 64 bits.
    const std::int64_t pixels = static_cast<std::int64_t>(width + 1) * (height + 1);
    return pixels <= Control::kMaxBufferPixels;
}

void ControlRecord::ensureContent() {
    if (!content.bitmap.isEmpty() || !buffersAllowed()) return;
    drawing::Bitmap bitmap(width + 1, height + 1, scale);
    // A bitmap that could not be made leaves the content empty and any kept colour in place.
    if (bitmap.isEmpty()) return;
    content.blank = true;
    // A kept colour fills only width x height, so the extra row and column stay transparent.
    if (content.colour) {
        fillPixels(bitmap, drawing::Region(drawing::RectI{0, 0, width, height}), *content.colour);
        content.blank = false;
        content.colour.reset();
    }
    content.graphics = bitmap.newGraphics();
    content.width = bitmap.width();
    content.height = bitmap.height();
    content.bitmap = std::move(bitmap);
}

void ControlRecord::ensureComposed() {
    if (!composed.isEmpty() || !buffersAllowed()) return;
    composed = drawing::Bitmap(width + 1, height + 1, scale);
    coverage.emplace();
}

}  // namespace framework
