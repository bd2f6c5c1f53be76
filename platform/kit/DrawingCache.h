#pragma once
// The pixels a view drew last time, kept between draws of its window. Rasterising the anti-aliased
// shapes and text of a control costs far more than copying its pixels, and most controls look the
// same from one draw to the next. The pixels are drawn on a transparent surface aligned with the
// target's pixel grid, with the same transformation and fraction of a pixel as the view has on the
// target, so that copying them at a whole-pixel offset gives what drawing in place would give.
// They are drawn again when the view says its look changed (invalidate), or when the view lands
// on another fraction of a pixel, scale or kind of target.
#include <cairo.h>

#include <functional>

#include "Geometry.h"

namespace kit {

class DrawingCache {
 public:
  // Views up to this many device pixels are kept; larger ones draw in place each time.
  static constexpr double kMaxPixels = 512.0 * 512.0;

  DrawingCache() = default;
  ~DrawingCache();
  DrawingCache(const DrawingCache&) = delete;
  DrawingCache& operator=(const DrawingCache&) = delete;

  void invalidate() { valid_ = false; }

  // Paints the view's drawing of `bounds` (user space of `cr`) on `cr`, calling `render` first to
  // draw it on a fresh context when the kept pixels are stale. `render` must clip to `bounds`
  // itself. False (nothing painted) when `cr` cannot take kept pixels: a vector or scaled target,
  // a turned transformation, or a view too large; the caller then draws in place.
  bool paint(cairo_t* cr, const Rect& bounds, const std::function<void(cairo_t*)>& render);

 private:
  cairo_surface_t* surface_ = nullptr;
  // The transformation the pixels were drawn with, relative to the surface's top-left pixel.
  cairo_matrix_t matrix_{};
  bool valid_ = false;
};

}  // namespace kit
