#pragma once
// Surfaces for testing report drawing: a white picture whose pixels can be read back (antialiasing
// off for shapes and text, so every pixel has one of the colours drawn), and a one-page PDF whose words can be read back with
// their boxes. Both give a context with the reports' font face selected.
#include <cairo.h>

#include <string>

#include "PdfInspector.h"

namespace vantrel_test {

class PictureProbe {
 public:
  PictureProbe(int width, int height);
  ~PictureProbe();
  PictureProbe(const PictureProbe&) = delete;
  PictureProbe& operator=(const PictureProbe&) = delete;

  cairo_t* cr() const { return cr_; }
  // The pixel at (x, y) as 0xRRGGBB.
  long pixel(int x, int y) const;
  // Pixels of exactly that colour in the rectangle.
  int count(long colour, int x, int y, int width, int height) const;
  bool writePNG(const std::string& path) const;

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

class PdfProbe {
 public:
  // A PDF of one page of the given size at `path`.
  PdfProbe(const std::string& path, double width = 843, double height = 597);
  ~PdfProbe();
  PdfProbe(const PdfProbe&) = delete;
  PdfProbe& operator=(const PdfProbe&) = delete;

  cairo_t* cr() const { return cr_; }
  // Ends the page and the file and reads it back.
  PdfInspector finish();

 private:
  std::string path_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace vantrel_test
