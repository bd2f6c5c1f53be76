// Pictures of the application's frame: the header band and its logo, the two tabs' caps, the
// splash, the help box's icon, the status bar's status pictures and the small meter pictures.
#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "Picture.h"

namespace {

// Registers the frame's pictures, each with a lambda or a shared routine that draws it when the
// generator calls it. Small helpers set colours, build rounded paths, lay out text and stroke
// lines; families such as the tab caps, the status discs and the small meters call one routine
// with different colours. All of them work on the cairo context's current path and source colour,
// which outlive a helper's return. Layers are therefore painted back to front, and some steps rely
// on the colour that the step before them left behind.
struct Rgb {
  double r, g, b;
};
// Takes 0 to 255 channels and scales them to cairo's 0 to 1, so 149 becomes about 0.584.
constexpr Rgb rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

void setColor(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The header band's colour: the picture must show it wherever nothing is drawn over it.
constexpr Rgb kHeaderBlue = rgb(149, 202, 234);
constexpr Rgb kDeepBlue = rgb(1, 134, 203);
constexpr Rgb kLogoBlue = rgb(0, 94, 160);
constexpr Rgb kWhite = rgb(255, 255, 255);

// Only adds a closed outline to the path; the caller fills or strokes it. The new sub-path keeps
// cairo from joining the first arc to an earlier point, and the straight sides are the lines cairo
// draws between consecutive arcs. The radius must not exceed half the shorter side, or the corners
// overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Text in Helvetica (Nimbus Sans) with its top-left corner at (x, y).
void text(cairo_t* cr, const std::string& words, double x, double y, double size, bool bold, Rgb color) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Helvetica");
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // An absolute size is in device units, not points, so a size of 26 means 26 pixels whatever the
  // font resolution. Pango wants it multiplied by PANGO_SCALE.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, words.c_str(), -1);
  setColor(cr, color);
  // Pango places the layout's top-left corner at the current point, unlike cairo_show_text, which
  // starts on the baseline.
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  // The layout keeps its own copy of the description, so both objects are released here, once the
  // text is drawn.
  pango_font_description_free(font);
  g_object_unref(layout);
}

// The butterfly of the logo: two pairs of wings around a slim body, centred at (cx, cy).
void butterfly(cairo_t* cr, double cx, double cy, double size, Rgb upper, Rgb lower, Rgb body) {
  // Turns a unit circle into a tilted ellipse. The scale comes last so that it acts along the
  // wing's own axes. The transform is restored before the fill, which is harmless because cairo
  // has already stored the path's points transformed.
  auto wing = [&](double dx, double dy, double rx, double ry, double turn, Rgb color) {
    cairo_save(cr);
    cairo_translate(cr, cx + dx, cy + dy);
    cairo_rotate(cr, turn);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, color);
    cairo_fill(cr);
  };
  for (int side : {-1, 1}) {
    // Multiplying by side mirrors both the offset and the tilt. At size 40 the upper wings sit
    // 13.2 left and right of the centre and 8 above it, with their outer ends raised.
    wing(side * 0.33 * size, -0.2 * size, 0.36 * size, 0.25 * size, side * -0.5, upper);
    wing(side * 0.25 * size, 0.22 * size, 0.24 * size, 0.17 * size, side * 0.5, lower);
  }
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, 0.05 * size, 0.42 * size);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  setColor(cr, body);
  cairo_fill(cr);
  // Feelers are 1.2 wide at size 40 and 3.9 at size 130; the lower limit keeps them from fading
  // when the butterfly is small.
  cairo_set_line_width(cr, std::max(1.0, 0.03 * size));
  setColor(cr, body);
  for (int side : {-1, 1}) {
    // Starts just inside the body, whose tip is at 0.42 of the size, so that no gap shows.
    cairo_move_to(cr, cx, cy - 0.4 * size);
    cairo_curve_to(cr, cx + side * 0.05 * size, cy - 0.55 * size, cx + side * 0.15 * size, cy - 0.6 * size,
                   cx + side * 0.2 * size, cy - 0.62 * size);
    cairo_stroke(cr);
  }
}

// ---- header band

