#pragma once
// The custom theme bitmap, the meter's My Picture home screen: a BMP of 160 x 165 pixels, 4 bits
// a pixel, a palette of 16 greys (entry j = 17 j, 0 black, 15 white), 13,318 bytes. Converters
// between it, the 24- or 32-bit BMP that a cropped picture gives, and its PNG preview.
//
// Bitmaps come from files and from the meter: every header is checked before use, sizes are
// computed in 64 bits, the dimensions are bounded and the bytes must be there. The file
// converters write their output through a temporary file, so a failure never damages it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

class CustomThemeBitmap {
 public:
  static constexpr int32_t kWidth = 160;
  static constexpr int32_t kHeight = 165;
  static constexpr size_t kPixelOffset = 118;  // file header, information header, palette
  static constexpr size_t kFileSize = 13318;
  // The meter link sends at most this many bytes of a theme.
  static constexpr size_t kMaxMeterBytes = 13328;
  // Largest width or height the converters take.
  static constexpr int64_t kMaxDimension = 4096;

  // The converters on files: 1 when the output was written whole, 0 when the input was refused
  // or the output could not be written (the output then stays as it was). The paths may be
  // the same file.
  static int CreateGreyScale16(const std::string& inputPath, const std::string& outputPath);
  static int CreatePNG(const std::string& inputPath, const std::string& outputPath);

  // The same on bytes: the custom theme bitmap of a 24- or 32-bit BMP, and the PNG of a custom
  // theme bitmap; empty when the input is refused.
  static std::string greyScale16(std::string_view bmp);
  static std::string pngPreview(std::string_view greyBitmap);

  // A 24-bit BMP (rows bottom up, as the crop window writes it) of an image surface; a surface
  // with alpha is laid over white first. Empty for a surface that is not an image.
  static std::string bmp24(cairo_surface_t* surface);

  // The grey level 0-15 of a pixel.
  static int greyLevel(int red, int green, int blue);

  // Whether `bytes` can go to the meter as its My Picture theme: a 4-bit BMP with its palette
  // and all its rows, of at most kMaxMeterBytes. When not, `reason` tells why.
  static bool isSendable(std::string_view bytes, std::string& reason);
};
