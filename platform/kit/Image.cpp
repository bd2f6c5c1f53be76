#include "Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kit {
namespace {
bool hasSuffix(const std::string& path, const char* suffix) {
  std::string lower;
  for (char c : path) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string s(suffix);
  return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
}

// Copies a decoded pixbuf into a premultiplied ARGB32 surface.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  int outStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guchar* in = pixels + static_cast<size_t>(y) * stride;
    auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x, in += channels) {
      uint32_t a = alpha ? in[3] : 255;
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

cairo_surface_t* decode(const std::string& path) {
  cairo_surface_t* surface = nullptr;
  if (hasSuffix(path, ".png")) {
    surface = cairo_image_surface_create_from_png(path.c_str());
  } else {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (error) g_error_free(error);
    if (!pixbuf) return nullptr;
    surface = surfaceFromPixbuf(pixbuf);
    g_object_unref(pixbuf);
  }
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// "dir/name@2x.png" for "dir/name.png".
std::string doubleSizePath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}
}  // namespace

std::shared_ptr<Image> Image::load(const std::string& path) {
  cairo_surface_t* surface = decode(path);
  if (!surface) return nullptr;
  auto image = std::make_shared<Image>(surface);
  if (cairo_surface_t* larger = decode(doubleSizePath(path))) {
    const Size size = image->size();
    // Only a picture of exactly twice the size stands in for this one.
    if (cairo_image_surface_get_width(larger) == 2 * static_cast<int>(size.width) &&
        cairo_image_surface_get_height(larger) == 2 * static_cast<int>(size.height)) {
      image->double_ = larger;
    } else {
      cairo_surface_destroy(larger);
    }
  }
  return image;
}

Image::Image(cairo_surface_t* surface) : surface_(surface) {}

Image::~Image() {
  cairo_surface_destroy(surface_);
  if (double_) cairo_surface_destroy(double_);
}

Size Image::size() const {
  return {static_cast<double>(cairo_image_surface_get_width(surface_)),
          static_cast<double>(cairo_image_surface_get_height(surface_))};
}

bool Image::writePNG(const std::string& path) const {
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace kit
