// The banner in the top right corner of every report PDF page: the application's drop mark with
// a trend line in it, the product name and a coloured rule. The black-and-white page gets the
// same banner in greys only. The lower part of the picture stays transparent: a page may place
// a heading just under the banner's corner (the snapshot's notes box does).
#include <cairo.h>

#include "Picture.h"

namespace {

struct Rgb {
  double r, g, b;
};

struct BannerPalette {
  Rgb dropLight, dropDark;  // the drop mark, lit from its top left
  Rgb name;                 // "Vantrel"
  Rgb subname;              // "Obrixa" and the line under it
  Rgb ruleStart, ruleEnd;   // the rule along the bottom
};

void source(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// A drop standing on its round end, point upwards, centred on (cx, cy) with radius r.
void dropPath(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy - 2.1 * r);
  cairo_curve_to(cr, cx + 0.35 * r, cy - 1.3 * r, cx + r, cy - 0.75 * r, cx + r, cy);
  cairo_arc(cr, cx, cy, r, 0, 3.14159265358979);
  cairo_curve_to(cr, cx - r, cy - 0.75 * r, cx - 0.35 * r, cy - 1.3 * r, cx, cy - 2.1 * r);
  cairo_close_path(cr);
}

void drawBanner(cairo_t* cr, int width, const BannerPalette& p) {
  // The drop mark with a white trend line across it.
  const double cx = 36, cy = 48, r = 21;
  dropPath(cr, cx, cy, r);
  cairo_pattern_t* shade = cairo_pattern_create_radial(cx - 8, cy - 14, 2, cx, cy, 2.2 * r);
  cairo_pattern_add_color_stop_rgb(shade, 0, p.dropLight.r, p.dropLight.g, p.dropLight.b);
  cairo_pattern_add_color_stop_rgb(shade, 1, p.dropDark.r, p.dropDark.g, p.dropDark.b);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 3);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, cx - 16, cy + 6);
  cairo_line_to(cr, cx - 7, cy - 3);
  cairo_line_to(cr, cx + 1, cy + 7);
  cairo_line_to(cr, cx + 9, cy - 9);
  cairo_line_to(cr, cx + 16, cy - 2);
  cairo_stroke(cr);
  for (double x : {cx - 7, cx + 9}) {
    cairo_arc(cr, x, x < cx ? cy - 3 : cy - 9, 3, 0, 6.3);
    cairo_fill(cr);
  }

  // The product name.
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 26);
  source(cr, p.name);
  cairo_move_to(cr, 70, 42);
  cairo_show_text(cr, "Vantrel");
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 20);
  source(cr, p.subname);
  cairo_move_to(cr, 71, 64);
  cairo_show_text(cr, "Obrixa");
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 71, 71.5);
  cairo_line_to(cr, width - 12, 71.5);
  cairo_stroke(cr);

  // The rule along the bottom.
  cairo_pattern_t* rule = cairo_pattern_create_linear(0, 0, width, 0);
  cairo_pattern_add_color_stop_rgb(rule, 0, p.ruleStart.r, p.ruleStart.g, p.ruleStart.b);
  cairo_pattern_add_color_stop_rgb(rule, 1, p.ruleEnd.r, p.ruleEnd.g, p.ruleEnd.b);
  cairo_rectangle(cr, 8, 77, width - 16, 5);
  cairo_set_source(cr, rule);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
}

constexpr BannerPalette kColour{{0.525, 0.745, 0.898}, {0.0039, 0.525, 0.796}, {0.153, 0.529, 0.769},
                                {0.35, 0.35, 0.37},    {0.0, 0.51, 0.812},    {0.467, 0.686, 0.024}};
constexpr BannerPalette kGreys{{0.75, 0.75, 0.75}, {0.3, 0.3, 0.3},   {0.1, 0.1, 0.1},
                               {0.35, 0.35, 0.35}, {0.25, 0.25, 0.25}, {0.7, 0.7, 0.7}};

}  // namespace

VANTREL_PICTURE("Report_Banner_Logo_Color.png", 214, 105,
                [](cairo_t* cr, int w, int) { drawBanner(cr, w, kColour); });
VANTREL_PICTURE("Report_Banner_Logo_BW.png", 214, 105,
                [](cairo_t* cr, int w, int) { drawBanner(cr, w, kGreys); });
