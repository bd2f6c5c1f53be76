// The meter's sixteen stock home-screen pictures "hs1.JPG"-"hs16.JPG": small landscapes and
// shapes, each in its own colours, so that the tiles of the personalisation screen are told apart.
#include <cmath>
#include <string>

#include "Picture.h"

namespace {

// Keeps sixteen palettes, each with a shape number, in a table and draws them all with one routine
// that paints the sky and then branches on the shape. A static object registers them in a loop
// during static initialisation, because their names are built from the table position.
struct Theme {
  double sky[3], ground[3], sun[3];
  int shape;  // 0 hills, 1 waves, 2 flower, 3 stars
};

// Position decides the file name: entry 0 becomes hs1.JPG, so reordering changes which picture a
// name shows. Shapes repeat in fours.
const Theme kThemes[16] = {
    {{0.55, 0.78, 0.95}, {0.35, 0.65, 0.25}, {1.0, 0.85, 0.2}, 0},  {{0.2, 0.45, 0.8}, {0.1, 0.3, 0.6}, {1.0, 1.0, 0.9}, 1},
    {{0.98, 0.85, 0.9}, {0.5, 0.75, 0.4}, {0.9, 0.3, 0.5}, 2},     {{0.05, 0.08, 0.25}, {0.15, 0.15, 0.3}, {1.0, 1.0, 0.8}, 3},
    {{0.95, 0.6, 0.3}, {0.45, 0.3, 0.2}, {1.0, 0.9, 0.5}, 0},      {{0.6, 0.9, 0.95}, {0.0, 0.5, 0.6}, {1.0, 0.95, 0.6}, 1},
    {{0.9, 0.95, 0.8}, {0.4, 0.6, 0.2}, {0.95, 0.75, 0.1}, 2},     {{0.25, 0.1, 0.35}, {0.2, 0.05, 0.25}, {0.9, 0.9, 1.0}, 3},
    {{0.8, 0.9, 1.0}, {0.9, 0.92, 0.95}, {1.0, 0.8, 0.3}, 0},      {{0.35, 0.7, 0.75}, {0.1, 0.4, 0.5}, {0.95, 0.95, 0.95}, 1},
    {{1.0, 0.95, 0.7}, {0.6, 0.8, 0.3}, {0.6, 0.3, 0.8}, 2},       {{0.1, 0.2, 0.15}, {0.05, 0.15, 0.1}, {0.8, 1.0, 0.8}, 3},
    {{0.85, 0.7, 0.95}, {0.5, 0.4, 0.6}, {1.0, 0.7, 0.8}, 0},      {{0.95, 0.8, 0.6}, {0.85, 0.6, 0.3}, {0.3, 0.6, 0.9}, 1},
    {{0.8, 1.0, 0.9}, {0.3, 0.7, 0.5}, {1.0, 0.5, 0.2}, 2},        {{0.3, 0.3, 0.3}, {0.15, 0.15, 0.15}, {1.0, 0.6, 0.2}, 3},
};

// Only sets the source colour; the shape itself is painted by a later cairo_fill.
void fill(cairo_t* cr, const double c[3]) { cairo_set_source_rgb(cr, c[0], c[1], c[2]); }

void drawTheme(cairo_t* cr, int w, int h, const Theme& t) {
  fill(cr, t.sky);
  cairo_paint(cr);
  switch (t.shape) {
    case 0:  // a sun over two hills
      fill(cr, t.sun);
      cairo_arc(cr, w * 0.72, h * 0.3, w * 0.12, 0, 2 * M_PI);
      cairo_fill(cr);
      fill(cr, t.ground);
      // Upper half circles centred below the bottom edge. At 160 x 165 the hills peak at about y =
      // 85 and 101, and the line cairo adds between the two arcs stays out of sight.
      cairo_arc(cr, w * 0.25, h * 1.05, w * 0.55, M_PI, 2 * M_PI);
      cairo_arc(cr, w * 0.85, h * 1.1, w * 0.5, M_PI, 2 * M_PI);
      cairo_fill(cr);
      break;
    case 1:  // a moon over waves
      fill(cr, t.sun);
      cairo_arc(cr, w * 0.3, h * 0.28, w * 0.1, 0, 2 * M_PI);
      cairo_fill(cr);
      fill(cr, t.ground);
      cairo_move_to(cr, 0, h * 0.65);
      // The crest swings 4% of the height either way and repeats about every 52 pixels.
      for (int x = 0; x <= w; x += 2) cairo_line_to(cr, x, h * 0.65 + std::sin(x * 0.12) * h * 0.04);
      cairo_line_to(cr, w, h);
      cairo_line_to(cr, 0, h);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 2:  // a flower on a meadow
      fill(cr, t.ground);
      cairo_rectangle(cr, 0, h * 0.7, w, h * 0.3);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.2, 0.5, 0.2);
      cairo_set_line_width(cr, 3);
      cairo_move_to(cr, w * 0.5, h * 0.8);
      cairo_line_to(cr, w * 0.5, h * 0.45);
      cairo_stroke(cr);
      fill(cr, t.sun);
      for (int p = 0; p < 6; ++p) {
        const double a = p * M_PI / 3;
        // Both offsets use the width, so the ring of petals stays round when the picture is not
        // square.
        cairo_arc(cr, w * 0.5 + std::cos(a) * w * 0.09, h * 0.4 + std::sin(a) * w * 0.09, w * 0.07, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      cairo_set_source_rgb(cr, 1, 0.9, 0.3);
      cairo_arc(cr, w * 0.5, h * 0.4, w * 0.06, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    default:  // stars over a dark ground
      fill(cr, t.sun);
      for (int s = 0; s < 14; ++s) {
        // The remainders scatter the stars without random numbers, so each build gives the same
        // sky. For s = 5 at 160 x 165, x is 196 - 160 = 36 and y is 122 - 99 = 23.
        const double x = std::fmod(s * 37.0 + 11, w), y = std::fmod(s * 23.0 + 7, h * 0.6);
        cairo_arc(cr, x, y, 1.5 + (s % 3), 0, 2 * M_PI);
        cairo_fill(cr);
      }
      fill(cr, t.ground);
      cairo_rectangle(cr, 0, h * 0.75, w, h * 0.25);
      cairo_fill(cr);
      break;
  }
}

struct Registrations {
  Registrations() {
    for (int n = 1; n <= 16; ++n) {
      const Theme& t = kThemes[n - 1];
      // The lambda may hold a reference because t names an element of the static table, which
      // outlives the loop; a local copy captured this way would dangle.
      imagegen::Registry::shared().add(
          {"hs" + std::to_string(n) + ".JPG", 160, 165, [&t](cairo_t* cr, int w, int h) { drawTheme(cr, w, h, t); }});
    }
  }
} registrations;

}  // namespace
