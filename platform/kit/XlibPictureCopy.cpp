/*
 * Uploads an image surface's pixels into an X pixmap and wraps that pixmap in an Xlib surface. A
 * copy is looked up on the picture first; on a miss a new one is made and attached to the picture
 * as user data, so destroying the picture releases the copy, which in turn releases its pixmap.
 * Where no copy is possible, the picture itself comes back.
 */
#include "XlibPictureCopy.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <cairo-xlib-xrender.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace kit {
namespace {

// cairo tells user data keys apart by address, so these two must stay distinct objects.
const cairo_user_data_key_t kCopyKey{};
const cairo_user_data_key_t kPixmapKey{};

// The pixmap behind a copy, freed with it unless its display has been closed by then (the
// copy's device, held here, is finished when its display closes).
struct ServerPixmap {
  cairo_device_t* device;
  Display* display;
  Pixmap pixmap;
};

// Writes the picture's pixels into a new pixmap with the plain X request (never the shared-memory
// pool); the surface drawing from it, or null.
cairo_surface_t* serverCopy(cairo_surface_t* picture, cairo_surface_t* target) {
  const cairo_format_t format = cairo_image_surface_get_format(picture);
  // Both accepted formats use four bytes a pixel, which the fixed 32-bit image layout below relies
  // on.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
  const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  if (width <= 0 || height <= 0) return nullptr;
  Display* display = cairo_xlib_surface_get_display(target);
  Screen* screen = cairo_xlib_surface_get_screen(target);
  const int depth = format == CAIRO_FORMAT_ARGB32 ? 32 : 24;
  XRenderPictFormat* pictFormat =
      XRenderFindStandardFormat(display, format == CAIRO_FORMAT_ARGB32 ? PictStandardARGB32 : PictStandardRGB24);
  if (!pictFormat) return nullptr;
  // Pending cairo drawing must reach the pixel memory before it is read directly below.
  cairo_surface_flush(picture);
  const Pixmap pixmap = XCreatePixmap(display, cairo_xlib_surface_get_drawable(target), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), static_cast<unsigned>(depth));
  // cairo's pixels are 32-bit words in the machine's order, as a ZPixmap of 32 bits a pixel.
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  // Borrowed from the picture, so the image is never passed to XDestroyImage, which would free it.
  image.data = reinterpret_cast<char*>(cairo_image_surface_get_data(picture));
  image.byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = depth;
  image.bytes_per_line = cairo_image_surface_get_stride(picture);
  image.bits_per_pixel = 32;
  image.red_mask = 0xff0000;
  image.green_mask = 0x00ff00;
  image.blue_mask = 0x0000ff;
  if (!image.data || !XInitImage(&image)) {
    XFreePixmap(display, pixmap);
    return nullptr;
  }
  // Made on the pixmap, not the target: a GC only works with drawables of its own depth, and a
  // 32-deep pixmap may serve a 24-deep window.
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, &image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(display, gc);
  cairo_surface_t* copy = cairo_xlib_surface_create_with_xrender_format(display, pixmap, screen, pictFormat, width, height);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    XFreePixmap(display, pixmap);
    return nullptr;
  }
  cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(copy));
  cairo_surface_set_user_data(copy, &kPixmapKey, new ServerPixmap{device, display, pixmap}, [](void* data) {
    auto* owned = static_cast<ServerPixmap*>(data);
    // A finished device reports an error status; its display pointer may no longer be used then,
    // so only the device reference and the record are released.
    if (cairo_device_status(owned->device) == CAIRO_STATUS_SUCCESS) XFreePixmap(owned->display, owned->pixmap);
    cairo_device_destroy(owned->device);
    delete owned;
  });
  return copy;
}

}  // namespace

cairo_surface_t* XlibPictureCopy::forTarget(cairo_surface_t* picture, cairo_surface_t* target) {
  if (!picture || !target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB ||
      cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE)
    return picture;
  auto* kept = static_cast<cairo_surface_t*>(cairo_surface_get_user_data(picture, &kCopyKey));
  // A copy is reusable only on the X connection it was made for.
  if (kept && cairo_surface_get_device(kept) == cairo_surface_get_device(target)) return kept;
  cairo_surface_t* copy = serverCopy(picture, target);
  if (!copy) return picture;
  // Setting the key again makes cairo destroy the copy kept for another device, so alternating
  // between two displays uploads each time.
  cairo_surface_set_user_data(picture, &kCopyKey, copy, [](void* data) {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(data));
  });
  return copy;
}

}  // namespace kit