VANTREL_PICTURE("header-bk.png", 1024, 60, [](cairo_t* cr, int w, int h) {
  setColor(cr, kHeaderBlue);
  cairo_paint(cr);
  // Soft light waves behind the logo at the right; the rest stays the flat band colour.
  for (int i = 0; i < 3; ++i) {
    // With a width of 1024 the waves start at x = 564, 604 and 644, so everything left of 564
    // keeps the flat colour. Each is closed along the right and bottom edges, and the band gets
    // lighter where the thin white layers overlap.
    cairo_move_to(cr, w - 460 + i * 40, h);
    cairo_curve_to(cr, w - 380 + i * 40, 10 + i * 6, w - 200 + i * 30, 50 - i * 8, w, 8 + i * 10);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    setColor(cr, kWhite, 0.10);
    cairo_fill(cr);
  }
  // A darker line along the bottom edge separates the band from the screen below.
  cairo_rectangle(cr, 0, h - 1, w, 1);
  setColor(cr, rgb(101, 160, 200));
  cairo_fill(cr);
});

VANTREL_PICTURE("header-butterfly.png", 235, 60, [](cairo_t* cr, int, int h) {
  // The antennae reach about 25 above the centre, to y = 7 in a picture 60 high, so a larger
  // butterfly soon touches the top edge.
  butterfly(cr, 30, h / 2.0 + 2, 40, kLogoBlue, kDeepBlue, rgb(20, 40, 70));
  text(cr, "Vantrel", 58, 8, 26, true, kLogoBlue);
  text(cr, "OBRIXA", 60, 38, 11, false, rgb(20, 60, 100));
});

// ---- tab caps: a folder-tab shape, rounded at the top; the second tab draws them mirrored

struct TabLook {
  Rgb fill, edge;
};
constexpr TabLook kActiveTab{rgb(250, 251, 252), rgb(101, 160, 200)};
constexpr TabLook kInactiveTab{rgb(118, 176, 219), rgb(80, 140, 190)};

// At a width of 12 the rectangle runs from x = 2 to 38 and ends below the picture, so its other
// sides are cut off and their edge line never appears.
void tabLeft(cairo_t* cr, int w, int h, TabLook look) {
  roundedRect(cr, 2, 2, w * 3, h + 10, 8);  // only its top-left corner shows
  setColor(cr, look.fill);
  cairo_fill_preserve(cr);
  setColor(cr, look.edge);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// The edge strip covers y = 1.25 to 2.75, just where the caps' 1.5 wide stroke along y = 2 falls,
// so the line runs on unbroken. Change both together. Nothing varies across the width.
void tabMid(cairo_t* cr, int w, int h, TabLook look) {
  cairo_rectangle(cr, 0, 2, w, h);
  setColor(cr, look.fill);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 1.25, w, 1.5);
  setColor(cr, look.edge);
  cairo_fill(cr);
}

// Mirrors tabLeft: at a width of 12 the rectangle spans x = -24 to 10, leaving the same 2 pixel
// margin on the outer side.
void tabRight(cairo_t* cr, int w, int h, TabLook look) {
  roundedRect(cr, -2 * w, 2, w * 3 - 2, h + 10, 8);  // only its top-right corner shows
  setColor(cr, look.fill);
  cairo_fill_preserve(cr);
  setColor(cr, look.edge);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

VANTREL_PICTURE("meter_active_left.png", 12, 39, [](cairo_t* cr, int w, int h) { tabLeft(cr, w, h, kActiveTab); });
VANTREL_PICTURE("meter_active_mid.png", 4, 39, [](cairo_t* cr, int w, int h) { tabMid(cr, w, h, kActiveTab); });
VANTREL_PICTURE("meter_active_right.png", 12, 39, [](cairo_t* cr, int w, int h) { tabRight(cr, w, h, kActiveTab); });
VANTREL_PICTURE("meter_inactive_left.png", 12, 39, [](cairo_t* cr, int w, int h) { tabLeft(cr, w, h, kInactiveTab); });
VANTREL_PICTURE("meter_inactive_mid.png", 4, 39, [](cairo_t* cr, int w, int h) { tabMid(cr, w, h, kInactiveTab); });
VANTREL_PICTURE("meter_inactive_right.png", 12, 39, [](cairo_t* cr, int w, int h) { tabRight(cr, w, h, kInactiveTab); });

// ---- splash: the version line is drawn by the application at (50, 100) from the bottom

VANTREL_PICTURE("splash.png", 600, 330, [](cairo_t* cr, int w, int h) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, kHeaderBlue.r, kHeaderBlue.g, kHeaderBlue.b);
  // White is reached at 55% of the height, about y = 181, and stays white to the bottom.
  cairo_pattern_add_color_stop_rgb(sky, 0.55, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(sky, 1, 1, 1, 1);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  butterfly(cr, w - 120, 95, 130, kLogoBlue, kDeepBlue, rgb(20, 40, 70));
  text(cr, "Vantrel Obrixa", 48, 70, 40, true, kLogoBlue);
  text(cr, "Diabetes management", 52, 122, 16, false, rgb(40, 70, 100));
  cairo_rectangle(cr, 0, h - 8, w, 8);
  setColor(cr, kDeepBlue);
  cairo_fill(cr);
  // The half-pixel inset makes the 1 pixel stroke cover whole pixels; on whole coordinates it
  // would blur over two and lose half outside the picture.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  setColor(cr, rgb(101, 160, 200));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
});

