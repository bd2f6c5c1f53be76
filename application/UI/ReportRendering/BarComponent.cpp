/*
 * Paints a stacked percentage bar onto a cairo context. The setters only store geometry, colours
 * and a pointer to the caller's records; nothing is drawn until fnDrawBarGrph, which paints
 * shadow, frame and then the segments from top to bottom. While it walks the segments it hands one
 * running label height to drawLabel, so each label knows where the previous one went. The draw
 * drops the records pointer, so fnSetGrphPrmtrs has to come before every draw, while dimensions,
 * colours and the shade flag stay set.
 */
#include "BarComponent.h"

#include <algorithm>
#include <cmath>

#include "CairoHandles.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"

namespace {


// One shadow strip: a gradient from the rectangle's edge outwards over the depth.
void shadowStrip(cairo_t* cr, double x, double y, double w, double h, double x0, double y0, double x1, double y1) {
  // The colour runs from 40% black at the edge to a light grey at 0.8 of the depth. Cairo pads a
  // linear gradient, so the outer fifth keeps that grey at 30% instead of fading to nothing.
  CairoPatternPtr gradient(cairo_pattern_create_linear(x0, y0, x1, y1));
  cairo_pattern_add_color_stop_rgba(gradient.get(), 0, 0, 0, 0, 0.4);
  cairo_pattern_add_color_stop_rgba(gradient.get(), 0.8, 0.8, 0.8, 0.8, 0.3);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, gradient.get());
  cairo_fill(cr);
}

// Covers the notch between two neighbouring strips, which are only as long as the rectangle's own
// sides and so leave the corner square empty.
void cornerDisc(cairo_t* cr, double x, double y, double radius) {
  cairo_set_source_rgb(cr, 0.74, 0.74, 0.74);
  reportdraw::fillDisc(cr, x, y, radius);
}

}  // namespace

BarComponent::BarComponent() = default;

void BarComponent::fnSetGrphDmnsns(double left, double top, double width, double height) {
  m_dbLeft = left;
  m_dbTop = top;
  m_dbWidth = width;
  m_dbHeight = height;
}

// The records are not copied: they must stay alive until the next fnDrawBarGrph has returned.
void BarComponent::fnSetGrphPrmtrs(bool frame, int shadowSides, int count, double borderWidth, double gap,
                                   BarParams* records) {
  m_bBrdrNShade = frame;
  m_nSideWithNoShade = shadowSides;
  m_nBarCount = records ? count : 0;
  m_dbBrdrWidth = borderWidth;
  m_dbLineWidth = gap;
  m_ptrBarParams = records;
}

void BarComponent::fnSetBrdrClr(double r, double g, double b) {
  reportdraw::setRgb(m_dbArrBrdrClr, r, g, b);
}

void BarComponent::fnSetLineClr(double r, double g, double b) {
  reportdraw::setRgb(m_dbArrLineClr, r, g, b);
}

void BarComponent::fnSetTrgtRngeBdrClr(double r, double g, double b) {
  reportdraw::setRgb(m_dbGluTgtRngeBdrClr, r, g, b);
}

double BarComponent::fnRoundOff(double value) {
  const double whole = std::floor(value);
  return value - whole > 0.5 ? std::ceil(value) : whole;
}

// Peels the decimal side code from its highest digit down. 1011 draws left (rest 11), skips top,
// draws right (rest 1) and then bottom, with discs at the two lower corners only, because a disc
// needs both of its sides. Each digit must be 0 or 1, since any remainder falls through to the
// later tests.
void BarComponent::fnShadeRect(cairo_t* cr, double x, double y, double w, double h, double e, int sides) {
  cairo_set_line_width(cr, 1);
  bool left = false, top = false, right = false;
  if (sides >= 1000) {
    shadowStrip(cr, x - e, y, e, h, x, y, x - e, y);
    sides -= 1000;
    left = true;
  }
  if (sides >= 100) {
    shadowStrip(cr, x, y - e, w, e, x, y, x, y - e);
    if (left) cornerDisc(cr, x, y, 0.5 * e);
    sides -= 100;
    top = true;
  }
  if (sides >= 10) {
    shadowStrip(cr, x + w, y, e, h, x + w, y, x + w + e, y);
    if (top) cornerDisc(cr, x + w, y, 0.5 * e);
    sides -= 10;
    right = true;
  }
  if (sides >= 1) {
    shadowStrip(cr, x, y + h, w, e, x, y + h, x, y + h + e);
    if (right) cornerDisc(cr, x + w, y + h, 0.5 * e);
    if (left) cornerDisc(cr, x, y + h, 0.5 * e);
  }
}

