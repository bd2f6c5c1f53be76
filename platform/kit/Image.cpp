#include "Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <atomic>

#include "PngBytes.h"
#include "VantrelPath.h"

namespace kit {
namespace {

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

// What the decoder's header told before any pixel was decoded.
struct Header {
  int width = 0, height = 0;
  bool png = false;
  bool tooLarge = false;
};

// The loader asks for the size it is to decode: a picture within the bound as it is, a larger
// JPEG at the power-of-two fraction that fits, anything else not at all (a zero size stops the
// decoder before it takes memory for the pixels). A PNG is only measured here: cairo decodes it.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  Header& header = *static_cast<Header*>(data);
  header.width = width;
  header.height = height;
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
  const std::string kind = name ? name : "";
  g_free(name);
  header.png = kind == "png";
  const bool fits = width <= Image::kMaxSide && height <= Image::kMaxSide;
  if (header.png || (fits && width > 0 && height > 0)) {
    if (header.png) gdk_pixbuf_loader_set_size(loader, 0, 0);
    header.tooLarge = !fits;
    return;
  }
  for (int fraction = 2; kind == "jpeg" && fraction <= 8; fraction *= 2) {
    const int scaledWidth = (width + fraction - 1) / fraction, scaledHeight = (height + fraction - 1) / fraction;
    if (scaledWidth <= Image::kMaxSide && scaledHeight <= Image::kMaxSide) {
      gdk_pixbuf_loader_set_size(loader, scaledWidth, scaledHeight);
      return;
    }
  }
  header.tooLarge = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Decodes `bytes` (the size read first, see sizePrepared); null with the reason.
cairo_surface_t* decode(const std::string& bytes, std::string& reason) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  Header header;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &header);
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  cairo_surface_t* surface = nullptr;
  if (header.tooLarge) {
    reason = "is a picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
             " pixels, larger than " + std::to_string(Image::kMaxSide) + " a side";
  } else if (header.png) {
    surface = surfaceFromPngBytes(bytes);
  } else if (GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    surface = surfaceFromPixbuf(pixbuf);
  }
  g_object_unref(loader);
  if (surface != nullptr && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    surface = nullptr;
  }
  if (surface == nullptr && reason.empty()) reason = "is not a picture that can be read";
  return surface;
}

std::atomic<int> decodedFiles{0};

// Reads and decodes the file at `path`; null with the reason.
cairo_surface_t* decodeFile(const std::string& path, std::string& why) {
  ++decodedFiles;
  std::string bytes;
  if (!vantrel::readSmallFile(path, bytes, Image::kMaxFileBytes, &why)) return nullptr;
  return decode(bytes, why);
}

// "dir/name@2x.png" for "dir/name.png".
std::string doubleSizePath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}
}  // namespace

std::shared_ptr<Image> Image::load(const std::string& path, std::string* reason) {
  std::string why;
  cairo_surface_t* surface = decodeFile(path, why);
  if (surface == nullptr) {
    if (reason != nullptr) *reason = "the file " + why;
    return nullptr;
  }
  auto image = std::make_shared<Image>(surface);
  image->doublePath_ = doubleSizePath(path);
  return image;
}

cairo_surface_t* Image::doubleSurface() const {
  std::call_once(doubleDecoded_, [this] {
    std::string ignored;
    if (doublePath_.empty() || access(doublePath_.c_str(), F_OK) != 0) return;
    cairo_surface_t* larger = decodeFile(doublePath_, ignored);
    if (larger == nullptr) return;
    const Size size = this->size();
    // Only a picture of exactly twice the size stands in for this one.
    if (cairo_image_surface_get_width(larger) == 2 * static_cast<int>(size.width) &&
        cairo_image_surface_get_height(larger) == 2 * static_cast<int>(size.height)) {
      double_ = larger;
    } else {
      cairo_surface_destroy(larger);
    }
  });
  return double_;
}

int Image::filesDecoded() { return decodedFiles.load(); }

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
