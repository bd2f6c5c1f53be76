/*
 * Draws a pie from borrowed slice records, carrying a running angle from slice to slice and
 * passing each slice's start and end on to the label code. Angles are cairo's: 0 points right and
 * they grow clockwise on the page. Centre, radius, colours and records are set first; a draw uses
 * up the records and keeps the rest for the next one.
 */
#include "PieChartComponent.h"

#include <algorithm>
#include <cmath>

#include "CairoHandles.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "TextMeasurer.h"

namespace {

// Slightly over 2 pi (about 6.2832), so with shares totalling 100 the last slice overlaps the
// first a little and no gap is left.
constexpr double kFullSweep = 6.285;  // the sweep of a whole pie
constexpr double kFirstMiddle = 4.725;
constexpr double kTwoPi = 2 * M_PI;

}  // namespace

int PieChartComponent::fnSetPieDimensions(double centreX, double centreY, double radius) {
  m_dbPieXcentre = centreX;
  m_dbPieYcentre = centreY;
  m_dbPieRadius = radius;
  return 0;
}

int PieChartComponent::fnSetPieLineClr(double r, double g, double b, bool shadow) {
  reportdraw::setRgb(m_dbArrPieLineClr, r, g, b);
  m_bPieBrdrNShade = shadow;
  return 0;
}

// The records are not copied: they must stay alive until the next draw. Null counts as no slices.
int PieChartComponent::fnSetPieParams(PieParams* slices, int count) {
  m_ptrPieParams = slices;
  m_nPieCount = slices ? count : 0;
  return 0;
}

// Takes one turn off at most, which is enough for shares totalling up to 100: their last end is at
// most 4.725 + 6.285 = 11.01, below 4 pi.
PieChartComponent::LabelAngle PieChartComponent::labelAngle(double start, double end) {
  double middle = 0;
  // A slice crossing angle 0 is averaged before wrapping: 6.0 to 7.0 gives 6.5, then 0.2. Wrapping
  // the end first would give about 3.36, the opposite side.
  if (end > kTwoPi && start < kTwoPi) {
    middle = start + (end - start) / 2;
    if (middle > 6.3) middle -= 6.3;
  } else {
    if (start > kTwoPi) start -= kTwoPi;
    if (end > kTwoPi) end -= kTwoPi;
    middle = (start + end) / 2;
  }
  // Middles from 2 pi to 6.3 escape the subtraction above and would otherwise count as upper
  // right.
  if (middle >= kTwoPi) middle = 0;
  Quarter quarter = Quarter::UpperRight;
  if (middle <= M_PI / 2) {
    quarter = Quarter::LowerRight;
  } else if (middle < M_PI) {
    quarter = Quarter::LowerLeft;
  } else if (middle < 3 * M_PI / 2) {
    quarter = Quarter::UpperLeft;
  }
  return {middle, quarter};
}

