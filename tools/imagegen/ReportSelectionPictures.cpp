// Pictures of the report selection screens: a small page for each of the six reports (what
// each report looks like at a glance), the calendar button of the date popup, and the two row
// pictures of the reports home (a report being made, report preferences).
#include <cmath>

#include "Picture.h"

namespace {

void rgb(cairo_t* cr, double r, double g, double b) { cairo_set_source_rgb(cr, r / 255, g / 255, b / 255); }

// A white page with a light border and a blue title band; answers the body's top y.
double page(cairo_t* cr, int w, int h) {
  rgb(cr, 240, 244, 248);
  cairo_paint(cr);
  rgb(cr, 255, 255, 255);
  cairo_rectangle(cr, 6, 4, w - 12, h - 8);
  cairo_fill_preserve(cr);
  rgb(cr, 190, 198, 206);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  rgb(cr, 29, 140, 207);
  cairo_rectangle(cr, 10, 8, w - 20, 9);
  cairo_fill(cr);
  return 22;
}

void bars(cairo_t* cr, double x, double y, double w, double h, const std::vector<double>& heights) {
  const double step = w / heights.size();
  for (size_t i = 0; i < heights.size(); ++i) {
    const double bh = h * heights[i];
    if (i % 3 == 0) rgb(cr, 120, 174, 5); else if (i % 3 == 1) rgb(cr, 29, 140, 207); else rgb(cr, 230, 150, 30);
    cairo_rectangle(cr, x + i * step + 1, y + h - bh, step - 3, bh);
    cairo_fill(cr);
  }
}

void line(cairo_t* cr, double x, double y, double w, double h, const std::vector<double>& values, double r, double g,
          double b) {
  rgb(cr, r, g, b);
  cairo_set_line_width(cr, 1.5);
  for (size_t i = 0; i < values.size(); ++i) {
    const double px = x + w * i / (values.size() - 1), py = y + h * (1 - values[i]);
    if (i == 0) cairo_move_to(cr, px, py); else cairo_line_to(cr, px, py);
  }
  cairo_stroke(cr);
  for (size_t i = 0; i < values.size(); ++i) {
    cairo_arc(cr, x + w * i / (values.size() - 1), y + h * (1 - values[i]), 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void grid(cairo_t* cr, double x, double y, double w, double h, int rows, int cols) {
  rgb(cr, 170, 178, 186);
  cairo_set_line_width(cr, 0.8);
  for (int r = 0; r <= rows; ++r) {
    cairo_move_to(cr, x, y + h * r / rows);
    cairo_line_to(cr, x + w, y + h * r / rows);
  }
  for (int c = 0; c <= cols; ++c) {
    cairo_move_to(cr, x + w * c / cols, y);
    cairo_line_to(cr, x + w * c / cols, y + h);
  }
  cairo_stroke(cr);
}

void targetBand(cairo_t* cr, double x, double y, double w, double h) {
  cairo_set_source_rgba(cr, 120 / 255.0, 174 / 255.0, 5 / 255.0, 0.18);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// The outlined page of the reports home's two row pictures.
void homePage(cairo_t* cr) {
  rgb(cr, 255, 255, 255);
  cairo_rectangle(cr, 10.5, 6.5, 42, 56);
  cairo_fill_preserve(cr);
  rgb(cr, 120, 130, 140);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

const imagegen::Registration kSnapshot("rp1.png", 120, 100, [](cairo_t* cr, int w, int h) {
  const double top = page(cr, w, h);
  // A pie of readings in, above and below the range, and a small bar chart beside it.
  const double cx = 36, cy = top + 30, r = 20;
  const double parts[3] = {0.62, 0.25, 0.13};
  const double colours[3][3] = {{120, 174, 5}, {230, 150, 30}, {200, 40, 40}};
  double a = -M_PI / 2;
  for (int i = 0; i < 3; ++i) {
    rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, a, a + parts[i] * 2 * M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
    a += parts[i] * 2 * M_PI;
  }
  bars(cr, 62, top + 8, 46, 44, {0.5, 0.8, 0.35, 0.9, 0.6, 0.4});
  grid(cr, 14, h - 22, w - 28, 12, 2, 4);
});

const imagegen::Registration kModalDay("rp2.png", 120, 100, [](cairo_t* cr, int w, int h) {
  const double top = page(cr, w, h);
  targetBand(cr, 14, top + 20, w - 28, 22);
  line(cr, 14, top + 6, w - 28, 56, {0.3, 0.55, 0.8, 0.5, 0.7, 0.35, 0.6, 0.45}, 29, 140, 207);
  line(cr, 14, top + 6, w - 28, 56, {0.5, 0.4, 0.6, 0.75, 0.4, 0.55, 0.3, 0.6}, 230, 150, 30);
  (void)h;
});

const imagegen::Registration kLogbook("rp3.png", 120, 100, [](cairo_t* cr, int w, int h) {
  const double top = page(cr, w, h);
  rgb(cr, 222, 234, 246);
  cairo_rectangle(cr, 14, top + 2, w - 28, 9);
  cairo_fill(cr);
  grid(cr, 14, top + 2, w - 28, h - top - 14, 7, 6);
  rgb(cr, 60, 60, 60);
  for (int r = 1; r < 7; ++r) {
    for (int c = 0; c < 6; c += 2) {
      cairo_rectangle(cr, 17 + c * (w - 28) / 6.0, top + 4 + r * (h - top - 14) / 7.0, 8, 3);
    }
  }
  cairo_fill(cr);
});

const imagegen::Registration kDaily("rp4.png", 120, 100, [](cairo_t* cr, int w, int h) {
  const double top = page(cr, w, h);
  targetBand(cr, 14, top + 14, w - 28, 16);
  line(cr, 14, top + 4, w - 28, 36, {0.4, 0.7, 0.5, 0.85, 0.3, 0.6}, 29, 140, 207);
  grid(cr, 14, top + 46, w - 28, h - top - 56, 3, 6);
});

const imagegen::Registration kMealEvent("rp5.png", 120, 100, [](cairo_t* cr, int w, int h) {
  const double top = page(cr, w, h);
  // Before-meal and after-meal averages side by side.
  for (int i = 0; i < 4; ++i) {
    const double x = 16 + i * 23;
    rgb(cr, 29, 140, 207);
    cairo_rectangle(cr, x, h - 14 - 24 - 6 * i, 9, 24 + 6 * i);
    cairo_fill(cr);
    rgb(cr, 230, 150, 30);
    cairo_rectangle(cr, x + 10, h - 14 - 34 - 4 * i, 9, 34 + 4 * i);
    cairo_fill(cr);
  }
  rgb(cr, 150, 150, 150);
  cairo_move_to(cr, 14, h - 13.5);
  cairo_line_to(cr, w - 14, h - 13.5);
  cairo_stroke(cr);
  (void)top;
});

const imagegen::Registration kMeterSettings("rp6.png", 120, 100, [](cairo_t* cr, int w, int h) {
  const double top = page(cr, w, h);
  // A list of settings with switches.
  for (int r = 0; r < 6; ++r) {
    const double y = top + 4 + r * 11;
    rgb(cr, 90, 90, 90);
    cairo_rectangle(cr, 16, y, 40 + (r % 3) * 8, 4);
    cairo_fill(cr);
    if (r % 2 == 0) rgb(cr, 120, 174, 5); else rgb(cr, 190, 190, 190);
    cairo_rectangle(cr, w - 34, y - 1, 16, 6);
    cairo_fill(cr);
  }
  (void)h;
});

const imagegen::Registration kCalendarButton("CalSelection_active.png", 25, 25, [](cairo_t* cr, int w, int h) {
  // A calendar sheet: red top band with two rings, a grid of days, one day marked blue.
  rgb(cr, 255, 255, 255);
  cairo_rectangle(cr, 2.5, 4.5, w - 5, h - 7);
  cairo_fill_preserve(cr);
  rgb(cr, 110, 110, 110);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  rgb(cr, 200, 45, 45);
  cairo_rectangle(cr, 3, 5, w - 6, 5);
  cairo_fill(cr);
  rgb(cr, 80, 80, 80);
  cairo_rectangle(cr, 7, 2, 2, 5);
  cairo_rectangle(cr, w - 9, 2, 2, 5);
  cairo_fill(cr);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (r == 1 && c == 2) rgb(cr, 29, 140, 207); else rgb(cr, 150, 150, 150);
      cairo_rectangle(cr, 5 + c * 4.2, 12 + r * 3.6, 3, 2.6);
      cairo_fill(cr);
    }
  }
});

const imagegen::Registration kCreateReport("Create_Report_Icon.png", 70, 70, [](cairo_t* cr, int w, int h) {
  // A report page with a bar chart and a green plus.
  homePage(cr);
  bars(cr, 16, 22, 30, 30, {0.4, 0.8, 0.55, 0.95});
  rgb(cr, 29, 140, 207);
  cairo_rectangle(cr, 14, 11, 34, 5);
  cairo_fill(cr);
  rgb(cr, 120, 174, 5);
  cairo_arc(cr, w - 16, h - 16, 12, 0, 2 * M_PI);
  cairo_fill(cr);
  rgb(cr, 255, 255, 255);
  cairo_rectangle(cr, w - 22, h - 18, 12, 4);
  cairo_rectangle(cr, w - 18, h - 22, 4, 12);
  cairo_fill(cr);
});

const imagegen::Registration kManageReport("Manage_Report_Icon.png", 70, 70, [](cairo_t* cr, int w, int h) {
  // A report page with three sliders: the preferences reports are made with.
  homePage(cr);
  for (int i = 0; i < 3; ++i) {
    const double y = 20 + i * 14;
    rgb(cr, 170, 170, 170);
    cairo_rectangle(cr, 16, y, 30, 3);
    cairo_fill(cr);
    rgb(cr, 29, 140, 207);
    cairo_arc(cr, 22 + i * 9, y + 1.5, 4, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // A gear at the corner.
  rgb(cr, 230, 150, 30);
  const double cx = w - 16, cy = h - 16;
  for (int t = 0; t < 8; ++t) {
    const double a = t * M_PI / 4;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, a);
    cairo_rectangle(cr, -2.5, -13, 5, 6);
    cairo_restore(cr);
  }
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, 9, 0, 2 * M_PI);
  cairo_fill(cr);
  rgb(cr, 255, 255, 255);
  cairo_arc(cr, cx, cy, 3.5, 0, 2 * M_PI);
  cairo_fill(cr);
});

}  // namespace
