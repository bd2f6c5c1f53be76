#include "DrawingCache.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Kept pixels suit image targets at one device pixel per unit whose grid the view's transformation
// can be measured against (a whole-pixel device offset).
bool takesKeptPixels(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  return scaleX == 1 && scaleY == 1 && offsetX == std::floor(offsetX) && offsetY == std::floor(offsetY);
}

bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

}  // namespace

DrawingCache::~DrawingCache() {
  if (surface_) cairo_surface_destroy(surface_);
}

bool DrawingCache::paint(cairo_t* cr, const Rect& b, const std::function<void(cairo_t*)>& render) {
  if (!takesKeptPixels(cr)) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  // The view's rectangle on the device, out to whole pixels.
  const double x0 = m.xx * b.x + m.x0, x1 = m.xx * b.maxX() + m.x0;
  const double y0 = m.yy * b.y + m.y0, y1 = m.yy * b.maxY() + m.y0;
  const double left = std::floor(std::min(x0, x1)), top = std::floor(std::min(y0, y1));
  const double width = std::ceil(std::max(x0, x1)) - left, height = std::ceil(std::max(y0, y1)) - top;
  if (!(width >= 1 && height >= 1 && width * height <= kMaxPixels)) return false;
  cairo_matrix_t local = m;
  local.x0 -= left;
  local.y0 -= top;

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const bool sameSize = surface_ && cairo_image_surface_get_width(surface_) == w && cairo_image_surface_get_height(surface_) == h;
  if (!valid_ || !sameSize || !sameMatrix(local, matrix_)) {
    if (!sameSize) {
      if (surface_) cairo_surface_destroy(surface_);
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      return false;
    }
    // Valid before drawing: a view that asks to be drawn again while drawing is drawn again.
    valid_ = true;
    matrix_ = local;
    cairo_t* c = cairo_create(surface_);
    if (sameSize) {
      cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
      cairo_paint(c);
      cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    }
    cairo_set_matrix(c, &local);
    render(c);
    cairo_destroy(c);
    cairo_surface_flush(surface_);
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, surface_, left, top);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace kit
