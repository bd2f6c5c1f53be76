// Pictures of the meter status screens: the large meter pictures of the meter box (one look per
// meter family, the same family colours as the small pictures of the status bar), the meter in
// a USB cable of the no-meter screen, the screens' pale background, the warning sign of a meter
// whose clock differs, and the butterfly that hops over the progress window's bar.
#include <cmath>

#include "Picture.h"

namespace {

struct Shade {
  double r, g, b;
};
constexpr Shade shade(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
void paint(cairo_t* cr, Shade c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// A rectangle with rounded corners as a new sub-path.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_arc(cr, x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, 0.5 * M_PI);
  cairo_arc(cr, x + r, y + h - r, r, 0.5 * M_PI, M_PI);
  cairo_close_path(cr);
}

// Seven-segment digits, so that the meter's display reads like one without a font.
void segmentDigit(cairo_t* cr, int digit, double x, double y, double w, double h) {
  static const unsigned kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const double t = w * 0.18, half = h / 2;
  const double bars[7][4] = {{x + t, y, w - 2 * t, t},           {x + w - t, y + t, t, half - 1.5 * t},
                             {x + w - t, y + half + t / 2, t, half - 1.5 * t}, {x + t, y + h - t, w - 2 * t, t},
                             {x, y + half + t / 2, t, half - 1.5 * t},          {x, y + t, t, half - 1.5 * t},
                             {x + t, y + half - t / 2, w - 2 * t, t}};
  for (int s = 0; s < 7; ++s) {
    if (kSegments[digit] & (1u << s)) cairo_rectangle(cr, bars[s][0], bars[s][1], bars[s][2], bars[s][3]);
  }
  cairo_fill(cr);
}

struct MeterLook {
  Shade body;
  Shade trim;
  bool logo;     // the maker's butterfly under the display
  bool roundTop; // the older models have a rounded top
};

// A hand-held glucose meter standing upright: body, display showing 108, three buttons, the
// strip port at the bottom.
void meter(cairo_t* cr, int w, int h, const MeterLook& look) {
  const double bx = w * 0.22, by = h * 0.04, bw = w * 0.56, bh = h * 0.9;
  // Shadow, body and rim.
  rounded(cr, bx + 4, by + 5, bw, bh, look.roundTop ? bw * 0.45 : 16);
  paint(cr, shade(0, 0, 0), 0.18);
  cairo_fill(cr);
  rounded(cr, bx, by, bw, bh, look.roundTop ? bw * 0.45 : 16);
  cairo_pattern_t* body = cairo_pattern_create_linear(bx, 0, bx + bw, 0);
  cairo_pattern_add_color_stop_rgb(body, 0, look.body.r * 0.8, look.body.g * 0.8, look.body.b * 0.8);
  cairo_pattern_add_color_stop_rgb(body, 0.35, look.body.r, look.body.g, look.body.b);
  cairo_pattern_add_color_stop_rgb(body, 1, look.body.r * 0.7, look.body.g * 0.7, look.body.b * 0.7);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  paint(cr, look.trim);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  // Display with the reading.
  const double dx = bx + bw * 0.12, dy = by + bh * (look.roundTop ? 0.2 : 0.1), dw = bw * 0.76, dh = bh * 0.3;
  rounded(cr, dx, dy, dw, dh, 5);
  paint(cr, shade(40, 45, 50));
  cairo_fill(cr);
  rounded(cr, dx + 3, dy + 3, dw - 6, dh - 6, 3);
  paint(cr, shade(200, 222, 196));
  cairo_fill(cr);
  paint(cr, shade(30, 40, 30));
  const double digitW = dw * 0.2, digitH = dh * 0.55;
  const int digits[3] = {1, 0, 8};
  for (int i = 0; i < 3; ++i) segmentDigit(cr, digits[i], dx + dw * 0.12 + i * digitW * 1.25, dy + dh * 0.22, digitW, digitH);
  // Buttons.
  const double row = dy + dh + bh * 0.12;
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, bx + bw * (0.25 + 0.25 * i), row, bw * 0.08, 0, 2 * M_PI);
    paint(cr, look.trim);
    cairo_fill_preserve(cr);
    paint(cr, shade(255, 255, 255), 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // The maker's mark.
  if (look.logo) {
    const double cx = bx + bw / 2, cy = row + bh * 0.17;
    for (int side = -1; side <= 1; side += 2) {
      cairo_save(cr);
      cairo_translate(cr, cx + side * 7, cy - 3);
      cairo_scale(cr, 7, 5);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      paint(cr, shade(255, 255, 255), 0.85);
      cairo_fill(cr);
      cairo_save(cr);
      cairo_translate(cr, cx + side * 5, cy + 5);
      cairo_scale(cr, 4, 3.5);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      cairo_fill(cr);
    }
  }
  // Strip port.
  cairo_rectangle(cr, bx + bw / 2 - 9, by + bh - 6, 18, 6);
  paint(cr, shade(20, 20, 20));
  cairo_fill(cr);
}

constexpr MeterLook kDosalto{shade(20, 70, 140), shade(10, 35, 80), true, false};

VANTREL_PICTURE("MeterPng.png", 160, 180, [](cairo_t* cr, int w, int h) { meter(cr, w, h, kDosalto); });
VANTREL_PICTURE("VL_Solvo_Meter.png", 160, 180, [](cairo_t* cr, int w, int h) {
  meter(cr, w, h, {shade(170, 175, 185), shade(90, 95, 105), true, true});
});
VANTREL_PICTURE("VL_Brisa_Meter.png", 160, 180, [](cairo_t* cr, int w, int h) {
  meter(cr, w, h, {shade(30, 150, 150), shade(10, 80, 80), true, true});
});
VANTREL_PICTURE("Tarvex_Zentry_Meter.png", 160, 180, [](cairo_t* cr, int w, int h) {
  meter(cr, w, h, {shade(110, 60, 150), shade(60, 25, 90), false, false});
});
VANTREL_PICTURE("VL_Solvo_Brisa_Meter-no_logo.png", 160, 180, [](cairo_t* cr, int w, int h) {
  meter(cr, w, h, {shade(90, 140, 150), shade(40, 80, 90), false, true});
});
VANTREL_PICTURE("VL_Corvo_Meter.png", 160, 180, [](cairo_t* cr, int w, int h) {
  meter(cr, w, h, {shade(45, 45, 50), shade(15, 15, 20), true, false});
});

// The no-meter screen's picture: a meter lying on its side with its USB cable.
VANTREL_PICTURE("meter.png", 225, 150, [](cairo_t* cr, int, int h) {
  cairo_save(cr);
  cairo_translate(cr, 30, h - 8);
  cairo_rotate(cr, -M_PI / 2);
  meter(cr, 140, 120, kDosalto);
  cairo_restore(cr);
  // Cable from the meter's port to a USB plug.
  paint(cr, shade(60, 60, 65));
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, 138, h * 0.55);
  cairo_curve_to(cr, 170, h * 0.55, 160, h * 0.2, 190, h * 0.22);
  cairo_stroke(cr);
  rounded(cr, 188, h * 0.22 - 9, 24, 18, 3);
  paint(cr, shade(150, 155, 160));
  cairo_fill(cr);
  cairo_rectangle(cr, 210, h * 0.22 - 6, 12, 12);
  paint(cr, shade(210, 212, 215));
  cairo_fill(cr);
  cairo_rectangle(cr, 213, h * 0.22 - 3, 3, 2);
  cairo_rectangle(cr, 218, h * 0.22 - 3, 3, 2);
  paint(cr, shade(90, 90, 95));
  cairo_fill(cr);
});

// The pale background of the status screens: white, with soft blue waves along the bottom.
VANTREL_PICTURE("background.png", 846, 646, [](cairo_t* cr, int w, int h) {
  paint(cr, shade(255, 255, 255));
  cairo_paint(cr);
  for (int wave = 0; wave < 3; ++wave) {
    const double base = h - 40 - wave * 35;
    cairo_move_to(cr, 0, base);
    for (int x = 0; x <= w; x += 8) cairo_line_to(cr, x, base + 14 * std::sin(x / 110.0 + wave * 1.3));
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    paint(cr, shade(149, 202, 234), 0.12 + 0.06 * wave);
    cairo_fill(cr);
  }
});

// A warning triangle with an exclamation mark.
VANTREL_PICTURE("Alert_Sign.png", 20, 20, [](cairo_t* cr, int w, int h) {
  cairo_move_to(cr, w / 2.0, 1);
  cairo_line_to(cr, w - 1, h - 1.5);
  cairo_line_to(cr, 1, h - 1.5);
  cairo_close_path(cr);
  paint(cr, shade(245, 190, 20));
  cairo_fill_preserve(cr);
  paint(cr, shade(150, 100, 0));
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  paint(cr, shade(30, 30, 30));
  cairo_rectangle(cr, w / 2.0 - 1.2, h * 0.32, 2.4, h * 0.33);
  cairo_fill(cr);
  cairo_arc(cr, w / 2.0, h * 0.78, 1.4, 0, 2 * M_PI);
  cairo_fill(cr);
});

// The butterfly of the progress window, wings open, in the maker's blues.
VANTREL_PICTURE("Butterfly_Img_Mac.png", 34, 28, [](cairo_t* cr, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0;
  const Shade upper = shade(0, 134, 203), lower = shade(120, 190, 235);
  for (int side = -1; side <= 1; side += 2) {
    cairo_save(cr);
    cairo_translate(cr, cx + side * 8, cy - 4);
    cairo_rotate(cr, side * 0.5);
    cairo_scale(cr, 8, 6);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    paint(cr, upper);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, cx + side * 6, cy + 6);
    cairo_rotate(cr, -side * 0.4);
    cairo_scale(cr, 5.5, 4.5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    paint(cr, lower);
    cairo_fill(cr);
  }
  rounded(cr, cx - 1.5, cy - 9, 3, 19, 1.5);
  paint(cr, shade(20, 40, 70));
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, cx - 1, cy - 9);
  cairo_line_to(cr, cx - 5, cy - 13);
  cairo_move_to(cr, cx + 1, cy - 9);
  cairo_line_to(cr, cx + 5, cy - 13);
  cairo_stroke(cr);
});

}  // namespace
