#pragma once
// The pictures report pages draw (the banners), from the image folder. Each is decoded once for
// the whole run and shared. A PDF file embeds each picture once however many pages show it: the
// file keeps its own copy of the decoded pixels (copied, never decoded again) and draws that one
// surface on every page, so cairo writes it once; and a file written on another thread never
// draws a cairo surface that the screen draws at the same time.
#include <cairo.h>

#include <string>

namespace ReportPictures {

// Gives the PDF surface `pdf` a picture set of its own, released with it.
void keepPerFile(cairo_surface_t* pdf);

// The picture `name` of the image folder as `cr`'s target draws it: the file's own copy for a
// surface with a picture set, the shared picture otherwise. Null when it cannot be read. Valid
// while the target lives.
cairo_surface_t* picture(cairo_t* cr, const std::string& name);

}  // namespace ReportPictures
