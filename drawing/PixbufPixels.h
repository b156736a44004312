#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "drawing/Bitmap.h"

namespace drawing {

// gdk-pixbuf's straight RGB(A) rows into a premultiplied ARGB bitmap; empty for a pixbuf of
// another layout.
Bitmap bitmapOfPixbuf(const GdkPixbuf* pixbuf);

}  // namespace drawing
