// A picture a person chose is decoded only as the kind its name gives, when its own first bytes
// agree, and only within the bounds read before decoding: a drawing or a PNG named ".jpg" never
// reaches a decoder, a JPEG header that claims too many pixels, too many scans or more memory
// than a picture may take is refused before its pixels are decoded, and real JPEGs and PNGs are
// taken (a large JPEG scaled down, a CMYK one in its colours).
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PictureBombs.h"
#include "PictureFile.h"
#include "TempRoot.h"

namespace {

using kit::PictureFile;
using vantrel_test::PictureBombs;

enum class Scans { One, Progressive, OnePerCoefficient };

// A progressive scan script of one scan per AC coefficient of each of three components: 190
// scans, where a real picture has about ten.
std::vector<jpeg_scan_info> oneScanPerCoefficient() {
  std::vector<jpeg_scan_info> scans;
  scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int component = 0; component < 3; ++component)
    for (int k = 1; k < 64; ++k) scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
  return scans;
}

// A JPEG of `width` x `height` made by libjpeg: `components` 3 (RGB, every pixel `fill`) or 4
// (Adobe CMYK, every pixel `fill`), with its sampling unreduced, in one scan or progressive.
std::string encodeJpeg(int width, int height, int components, std::vector<unsigned char> fill,
                       Scans kind = Scans::One) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(width);
  encoder.image_height = static_cast<JDIMENSION>(height);
  encoder.input_components = components;
  encoder.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&encoder);
  for (int c = 0; c < encoder.num_components; ++c) encoder.comp_info[c].h_samp_factor = encoder.comp_info[c].v_samp_factor = 1;
  const std::vector<jpeg_scan_info> scans = oneScanPerCoefficient();
  if (kind == Scans::Progressive) jpeg_simple_progression(&encoder);
  if (kind == Scans::OnePerCoefficient) {
    encoder.scan_info = scans.data();
    encoder.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&encoder, TRUE);
  std::vector<unsigned char> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), fill.begin(), fill.end());
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&encoder, rows, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// `bytes` with the frame header's (SOF0 or SOF2) size changed to `width` x `height`.
std::string claiming(std::string bytes, int width, int height) {
  for (size_t at = 2; at + 9 < bytes.size(); ++at) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (b(at) == 0xFF && (b(at + 1) == 0xC0 || b(at + 1) == 0xC2)) {
      bytes[at + 5] = static_cast<char>(height >> 8);
      bytes[at + 6] = static_cast<char>(height & 0xFF);
      bytes[at + 7] = static_cast<char>(width >> 8);
      bytes[at + 8] = static_cast<char>(width & 0xFF);
      return bytes;
    }
  }
  return {};
}

constexpr const char* kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
    "<rect width=\"200\" height=\"200\" fill=\"#3070b0\"/></svg>";

