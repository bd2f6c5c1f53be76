#pragma once
// A decoded picture (PNG or JPEG) held as a cairo image surface.
#include <memory>
#include <string>

#include "Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

class Image {
 public:
  // Decodes a PNG or JPEG file; null when the file is missing or not a picture of those kinds.
  // A picture of twice the size beside it ("name@2x.png") is kept for screens drawn at twice
  // the scale.
  static std::shared_ptr<Image> load(const std::string& path);
  // Takes over a reference to an image surface.
  explicit Image(cairo_surface_t* surface);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Pixel size.
  Size size() const;
  cairo_surface_t* surface() const { return surface_; }
  // The picture at twice the size, or null.
  cairo_surface_t* doubleSurface() const { return double_; }
  // Writes the picture as PNG; false on failure.
  bool writePNG(const std::string& path) const;

 private:
  cairo_surface_t* surface_;
  cairo_surface_t* double_ = nullptr;
};

}  // namespace kit
