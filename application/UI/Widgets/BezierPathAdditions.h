#pragma once
// Path drawing the toolkit shares: a rounded rectangle whose corners are rounded one by one, and
// a two-colour gradient fill along the y axis of a path's bounds.
#include <cairo.h>

#include "Geometry.h"

namespace BezierPathAdditions {

// Appends a closed rounded rectangle over `rect` to the current path of `cr`: radii are clamped
// to half the width and height, each corner is rounded only when its flag is set ("bottom" is
// the smaller y), quarter ellipses are drawn as cubic curves.
void bezierPathWithRoundedRect(cairo_t* cr, const kit::Rect& rect, double xRadius, double yRadius, bool bottomLeft,
                               bool bottomRight, bool topLeft, bool topRight);

// Fills the current path (consumed) with a gradient from `from` at the smallest y of the path's
// bounds to `to` at the largest; the angle does not change the result.
void fillGradientFrom(cairo_t* cr, const kit::Color& from, const kit::Color& to, double angle);

}  // namespace BezierPathAdditions
