/*
 * Draws through cairo and reads the result back, a picture from its pixels in memory and a PDF
 * from the file it leaves. Both constructors end in the same pen setup, and the caller draws
 * through cr() after that. A picture can be read and drawn on in turn, while finish() gives up the
 * PDF's context and surface, so all drawing comes before it and it is called once.
 */
#include "CairoProbe.h"

#include <cairo-pdf.h>

#include <cstdint>

namespace vantrel_test {
namespace {

void prepare(cairo_t* cr) {
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0, 0, 0);
}

}  // namespace

PictureProbe::PictureProbe(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), cr_(cairo_create(surface_)) {
  // A new RGB24 surface starts out black, and the black pen set below would not show on it.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  prepare(cr_);
}

PictureProbe::~PictureProbe() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

long PictureProbe::pixel(int x, int y) const {
  // cairo may hold drawing back; the flush brings it into the bytes read below.
  cairo_surface_flush(surface_);
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface_) || y >= cairo_image_surface_get_height(surface_)) {
    return -1;
  }
  const unsigned char* row = cairo_image_surface_get_data(surface_) +
                             static_cast<size_t>(y) * static_cast<size_t>(cairo_image_surface_get_stride(surface_));
  // The top byte of an RGB24 pixel is unused, so 0xff123456 is read as 0x123456, and no pixel
  // inside can be taken for the -1 of a point outside.
  return static_cast<long>(reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff);
}

int PictureProbe::count(long colour, int x, int y, int width, int height) const {
  int found = 0;
  for (int py = y; py < y + height; ++py)
    for (int px = x; px < x + width; ++px) found += pixel(px, py) == colour;
  return found;
}

bool PictureProbe::writePNG(const std::string& path) const {
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

PdfProbe::PdfProbe(const std::string& path, double width, double height)
    : path_(path), surface_(cairo_pdf_surface_create(path.c_str(), width, height)), cr_(cairo_create(surface_)) {
  prepare(cr_);
}

PdfProbe::~PdfProbe() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

PdfInspector PdfProbe::finish() {
  cairo_show_page(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing writes out the rest of the PDF, so it must come before PdfInspector gets the path.
  cairo_surface_finish(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return PdfInspector(path_);
}

}  // namespace vantrel_test