TEST(PictureFileTest, OnlyTheKindItsNameGivesIsDecodedAndOnlyWithinItsBounds) {
  vantrel::testing::TempRoot root;
  const std::string rgb = encodeJpeg(16, 16, 3, {90, 90, 90});
  struct Case {
    const char* what;
    const char* name;
    PictureFile::Kind kind;
    std::string bytes;
    double width, height;  // 0: refused
    const char* reason;    // the refusal
  } const cases[] = {
      {"a JPEG", "a.jpg", PictureFile::Kind::Jpeg, PictureBombs::jpeg(300, 200), 300, 200, ""},
      {"a JPEG named in capitals", "a.JPEG", PictureFile::Kind::Jpeg, PictureBombs::jpeg(30, 20), 30, 20, ""},
      {"a progressive JPEG", "p.jpeg", PictureFile::Kind::Jpeg, encodeJpeg(64, 48, 3, {1, 2, 3}, Scans::Progressive), 64, 48, ""},
      {"a wide JPEG, decoded at a half", "w.jpg", PictureFile::Kind::Jpeg, PictureBombs::jpeg(6000, 40), 3000, 20, ""},
      {"a PNG", "p.png", PictureFile::Kind::Png, PictureBombs::png(400, 300), 400, 300, ""},
      {"a drawing named .jpg", "d.jpg", PictureFile::Kind::Jpeg, kDrawing, 0, 0, "the file is not a JPEG picture"},
      {"a PNG named .jpg", "p.jpg", PictureFile::Kind::Jpeg, PictureBombs::png(40, 30), 0, 0, "the file is not a JPEG picture"},
      {"a JPEG named .png", "j.png", PictureFile::Kind::Png, rgb, 0, 0, "the file is not a PNG picture"},
      {"a JPEG under another name", "j.gif", PictureFile::Kind::Jpeg, rgb, 0, 0,
       "the file's name does not end in .jpg or .jpeg"},
      {"a PNG bomb", "b.png", PictureFile::Kind::Png, PictureBombs::png(8000, 8000), 0, 0,
       "the file is a picture of 8000 x 8000 pixels, larger than 4096 a side"},
      {"a JPEG claiming 64 million pixels", "c.jpg", PictureFile::Kind::Jpeg, PictureBombs::jpegClaiming(8000, 8000), 0, 0,
       "the file is a picture of 8000 x 8000 pixels, more than 50 million"},
      {"a JPEG claiming 40000 a side", "c.jpg", PictureFile::Kind::Jpeg, PictureBombs::jpegClaiming(40000, 100), 0, 0,
       "the file is a picture of 40000 x 100 pixels, longer than 32768 a side"},
      {"a progressive JPEG of 190 scans", "s.jpg", PictureFile::Kind::Jpeg, encodeJpeg(16, 16, 3, {1, 2, 3}, Scans::OnePerCoefficient),
       0, 0, "the file is a JPEG picture of too many scans"},
      // Its coefficients, 7000 x 7000 x 3 x 2 bytes, are held whole before any scan is read.
      {"a progressive JPEG that needs 294 MB", "m.jpg", PictureFile::Kind::Jpeg,
       claiming(encodeJpeg(16, 16, 3, {1, 2, 3}, Scans::Progressive), 7000, 7000), 0, 0,
       "the file is a JPEG picture that needs more memory to decode than a picture may take"},
      {"a JPEG cut short in its header", "t.jpg", PictureFile::Kind::Jpeg, rgb.substr(0, 40), 0, 0,
       "the file is a damaged JPEG picture"},
      {"a PNG of nothing but its signature", "t.png", PictureFile::Kind::Png, std::string("\x89PNG\r\n\x1a\n", 8), 0, 0,
       "the file is a damaged PNG picture"},
      {"a PNG cut short", "t.png", PictureFile::Kind::Png, PictureBombs::png(40, 30).substr(0, 60), 0, 0,
       "the file is a damaged PNG picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = root / (std::string("/") + c.name);
    ASSERT_TRUE(PictureBombs::write(path, c.bytes));
    std::string reason;
    std::shared_ptr<kit::Image> image = PictureFile::load(path, c.kind, &reason);
    if (c.width == 0) {
      EXPECT_EQ(image, nullptr);
      EXPECT_EQ(reason, c.reason);
      continue;
    }
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(image->size().width, c.width);
    EXPECT_EQ(image->size().height, c.height);
  }
}

TEST(PictureFileTest, AFileLargerThanABoundIsNotRead) {
  vantrel::testing::TempRoot root;
  const std::string path = root / "/large.jpg";
  std::string bytes = PictureBombs::jpeg(20, 20);
  bytes.resize(PictureFile::kMaxFileBytes + 1);
  ASSERT_TRUE(PictureBombs::write(path, bytes));
  std::string reason;
  EXPECT_EQ(PictureFile::load(path, PictureFile::Kind::Jpeg, &reason), nullptr);
  EXPECT_NE(reason.find("the file is larger than"), std::string::npos) << reason;
}

// The colours come through: an RGB JPEG's and an Adobe CMYK JPEG's (its inks stored inverted).
TEST(PictureFileTest, JpegColoursComeThroughInRgbAndCmyk) {
  const struct {
    const char* what;
    std::string bytes;
    int red, green, blue;
  } cases[] = {
      {"RGB", encodeJpeg(16, 16, 3, {200, 40, 90}), 200, 40, 90},
      {"CMYK magenta", encodeJpeg(16, 16, 4, {255, 0, 255, 255}), 255, 0, 255},
      {"CMYK black", encodeJpeg(16, 16, 4, {255, 255, 255, 0}), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    std::shared_ptr<kit::Image> image = PictureFile::decode(c.bytes, PictureFile::Kind::Jpeg, &reason);
    ASSERT_NE(image, nullptr) << reason;
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                              8 * cairo_image_surface_get_stride(surface) + 8 * 4);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), c.red, 3);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), c.green, 3);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), c.blue, 3);
  }
}

}  // namespace
