#pragma once

#include <cairo.h>

namespace framework {

// Adds the outline of a rounded rectangle to the current path as a closed sub-path of four
// quarter arcs of the radius: top-left from 180 degrees, top-right from 270, bottom-right from 0,
// bottom-left from 90, each sweeping 90 degrees. A radius of (almost) 0 gives a plain rectangle.
// The radius is not limited to the rectangle: a radius beyond half a side makes the arcs cross,
// as the frame drawing expects of the numbers it passes.
void addRoundedFramePath(cairo_t* cr, float x, float y, float width, float height, float radius);

}  // namespace framework
