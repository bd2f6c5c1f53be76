#pragma once
// JPEGs made with libjpeg for tests and benchmarks of picture decoding: any size, RGB or Adobe
// CMYK, in one scan or progressive (with libjpeg's usual script, or one scan per coefficient).
#include <functional>
#include <string>

namespace vantrel_test {

class JpegEncoder {
 public:
  enum class Scans { One, Progressive, OnePerCoefficient };
  // Fills row `y` (components bytes a pixel, left to right).
  using RowFiller = std::function<void(int y, unsigned char* row)>;

  struct Settings {
    int components = 3;            // 3 RGB, 4 CMYK (stored inverted, as Adobe's are)
    Scans scans = Scans::One;
    int quality = 75;
    bool fullChroma = false;       // colour at full resolution (4:4:4), else libjpeg's 4:2:0
  };

  static std::string encode(int width, int height, const Settings& settings, const RowFiller& fill);
  // Every pixel the same, `pixel` holding one value per component.
  static std::string filled(int width, int height, const Settings& settings, std::initializer_list<unsigned char> pixel);
};

}  // namespace vantrel_test
