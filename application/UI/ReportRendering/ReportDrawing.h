#pragma once
// Small drawing steps every report primitive and page repeats.
#include <cairo.h>

#include <string_view>

#include "ReportColor.h"

namespace reportdraw {

// Shows `text` at the current point, in the context's font and source. Text that is not UTF-8 is
// taken as the meter's Windows-1252, so cairo never refuses it. Every text of a report page goes
// through here, so that a page's text can be read out (PageText).
void showTextHere(cairo_t* cr, std::string_view text);
// The same with its baseline starting at (x, y).
void showText(cairo_t* cr, double x, double y, std::string_view text);
// The same at font size `size` (which stays set).
void showText(cairo_t* cr, double x, double y, double size, std::string_view text);
// Fills a rectangle with a plain colour.
void fillRect(cairo_t* cr, double x, double y, double width, double height, const ReportColor& colour);
// A filled circle.
void fillDisc(cairo_t* cr, double x, double y, double radius);
// Colours kept as three doubles (red, green, blue): store one, or make it the source.
void setRgb(double (&target)[3], double r, double g, double b);
void sourceRgb(cairo_t* cr, const double (&rgb)[3]);

}  // namespace reportdraw