// labelY carries the height of the last label between calls, with 0 meaning none yet. Anchors 28,
// 48 and 98 give 13 (28 - 15), then 35 (48 is only 35 below 13, so 13 + 22), then 83 (98 is 63
// below 35, so 98 - 15).
void BarComponent::drawLabel(cairo_t* cr, const BarParams& record, double top, double& labelY) const {
  const double anchor = record.dbPercentage > 12 ? top + 8 : top;
  // A label close to the one above goes below it: past its two lines (the 10-point share and
  // the 8-point name 10 lower) with a gap, not onto its last line.
  constexpr double kStackedLabelStep = 22;
  if (labelY != 0 && anchor - labelY < 45) {
    labelY += kStackedLabelStep;
  } else {
    labelY = anchor - 15;
  }
  const double L = m_dbLeft, W = m_dbWidth, Y = labelY;
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, L + 0.8 * W, anchor);
  cairo_line_to(cr, L + 1.1 * W, Y);
  cairo_line_to(cr, L + 1.1 * W + 7, Y);
  cairo_stroke(cr);

  const double textX = L + 1.1 * W + 12;
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const int layout = state.iApplicationLanguage(), language = state.iRealApplicationLanguage();
  if (language == 14) {
    GlobalVariableClass::DrawCairoTextToRect(cr, record.szLabel[1].chText.c_str(), static_cast<int>(textX),
                                             static_cast<int>(Y + 10), 100, 50, 8);
    GlobalVariableClass::DrawCairoTextToRect(cr, record.szLabel[0].chText.c_str(), static_cast<int>(textX),
                                             static_cast<int>(Y), 100, 50, 8);
  } else {
    cairo_set_font_size(cr, layout == 2 || layout == 3 || language == 11 ? 7 : 8);
    reportdraw::showText(cr, layout == 3 || layout == 4 ? textX - 2 : textX, Y + 10, record.szLabel[1].chText);
    cairo_set_font_size(cr, 10);
    reportdraw::showText(cr, textX, Y, record.szLabel[0].chText);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
}

int BarComponent::fnDrawBarGrph(cairo_t* cr) {
  const double L = m_dbLeft, T = m_dbTop, W = m_dbWidth, H = m_dbHeight, b = m_dbBrdrWidth;
  // The shadow goes first so that the frame's fill hides the part of the corner discs lying inside
  // the rectangle.
  if (m_bBrdrNShade) {
    if (m_bShade) fnShadeRect(cr, L - b, T - b, W + 2 * b, H + 2 * b, 5, m_nSideWithNoShade);
    cairo_rectangle(cr, L - b, T - b, W + 2 * b, H + 2 * b);
    reportdraw::sourceRgb(cr, m_dbArrLineClr);
    // Keeps the path for the outline below. That stroke takes the context's current line width: 1
    // after fnShadeRect, otherwise whatever the caller left.
    cairo_fill_preserve(cr);
    reportdraw::sourceRgb(cr, m_dbArrBrdrClr);
    cairo_stroke(cr);
  }
  BarParams* records = m_ptrBarParams;
  const int n = m_nBarCount;
  m_ptrBarParams = nullptr;  // used once
  m_nBarCount = 0;
  // The frame is already drawn here, so a bar without records shows as an empty frame.
  if (n <= 0 || !records) return 0;

  const double g = m_dbLineWidth;
  double y = T, labelY = 0;
  for (int j = 0; j < n; ++j) {
    // With H = 100, a gap of 2 and shares 50, 30 and 20, 96 is left for the segments: 48, then
    // 28.8 rounded to 29, and the last gets 100 - 81 = 19. Giving it the rest absorbs the
    // rounding, so the bar ends exactly at the column's foot.
    const BarParams& record = records[j];
    // The last segment takes the rest of the column; never less than nothing, even when the
    // shares above it add up to more than the whole.
    const double h = j < n - 1 ? fnRoundOff((H - (n - 1) * g) * record.dbPercentage / 100)
                               : std::max(0.0, H - (y - T));
    cairo_rectangle(cr, L, y, W, h);
    if (record.bIsGradient && record.ptrPattern) {
      cairo_set_source(cr, record.ptrPattern);
    } else {
      reportdraw::sourceRgb(cr, record.dbArrClr);
    }
    cairo_fill(cr);
    if (record.bShowLabel && record.dbPercentage > 0) drawLabel(cr, record, y, labelY);
    // The line is centred on the segment's lower edge, so with a gap of 0 the next segment's fill
    // covers its lower half.
    if (j < n - 1 && !m_bIsLineGrphTrgtRng) {
      cairo_set_line_width(cr, 2);
      reportdraw::sourceRgb(cr, m_dbGluTgtRngeBdrClr);
      cairo_move_to(cr, L, y + h);
      cairo_line_to(cr, L + W, y + h);
      cairo_stroke(cr);
    }
    y += h + g;
  }
  return 0;
}
