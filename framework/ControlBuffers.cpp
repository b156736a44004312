#include "framework/Control.h"

namespace framework {

// ---- Buffers ------------------------------------------------------------------------------------

void Control::createContentBuffer(ControlId id) {
    // A new buffer is transparent, and so is no buffer: the pixels are made when something
    // first paints or asks for them. Most controls never paint (containers), or their picture
    // stands for their composed one, and a tree of a few hundred made them all at once.
    releaseContentBuffer(id);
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
        // The picture the parent blends was this buffer: it is transparent now.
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
    // Made by the first compose that blends into it (see createContentBuffer).
    releaseComposedBitmap(id);
}

}  // namespace framework
