#pragma once
// Picture files that claim far more pixels than they hold or than a window needs, made by the
// test itself: each is small on disk and would take gigabytes decoded whole.
#include <string>

namespace vantrel_test {

class PictureBombs {
 public:
  // A real JPEG of `width` x `height` grey pixels.
  static std::string jpeg(int width, int height);
  // A small JPEG whose header says `width` x `height` (its data cover a few pixels).
  static std::string jpegClaiming(int width, int height);
  // `jpeg` with its frame header (baseline or progressive) saying `width` x `height`; empty when
  // it has none.
  static std::string claiming(std::string jpeg, int width, int height);
  // A complete PNG of `width` x `height` black RGB pixels: deflate squeezes the rows of zeros
  // to about a thousandth of their size.
  static std::string png(int width, int height);
  // Writes `bytes` to `path`; false when it cannot.
  static bool write(const std::string& path, const std::string& bytes);
};

}  // namespace vantrel_test
