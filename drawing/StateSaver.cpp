/*
 * Pairs cairo_save with cairo_restore over an object's lifetime, clearing the path at both ends.
 */
#include "drawing/StateSaver.h"

namespace drawing {

StateSaver::StateSaver(cairo_t* cr) : cr_(cr) {
    if (!cr_) return;
    cairo_save(cr_);
    cairo_new_path(cr_);
}

StateSaver::~StateSaver() {
    if (!cr_) return;
    cairo_restore(cr_);
    cairo_new_path(cr_);
}

}  // namespace drawing
