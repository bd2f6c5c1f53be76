// A picture a person chose is decoded only as the kind its name gives, when its own first bytes
// agree, and only within the bounds read before decoding: a drawing or a PNG named ".jpg" never
// reaches a decoder, a JPEG header that claims too many pixels, too many scans or more memory
// than a picture may take is refused before its pixels are decoded, and real JPEGs and PNGs are
// taken (a large JPEG scaled down, a CMYK one in its colours).
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "JpegEncoder.h"
#include "PictureBombs.h"
#include "PictureFile.h"
#include "TempRoot.h"

namespace {

using kit::PictureFile;
using vantrel_test::JpegEncoder;
using vantrel_test::PictureBombs;

using Scans = JpegEncoder::Scans;

// A 16 x 16 JPEG of one colour, its chroma at full resolution, made in one scan or progressive.
std::string plain(std::initializer_list<unsigned char> pixel, Scans scans = Scans::One) {
  JpegEncoder::Settings settings;
  settings.components = static_cast<int>(pixel.size());
  settings.scans = scans;
  settings.fullChroma = true;
  return JpegEncoder::filled(16, 16, settings, pixel);
}

constexpr const char* kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
    "<rect width=\"200\" height=\"200\" fill=\"#3070b0\"/></svg>";

TEST(PictureFileTest, OnlyTheKindItsNameGivesIsDecodedAndOnlyWithinItsBounds) {
  vantrel::testing::TempRoot root;
  const std::string rgb = plain({90, 90, 90});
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
      {"a progressive JPEG", "p.jpeg", PictureFile::Kind::Jpeg, JpegEncoder::filled(64, 48, {.scans = Scans::Progressive}, {1, 2, 3}), 64, 48, ""},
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
      {"a progressive JPEG of 190 scans", "s.jpg", PictureFile::Kind::Jpeg, plain({1, 2, 3}, Scans::OnePerCoefficient),
       0, 0, "the file is a JPEG picture of too many scans"},
      // Its coefficients, 7000 x 7000 x 3 x 2 bytes, are held whole before any scan is read.
      {"a progressive JPEG that needs 294 MB", "m.jpg", PictureFile::Kind::Jpeg,
       PictureBombs::claiming(plain({1, 2, 3}, Scans::Progressive), 7000, 7000), 0, 0,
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
      {"RGB", plain({200, 40, 90}), 200, 40, 90},
      {"CMYK magenta", plain({255, 0, 255, 255}), 255, 0, 255},
      {"CMYK black", plain({255, 255, 255, 0}), 0, 0, 0},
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