void PieChartComponent::fnPlotPiePercentage(cairo_t* cr, double start, double end, const std::string& text) const {
  const LabelAngle angle = labelAngle(start, end);
  const double m = angle.middle, cx = m_dbPieXcentre, cy = m_dbPieYcentre, R = m_dbPieRadius;
  const bool right = angle.quarter == Quarter::LowerRight || angle.quarter == Quarter::UpperRight;
  // The sign turns the leader's elbow towards the horizontal axis in each quarter.
  const double kink = angle.quarter == Quarter::LowerRight || angle.quarter == Quarter::UpperLeft ? -0.1 : 0.1;
  const double p0x = cx + 0.9 * R * std::cos(m), p0y = cy + 0.9 * R * std::sin(m);
  const double p1x = cx + 1.15 * R * std::cos(m + kink), p1y = cy + 1.15 * R * std::sin(m + kink);
  const double rx = cx + R * std::cos(m);

  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const int layout = state.iApplicationLanguage(), language = state.iRealApplicationLanguage();
  const double gap = layout == 1 || layout == 5 || layout == 7 ? 40 : 50;
  double endX = 0, size = 10, textX = 0;
  switch (angle.quarter) {
    case Quarter::UpperRight:
      size = layout == 1 || layout == 2 || layout == 3 ? 9 : 10;
      break;
    case Quarter::LowerRight:
      size = layout == 2 ? 9 : 10;
      break;
    case Quarter::LowerLeft: {
      const bool wide = layout == 9 || layout == 1;
      size = wide ? 10 : 9;
      double w = wide ? 120 : 145;
      if (language == 10 || language == 11) w += 20;
      // Replaces the width, so layout 6 drops the language's extra 20.
      if (layout == 6) w = 106;
      endX = rx - 30;
      textX = rx + 3 - w;
      break;
    }
    case Quarter::UpperLeft: {
      const bool wide = layout == 9 || layout == 1;
      size = wide ? 10 : 9;
      endX = rx - 50;
      textX = rx + 3 - (wide ? 130 : 155);
      break;
    }
  }
  if (right) {
    // A label that would reach the limit gets a shorter leader, then a smaller font.
    constexpr double kClearance = 4, kShortestLeader = 10, kSmallestSize = 7;
    const double limit = labelsRightLimit_ - kClearance;
    const double room = limit - (rx + 3 + kShortestLeader);
    while (size > kSmallestSize && TextMeasurer::advance(cr, text, size) > room) size -= 0.5;
    // With rx 200, limit 300, gap 50 and a text 60 wide, the leader is 300 - 60 - 200 - 3 = 37, so
    // the text starts at 240 and ends at the limit. Shorter texts stop at the full gap.
    const double leader = std::clamp(limit - TextMeasurer::advance(cr, text, size) - rx - 3, kShortestLeader, gap);
    endX = rx + leader;
    textX = rx + 3 + leader;
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.7);
  cairo_new_path(cr);
  cairo_move_to(cr, p0x, p0y);
  cairo_line_to(cr, p1x, p1y);
  cairo_line_to(cr, endX, p1y);
  cairo_stroke(cr);
  reportdraw::showText(cr, textX, p1y + 2, size, text);
  cairo_set_line_width(cr, 0.5);
}

int PieChartComponent::fnDrawPieChart(cairo_t* cr, int rimFlag) {
  const double cx = m_dbPieXcentre, cy = m_dbPieYcentre, R = m_dbPieRadius;
  PieParams* slices = m_ptrPieParams;
  const int count = m_nPieCount;
  // Another draw without new records paints the shadow at most.
  m_ptrPieParams = nullptr;  // used once
  m_nPieCount = 0;
  if (m_bPieBrdrNShade) {
    for (int k = 0; k < 5; ++k) {
      // Gives 0.25, 0.15 and 0.05; the last two rings come out negative and are skipped.
      const double alpha = 0.25 - 0.1 * k;
      if (alpha <= 0) continue;
      cairo_set_line_width(cr, 1);
      cairo_set_source_rgba(cr, 0, 0, 0, alpha);
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, R + k + 1, 0, kFullSweep);
      cairo_stroke(cr);
    }
  }
  cairo_new_path(cr);
  if (count <= 0 || !slices) return 0;
  double end = 0;
  for (int i = 0; i < count; ++i) {
    const PieParams& slice = slices[i];
    const double sweep = slice.dbPercentage * kFullSweep / 100;
    // The first slice is centred on kFirstMiddle: 40 percent sweeps 2.514, from 3.468 to 5.982,
    // where the next slice starts.
    end = i == 0 ? kFirstMiddle + sweep / 2 : end + sweep;
    const double start = end - sweep;

    cairo_set_line_width(cr, 1);
    CairoPatternPtr gradient(cairo_pattern_create_radial(cx, cy, 0, cx, cy, 0.9 * R));
    const auto stop = [&](const double (&s)[5]) {
      cairo_pattern_add_color_stop_rgba(gradient.get(), s[0], s[1], s[2], s[3], s[4]);
    };
    stop(slice.dbArrStop1);
    if (slice.bIsGradient) stop(slice.dbArrStop2);
    cairo_new_path(cr);
    // A lone slice gets no lines to the centre, so a whole pie shows no radius.
    if (count >= 2) cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, R, start, end);
    cairo_set_source(cr, gradient.get());
    cairo_fill_preserve(cr);
    if (count >= 2) cairo_line_to(cr, cx, cy);
    reportdraw::sourceRgb(cr, m_dbArrPieLineClr);
    cairo_stroke(cr);
    if (!m_bPieBrdrNShade && rimFlag == 1) {
      cairo_set_source_rgb(cr, 0.878, 0.878, 0.878);
      cairo_set_line_width(cr, 2);
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, R, start, end);
      cairo_stroke(cr);
    }
    if (sweep > 0) fnPlotPiePercentage(cr, start, end, slice.szLabel.chText);
  }
  return 0;
}
