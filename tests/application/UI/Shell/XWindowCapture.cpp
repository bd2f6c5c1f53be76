/*
 * Copies a window's pixels into a cairo surface over an X connection opened and closed within the
 * call, so the result outlives the connection.
 */
#include "XWindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

namespace {
// A window that went away meanwhile is no reason to end the test process (Xlib's default).
int ignoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

cairo_surface_t* captureXWindow(unsigned long window) {
  XSetErrorHandler(ignoreErrors);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  XWindowAttributes attributes{};
  cairo_surface_t* surface = nullptr;
  if (XGetWindowAttributes(display, window, &attributes)) {
    // Null when the window vanished after the attributes were read or is unmapped; the surface
    // then stays null.
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image) {
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
      unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < attributes.height; ++y) {
        // The stride counts bytes, so the row is found before the cast.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        // RGB24 leaves the top byte unused: 0xff336699 is stored as 0x336699.
        for (int x = 0; x < attributes.width; ++x) row[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
      }
      cairo_surface_mark_dirty(surface);
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return surface;
}
