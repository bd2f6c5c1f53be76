/*
 * Carries pictures between a cairo surface, a 24- or 32-bit BMP, the 4-bit grey BMP and a PNG. A
 * surface goes through bmp24 and then greyScale16 to become the grey bitmap, which pngPreview
 * turns into a PNG and isSendable checks for the meter. Whatever reads a BMP here starts with
 * readHeader, whose size limits the later arithmetic depends on. The converters report refusal as
 * an empty string, which writeConverted turns into 0 for the file versions.
 */
#include "CustomThemeBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "VantrelPath.h"

namespace {

constexpr size_t kHeadersSize = 54;  // file header 14, information header 40
constexpr int kGreyLevels = 16;
// A 24- or 32-bit input of the largest accepted size, with its headers.
constexpr size_t kMaxInputBytes =
    kHeadersSize + static_cast<size_t>(CustomThemeBitmap::kMaxDimension * CustomThemeBitmap::kMaxDimension * 4);

// Assembles the value from its lowest byte up, as BMP stores it, whatever the machine's byte
// order. The index is not checked here, so the caller must have made sure that four bytes are
// there.
uint32_t u32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
uint16_t u16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// What the converters read of the two headers.
struct Header {
  int32_t width = 0, height = 0;  // as stored: a positive height means rows bottom up
  int64_t columns = 0, rows = 0;  // their magnitudes
  uint16_t bitCount = 0;
  uint32_t compression = 0;

  // Bytes of one stored row, which BMP pads to a multiple of four: 160 columns at 4 bits give 671
  // / 32 = 20 words, or 80 bytes; 3 columns at 24 bits give 12 bytes, not 9.
  int64_t stride(int bits) const { return (columns * bits + 31) / 32 * 4; }
};

// The headers of a BMP of a bounded size, or nothing.
std::optional<Header> readHeader(std::string_view b) {
  // The length test comes first, because the fixed offsets read below all lie within these 54
  // bytes.
  if (b.size() < kHeadersSize || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  Header h;
  h.width = static_cast<int32_t>(u32(b, 18));
  h.height = static_cast<int32_t>(u32(b, 22));
  h.bitCount = u16(b, 28);
  h.compression = u32(b, 30);
  // Widened before the sign is dropped, since the magnitude of the smallest 32-bit value does not
  // fit in 32 bits.
  h.columns = std::llabs(static_cast<int64_t>(h.width));
  h.rows = std::llabs(static_cast<int64_t>(h.height));
  if (h.columns < 1 || h.rows < 1 || h.columns > CustomThemeBitmap::kMaxDimension ||
      h.rows > CustomThemeBitmap::kMaxDimension)
    return std::nullopt;
  return h;
}

std::string greyHeaders(std::string_view input, const Header& h) {
  // For 160 x 165 this is 80 * 165 = 13,200 bytes, which with the 118 before the pixels makes a
  // file of 13,318.
  const auto pixelBytes = static_cast<uint32_t>(h.stride(4) * h.rows);
  std::string out;
  out.reserve(CustomThemeBitmap::kPixelOffset + pixelBytes);
  out.append(input.substr(0, 2));  // the type, as the input has it
  put32(out, static_cast<uint32_t>(CustomThemeBitmap::kPixelOffset) + pixelBytes);
  put32(out, 0);  // both reserved fields
  put32(out, static_cast<uint32_t>(CustomThemeBitmap::kPixelOffset));
  put32(out, 40);
  put32(out, static_cast<uint32_t>(h.width));
  // The sign is kept, and with it the row order, so greyScale16 can convert the rows in the order
  // they are stored.
  put32(out, static_cast<uint32_t>(h.height));
  put16(out, 1);
  put16(out, 4);
  for (int i = 0; i < 4; ++i) put32(out, 0);  // compression, image size, resolutions
  put32(out, kGreyLevels);
  put32(out, 0);
  for (int j = 0; j < kGreyLevels; ++j) {
    const char grey = static_cast<char>(17 * j);
    out += grey;
    out += grey;
    out += grey;
    out += '\0';
  }
  return out;
}

// Cairo hands over the PNG in pieces; each is added to the string passed as the closure.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

int writeConverted(const std::string& inputPath, const std::string& outputPath, size_t maxInput,
                   std::string (*convert)(std::string_view)) {
  std::string input;
  if (!vantrel::readSmallFile(inputPath, input, maxInput)) return 0;
  // The input is already in memory as a whole before anything is written, which is what lets both
  // paths name the same file.
  const std::string output = convert(input);
  return !output.empty() && vantrel::writeFileAtomically(outputPath, output, 0600) ? 1 : 0;
}

}  // namespace

int CustomThemeBitmap::greyLevel(int red, int green, int blue) {
  // Each weighted part is truncated on its own: white gives 76 + 150 + 28 = 254, and 254 >> 4 is
  // 15. Channels of 0 to 255 thus never exceed level 15, which fits in four bits.
  const int sum = static_cast<int>(std::trunc(0.3 * red)) + static_cast<int>(std::trunc(0.59 * green)) +
                  static_cast<int>(std::trunc(0.11 * blue));
  return sum >> 4;
}

std::string CustomThemeBitmap::greyScale16(std::string_view bmp) {
  const std::optional<Header> h = readHeader(bmp);
  if (!h || (h->bitCount != 24 && h->bitCount != 32) || h->compression != 0) return "";
  const int64_t sourceStride = h->stride(h->bitCount);
  // Counts the complete rows after the headers, padding included: 160 x 165 at 24 bits has rows of
  // 480 bytes and needs 79,200. The subtraction cannot wrap, as readHeader has required at least
  // the headers.
  if (static_cast<int64_t>(bmp.size() - kHeadersSize) / sourceStride < h->rows) return "";  // short rows
  const int64_t stride = h->stride(4);
  const size_t pixelSize = h->bitCount / 8u;
  std::string out = greyHeaders(bmp, *h);
  std::vector<unsigned char> rows(static_cast<size_t>(stride * h->rows), 0);
  for (int64_t y = 0; y < h->rows; ++y) {
    const auto* source = reinterpret_cast<const unsigned char*>(bmp.data()) + kHeadersSize + y * sourceStride;
    unsigned char* row = rows.data() + y * stride;
    for (int64_t x = 0; x < h->columns; ++x) {
      const unsigned char* p = source + x * pixelSize;  // blue, green, red
      const int level = greyLevel(p[2], p[1], p[0]);
      // Two pixels share a byte, the left one in the high half: levels 15 and 3 give 0xF3. The OR
      // needs the buffer to start zeroed, and an odd width leaves the last low half at 0.
      row[x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? level << 4 : level);
    }
  }
  out.append(reinterpret_cast<const char*>(rows.data()), rows.size());
  return out;
}

std::string CustomThemeBitmap::pngPreview(std::string_view bmp) {
  const std::optional<Header> h = readHeader(bmp);
  if (!h || h->bitCount != 4) return "";
  const int64_t stride = h->stride(4);
  // The first test keeps the unsigned subtraction from wrapping and also guarantees the 64 palette
  // bytes read below.
  if (bmp.size() < kPixelOffset || static_cast<int64_t>(bmp.size() - kPixelOffset) / stride < h->rows) return "";
  const int width = static_cast<int>(h->columns), height = static_cast<int>(h->rows);
  const int cairoStride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (cairoStride <= 0) return "";
  uint32_t palette[kGreyLevels];
  for (int j = 0; j < kGreyLevels; ++j) {
    const size_t at = kHeadersSize + 4 * static_cast<size_t>(j);
    // Palette entries are stored blue, green, red, unused; they are reordered into the 0x00RRGGBB
    // words of cairo's RGB24 format.
    palette[j] = static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
                 static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
                 static_cast<unsigned char>(bmp[at]);
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(cairoStride) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // With 165 rows stored bottom up, y = 0 reads stored row 164.
    const int stored = h->height > 0 ? height - 1 - y : y;  // bottom-up rows: the last is the top
    const auto* source = reinterpret_cast<const unsigned char*>(bmp.data()) + kPixelOffset + stored * stride;
    auto* target = reinterpret_cast<uint32_t*>(pixels.data() + static_cast<size_t>(y) * cairoStride);
    for (int x = 0; x < width; ++x) {
      const unsigned char pair = source[x / 2];
      target[x] = palette[x % 2 == 0 ? pair >> 4 : pair & 0x0F];
    }
  }
  // The surface uses the pixel vector's memory without copying it, so the vector has to outlive
  // the surface.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, width, height,
                                                                 cairoStride);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendPng, &png);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? png : std::string();
}

