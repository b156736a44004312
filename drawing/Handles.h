#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace drawing {

// Owning handles for the C objects of Cairo, Pango, fontconfig and GObject. Every resource of the
// drawing layer lives in one of these, so no caller frees anything by hand.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const {
        if (p) Free(p);
    }
};

template <typename T, auto Free>
using Handle = std::unique_ptr<T, FreeWith<Free>>;

using CairoContext = Handle<cairo_t, cairo_destroy>;
using CairoSurface = Handle<cairo_surface_t, cairo_surface_destroy>;
using CairoRegion = Handle<cairo_region_t, cairo_region_destroy>;
using CairoPattern = Handle<cairo_pattern_t, cairo_pattern_destroy>;
// Another owner of a graphics that someone else owns: it stays alive while this handle does.
inline CairoContext shareGraphics(cairo_t* cr) {
    return CairoContext(cr ? cairo_reference(cr) : nullptr);
}
using CairoFontOptions = Handle<cairo_font_options_t, cairo_font_options_destroy>;
using PangoFontDescriptionHandle = Handle<PangoFontDescription, pango_font_description_free>;
using PangoAttrListHandle = Handle<PangoAttrList, pango_attr_list_unref>;
using FcPatternHandle = Handle<FcPattern, FcPatternDestroy>;
using FcFontSetHandle = Handle<FcFontSet, FcFontSetDestroy>;
using FcObjectSetHandle = Handle<FcObjectSet, FcObjectSetDestroy>;

// Any GObject (PangoLayout, PangoContext, PangoFontMap, GdkPixbuf, GdkPixbufLoader, ...).
template <typename T>
using GObjectHandle = Handle<T, g_object_unref>;

}  // namespace drawing
