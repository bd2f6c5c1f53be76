#pragma once
// A decoded picture (PNG or JPEG) held as a cairo image surface.
#include <memory>
#include <mutex>
#include <string>

#include "Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

class Image {
 public:
  // Pictures are held at most this many pixels a side. The size is read before anything is
  // decoded: a larger JPEG is decoded scaled down (its decoder does that cheaply, down to an
  // eighth), any other larger picture is refused.
  static constexpr int kMaxSide = 4096;
  // Files above this are not read.
  static constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

  // Decodes a PNG or JPEG file (or another kind the system reads); null when the file is
  // missing, not a regular file, not a picture or too large, with `reason` (when given) saying
  // which. A picture of twice the size beside it ("name@2x.png") stands in on screens drawn at
  // twice the scale: it is decoded the first time such a screen draws the picture.
  static std::shared_ptr<Image> load(const std::string& path, std::string* reason = nullptr);
  // Takes over a reference to an image surface.
  explicit Image(cairo_surface_t* surface);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Pixel size.
  Size size() const;
  cairo_surface_t* surface() const { return surface_; }
  // The picture at twice the size, or null; decoded on the first call.
  cairo_surface_t* doubleSurface() const;
  // Writes the picture as PNG; false on failure.
  bool writePNG(const std::string& path) const;

  // Picture files decoded so far in this process (a picture's twin counts as a file of its own).
  static int filesDecoded();

 private:
  cairo_surface_t* surface_;
  std::string doublePath_;  // where the twin would be; "" when none is looked for
  mutable std::once_flag doubleDecoded_;
  mutable cairo_surface_t* double_ = nullptr;
};

}  // namespace kit