std::string CustomThemeBitmap::bmp24(cairo_surface_t* surface) {
  if (surface == nullptr || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return "";
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return "";
  // Cairo requires pending drawing to be flushed before the pixels are read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return "";
  const int sourceStride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t stride = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
  std::string out;
  out.reserve(kHeadersSize + stride * static_cast<size_t>(height));
  out += "BM";
  put32(out, static_cast<uint32_t>(kHeadersSize + stride * static_cast<size_t>(height)));
  put32(out, 0);
  put32(out, static_cast<uint32_t>(kHeadersSize));
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, 24);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  // The height is written as positive, which means bottom up, so the surface's last row goes out
  // first.
  for (int y = height - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * sourceStride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      // Premultiplied colour over white: each channel gains what the alpha leaves uncovered.
      const uint32_t uncovered = format == CAIRO_FORMAT_ARGB32 ? 255 - (p >> 24) : 0;
      // The shifts 0, 8, 16 write blue, green, red, the order BMP wants. Black at alpha 128
      // becomes 0 + 127 = 127, and full red at that alpha, stored as 128, becomes 255. The cap
      // stops a channel larger than its alpha from wrapping round.
      for (int shift : {0, 8, 16}) out += static_cast<char>(std::min<uint32_t>(255, ((p >> shift) & 0xFF) + uncovered));
    }
    // Fills the row up to its stride: a width of 3 has 9 colour bytes and gets 3 zeros.
    out.append(stride - 3 * static_cast<size_t>(width), '\0');
  }
  return out;
}

bool CustomThemeBitmap::isSendable(std::string_view bytes, std::string& reason) {
  const std::optional<Header> h = readHeader(bytes);
  // Cleared because an empty reason is what signals success at the end; text left by the caller
  // would read as a refusal.
  reason.clear();
  if (!h) {
    reason = "not a bitmap of a usable size";
  } else if (h->bitCount != 4 || h->compression != 0) {
    reason = "not a 16-grey bitmap";
  } else if (bytes.size() > kMaxMeterBytes) {
    reason = "larger than the meter takes";
  } else if (bytes.size() < kPixelOffset + static_cast<size_t>(h->stride(4) * h->rows)) {
    // Reached only with a valid 4-bit header, so the stride and row count are bounded; extra bytes
    // after the last row are accepted up to the size limit.
    reason = "rows missing";
  }
  return reason.empty();
}

int CustomThemeBitmap::CreateGreyScale16(const std::string& inputPath, const std::string& outputPath) {
  return writeConverted(inputPath, outputPath, kMaxInputBytes, greyScale16);
}

int CustomThemeBitmap::CreatePNG(const std::string& inputPath, const std::string& outputPath) {
  return writeConverted(inputPath, outputPath, kMaxInputBytes, pngPreview);
}