// ---- help box icon: a blue disc with a white question mark

VANTREL_PICTURE("SupportIcon.png", 40, 40, [](cairo_t* cr, int w, int h) {
  cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 1, 0, 2 * M_PI);
  setColor(cr, kDeepBlue);
  cairo_fill(cr);
  // The position is fixed rather than measured, so another size or font needs new offsets to keep
  // the mark centred.
  text(cr, "?", w / 2.0 - 7, 4, 28, true, kWhite);
});

// ---- status pictures (22 x 20) shown in the status bar's blue box

void disc(cairo_t* cr, int w, int h, Rgb color) {
  // In a 22 x 20 picture the radius is 9, and the white ring adds 0.6, which still fits within the
  // height.
  cairo_arc(cr, w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 1, 0, 2 * M_PI);
  setColor(cr, color);
  cairo_fill_preserve(cr);
  setColor(cr, kWhite);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

// Strokes the current path in a round-capped line of `color`.
void strokeRound(cairo_t* cr, double width, Rgb color) {
  setColor(cr, color);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// Expects the disc to be drawn already, as it only adds the white mark on top.
void tick(cairo_t* cr, int w, int h) {
  cairo_move_to(cr, w * 0.28, h * 0.52);
  cairo_line_to(cr, w * 0.44, h * 0.7);
  cairo_line_to(cr, w * 0.74, h * 0.32);
  strokeRound(cr, 2.4, kWhite);
}

void cross(cairo_t* cr, int w, int h) {
  for (int s : {-1, 1}) {
    // The two passes give the two diagonals, rising for -1 and falling for 1; both wait in the
    // path for one stroke.
    cairo_move_to(cr, w / 2.0 - 4, h / 2.0 - s * 4);
    cairo_line_to(cr, w / 2.0 + 4, h / 2.0 + s * 4);
  }
  strokeRound(cr, 2.4, kWhite);
}

// A down arrow into a tray: writing to the meter.
void saving(cairo_t* cr, int w, int h, Rgb color) {
  disc(cr, w, h, color);
  cairo_move_to(cr, w / 2.0, h * 0.22);
  cairo_line_to(cr, w / 2.0, h * 0.62);
  cairo_move_to(cr, w / 2.0 - 4, h * 0.46);
  cairo_line_to(cr, w / 2.0, h * 0.64);
  cairo_line_to(cr, w / 2.0 + 4, h * 0.46);
  cairo_move_to(cr, w * 0.3, h * 0.76);
  cairo_line_to(cr, w * 0.7, h * 0.76);
  strokeRound(cr, 2, kWhite);
}

VANTREL_PICTURE("meter_connected.png", 22, 20, [](cairo_t* cr, int w, int h) {
  disc(cr, w, h, rgb(46, 160, 67));
  tick(cr, w, h);
});

VANTREL_PICTURE("MeterSavingComplete.png", 22, 20, [](cairo_t* cr, int w, int h) {
  disc(cr, w, h, rgb(30, 110, 190));
  tick(cr, w, h);
});

VANTREL_PICTURE("MeterSaving.png", 22, 20, [](cairo_t* cr, int w, int h) { saving(cr, w, h, rgb(240, 150, 30)); });

VANTREL_PICTURE("MeterSavingCanceled.png", 22, 20, [](cairo_t* cr, int w, int h) {
  disc(cr, w, h, rgb(225, 110, 30));
  cross(cr, w, h);
});

VANTREL_PICTURE("Meter_Status_Canceled.png", 22, 20, [](cairo_t* cr, int w, int h) {
  disc(cr, w, h, rgb(225, 110, 30));
  // A bar instead of a cross, since the disc has the same orange as the cancelled saving picture.
  cairo_move_to(cr, w / 2.0 - 5, h / 2.0);
  cairo_line_to(cr, w / 2.0 + 5, h / 2.0);
  setColor(cr, kWhite);
  cairo_set_line_width(cr, 2.6);
  cairo_stroke(cr);
});

VANTREL_PICTURE("MeterSyncProblem.png", 22, 20, [](cairo_t* cr, int w, int h) {
  cairo_move_to(cr, w / 2.0, 1.5);
  cairo_line_to(cr, w - 1.5, h - 1.5);
  cairo_line_to(cr, 1.5, h - 1.5);
  cairo_close_path(cr);
  setColor(cr, rgb(250, 200, 30));
  cairo_fill_preserve(cr);
  setColor(cr, kWhite);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  // With its round cap the stroke ends at about y = 13.6 and the dot starts at 14.7, which leaves
  // a narrow gap.
  cairo_move_to(cr, w / 2.0, 7);
  cairo_line_to(cr, w / 2.0, 12.5);
  strokeRound(cr, 2.2, rgb(60, 40, 0));
  cairo_arc(cr, w / 2.0, 16, 1.3, 0, 2 * M_PI);
  // Uses the dark brown that strokeRound left as the source colour.
  cairo_fill(cr);
});

// A plug with a red stroke through it.
VANTREL_PICTURE("Meter_Status__MeterDisconnect.png", 22, 20, [](cairo_t* cr, int w, int h) {
  roundedRect(cr, 7, 3, 8, 9, 2);
  setColor(cr, rgb(230, 230, 230));
  cairo_fill(cr);
  cairo_rectangle(cr, 8.5, 0.5, 1.5, 3);
  cairo_rectangle(cr, 12, 0.5, 1.5, 3);
  cairo_rectangle(cr, 10, 12, 2, 6);
  cairo_fill(cr);
  // Drawn last so that the red stroke lies over the plug.
  cairo_move_to(cr, 3, h - 3);
  cairo_line_to(cr, w - 3, 3);
  strokeRound(cr, 2.4, rgb(210, 40, 40));
});

// A greyed meter outline: nothing is plugged in.
VANTREL_PICTURE("nometer.png", 22, 20, [](cairo_t* cr, int, int) {
  roundedRect(cr, 6, 1.5, 10, 17, 3);
  setColor(cr, rgb(225, 230, 235));
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  cairo_rectangle(cr, 8, 4, 6, 5);
  // The screen takes the outline's grey, which is still the current source.
  cairo_fill(cr);
});

// ---- small meter pictures (28 x 36), one colour per meter family

void smallMeter(cairo_t* cr, int w, int h, Rgb body) {
  roundedRect(cr, 3, 1, w - 6, h - 2, 6);
  setColor(cr, body);
  cairo_fill_preserve(cr);
  setColor(cr, rgb(20, 30, 40));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRect(cr, 7, 5, w - 14, 13, 2);
  setColor(cr, rgb(205, 225, 200));
  cairo_fill(cr);
  text(cr, "108", 8.5, 6, 8, true, rgb(30, 40, 30));
  for (int i = 0; i < 3; ++i) {
    // Button centres are at x = 9, 14 and 19, centred only for a width of 28; the body and screen
    // follow the width, these do not.
    cairo_arc(cr, 9 + i * 5, 25, 1.8, 0, 2 * M_PI);
    setColor(cr, kWhite, 0.85);
    cairo_fill(cr);
  }
  // Overlaps the last pixel row of the body, so it must follow the outline to cover it.
  cairo_rectangle(cr, w / 2.0 - 2, h - 2, 4, 2);
  setColor(cr, rgb(240, 240, 240));
  cairo_fill(cr);
}

VANTREL_PICTURE("small_meter.png", 28, 36, [](cairo_t* cr, int w, int h) { smallMeter(cr, w, h, rgb(20, 70, 140)); });
VANTREL_PICTURE("VL_Solvo_Meter_small.png", 28, 36, [](cairo_t* cr, int w, int h) { smallMeter(cr, w, h, rgb(170, 175, 185)); });
VANTREL_PICTURE("VL_Brisa_Meter_small.png", 28, 36, [](cairo_t* cr, int w, int h) { smallMeter(cr, w, h, rgb(30, 150, 150)); });
VANTREL_PICTURE("Tarvex_Zentry_Meter_small.png", 28, 36, [](cairo_t* cr, int w, int h) { smallMeter(cr, w, h, rgb(110, 60, 150)); });
VANTREL_PICTURE("VL_Solvo_Brisa_Meter-small.png", 28, 36, [](cairo_t* cr, int w, int h) { smallMeter(cr, w, h, rgb(90, 140, 150)); });
VANTREL_PICTURE("VL_Corvo_Meter_small.png", 28, 36, [](cairo_t* cr, int w, int h) { smallMeter(cr, w, h, rgb(45, 45, 50)); });

}  // namespace
