/*
 * Plots one meal window, glucose upwards and hours across, in a fixed paint order, because later
 * steps go over earlier ones. The render method first fixes the top of the scale, has the
 * line-graph component paint the two target bands, then draws the scales, lines, dots and rings
 * with cairo directly. Dots and rings get their places from pointX and pointY, which turn hours
 * and glucose into page coordinates. Colour, line width and font size live in the cairo context,
 * so a step sets what it needs and leaves it changed for the next.
 */
#include "MealEventGraph.h"

#include <algorithm>
#include <string>

#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"

namespace {

// 170 / 3.3 is about 51.5 points an hour. Four hours therefore reach 206 points, past kWidth but
// within the 247 points between columns.
constexpr double kHourWidth = MealEventColumn::kWidth / 3.3;
constexpr double kDotRadius = 3;
constexpr double kSin60 = 0.8660254;

float inMeterUnit(int mgdl) { return GlobalVariableClass::sharedGlobalVariableClass().convertMgdlToMmol(mgdl); }

// A reading above the top of the scale: a black disc with a white triangle in it.
void highMark(cairo_t* cr, double x, double y, double radius) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::fillDisc(cr, x, y, radius);
  // The triangle's corners lie on a circle one point smaller than the disc, so a black rim stays
  // around it: for radius 3 the apex is 2 above the centre and the base 1 below it.
  const double r = radius - 1;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x, y - r);
  cairo_line_to(cr, x - kSin60 * r, y + 0.5 * r);
  cairo_line_to(cr, x + kSin60 * r, y + 0.5 * r);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

// X = 1 is the meal itself, at left + 61.5; the 10 points keep the first hour clear of the scale's
// ticks.
double MealEventGraph::pointX(double left, double X) { return left + 10 + X * kHourWidth; }

// Zero lies on the bottom edge and yMax on the top one: 175 of 350 gives top + 62.5. Nothing is
// clamped here, so callers cap the value first, and yMax must not be 0.
double MealEventGraph::pointY(double top, double value, double yMax) {
  return top + MealEventColumn::kHeight - value * MealEventColumn::kHeight / yMax;
}

void MealEventGraph::fnDrawLines(cairo_t* cr, double x1, double y1, double x2, double y2, bool dashed,
                                 double width) {
  if (dashed) {
    const double dashes[] = {3, 3};
    cairo_set_dash(cr, dashes, 2, 0);
  }
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  // No dashes means a solid line again; otherwise the rings and ticks drawn later would come out
  // dashed too.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void MealEventGraph::fillBands(bool blackAndWhite) {
  // The reset matters in colour: the outer bands set just their gradient colour and keep the
  // default for the plain one.
  for (BarParams& band : arrayParameters) band = BarParams();
  const auto set = [](double (&target)[3], double r, double g, double b) {
    target[0] = r, target[1] = g, target[2] = b;
  };
  for (int k = 0; k < 3; ++k) {
    BarParams& band = arrayParameters[k];
    // The three bands are stacked, and the middle one is the target range itself.
    const bool inside = k == 1;
    band.bIsGradient = !blackAndWhite;
    if (blackAndWhite) {
      const double grey = (inside ? 108 : 208) / 255.0;
      set(band.dbArrClr, grey, grey, grey);
    } else if (inside) {
      set(band.dbArrClr, 134 / 255.0, 190 / 255.0, 229 / 255.0);
      set(band.dbArrGradientClr, 1 / 255.0, 134 / 255.0, 203 / 255.0);
    } else {
      set(band.dbArrGradientClr, 0.92, 0.92, 0.92);
    }
  }
}

void MealEventGraph::drawBand(cairo_t* cr, double left, double top, double width, double low, double high,
                              double gap) {
  const double grey = 125 / 255.0;
  lineGrpObj.fnSetGrphDmnsns(left, top, width, MealEventColumn::kHeight);
  lineGrpObj.fnSetGrphPrmtrs(true, 0, 3, 2.0, gap, arrayParameters, 3003);
  lineGrpObj.fnSetShade(false);
  lineGrpObj.fnCheckForLineGraphTrgtRangeClr(false);
  lineGrpObj.fnSetTrgtRngeBdrClr(1, 1, 1);
  lineGrpObj.fnSetBrdrClr(grey, grey, grey);
  lineGrpObj.fnSetLineClr(grey, grey, grey);
  lineGrpObj.fnSetDayDividerClr(grey, grey, grey);
  lineGrpObj.fnSetRangeforLineGraph(0, m_dbGraphYMax, -60, 180, low, high);
  lineGrpObj.fnSetPathProperties(0, 0, 0, 2.0, 1, 1, 1, 4.5);
  // The component gets no readings and no path, so it paints just the bands; drawReadings and
  // drawAverages add the data.
  lineGrpObj.fnSetReadings(nullptr, nullptr, 0);
  lineGrpObj.fnSetPathData(nullptr, nullptr, 0);
  lineGrpObj.fnDrawLnGrph(cr);
}

void MealEventGraph::render(cairo_t* cr, const MealEventColumn& column) {
  if (!column.rows) return;
  const double L = column.left, T = column.top, B = kHourWidth;
  // Must come before the bands, the glucose scale and the points, which all divide by it or hand
  // it on.
  m_dbGraphYMax = inMeterUnit(350);
  fillBands(column.blackAndWhite);
  cairo_set_line_width(cr, 2);
  // The after-meal band starts at the meal line and spans three hours. A target range less than 3
  // units wide gets no gap: 5.0 to 7.8 mmol/L is 2.8 wide, 70 to 180 mg/dL is 110.
  drawBand(cr, L + 10 + B, T, 3 * B, column.afterLow, column.afterHigh,
           column.afterHigh - column.afterLow < 3 ? 0.0 : 1.0);
  // Set up afresh, so that nothing done to the parameters while the first band was drawn carries
  // over.
  fillBands(column.blackAndWhite);
  cairo_set_line_width(cr, 2);
  // Two points short of a full hour, which leaves room for the thick meal line.
  drawBand(cr, L + 10, T, B - 2, column.beforeLow, column.beforeHigh, 0.0);

  drawGlucoseScale(cr, column);
  drawHourScale(cr, column);
  drawHourLines(cr, column);
  drawReadings(cr, column);
  drawAverages(cr, column);
  cairo_set_line_width(cr, 1);
}

void MealEventGraph::drawGlucoseScale(cairo_t* cr, const MealEventColumn& column) const {
  const double L = column.left, T = column.top, H = MealEventColumn::kHeight;
  const bool mmol = reportpage::showsMmol();
  const double step = inMeterUnit(50);
  // Both units need seven steps. In mg/dL 350 / 50 is 7; in mmol/L the top is cut to 19, and 19 /
  // 2.8 gives 6, hence the one added.
  const int count = static_cast<int>(static_cast<int>(m_dbGraphYMax) / step) + (mmol ? 1 : 0);
  cairo_set_line_width(cr, 1);
  const double grey = column.blackAndWhite ? 0.8 : 0.5;
  cairo_set_font_size(cr, 9);
  // The grey set here also colours the label shown right after the tick.
  const auto tick = [&](double y) {
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_move_to(cr, L + 5, y);
    cairo_line_to(cr, L + 9, y);
    cairo_stroke(cr);
  };
  for (int i = 0; i < count; ++i) {
    const double y = T + i * step * H / m_dbGraphYMax;
    tick(y);
    const int mgdl = 350 - 50 * i;
    const std::string label = mmol ? reportpage::numberText(inMeterUnit(mgdl), 1) : reportpage::numberText(mgdl, 0);
    // Right-aligned on the axis, measured in the font it is drawn in.
    reportdraw::showText(cr, L - TextMeasurer::advance(cr, label), y + 4, label);
  }
  // The tick where 0 would stand; it carries the unit instead of a figure.
  const double bottom = T + count * step * H / m_dbGraphYMax;
  tick(bottom);
  cairo_set_source_rgb(cr, grey, grey, grey);
  reportdraw::showText(cr, L - 25, bottom + 4, reportpage::unitText());
}

void MealEventGraph::drawHourScale(cairo_t* cr, const MealEventColumn& column) const {
  static constexpr double kShift[] = {-4, -8, 4, 8, 6};  // for -1, the meal, 1, 2 and 3 hours
  cairo_set_line_width(cr, 1);
  cairo_set_font_size(cr, 10);
  for (int k = 0; k <= 4; ++k) {
    const int hour = k - 1;
    std::string label;
    if (hour == 0) {
      label = reportpage::text(1849);
      if (column.blackAndWhite) {
        cairo_set_source_rgb(cr, 0, 0, 0);
      } else {
        cairo_set_source_rgb(cr, 0.867, 0.361, 0.227);
      }
    } else {
      // A no-break space, as between any figure and its unit ("1 h").
      label = std::to_string(hour) + "\u00a0" + reportpage::text(1457);
      cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    }
    // The labels run in steps of 45 points, not kHourWidth, and the shifts place each by hand: the
    // meal's text starts at left + 45, before its line at left + 61.5. A change of the hour width
    // needs new shifts.
    reportdraw::showText(cr, column.left + 8 + 45 * k + kShift[k], column.top + MealEventColumn::kHeight + 15, label);
  }
}

void MealEventGraph::drawHourLines(cairo_t* cr, const MealEventColumn& column) const {
  const double x1 = column.left + 10 + kHourWidth, T = column.top, bottom = T + MealEventColumn::kHeight;
  if (column.blackAndWhite) {
    cairo_set_source_rgb(cr, 140 / 255.0, 140 / 255.0, 140 / 255.0);
  } else {
    cairo_set_source_rgb(cr, 249 / 255.0, 113 / 255.0, 54 / 255.0);
  }
  fnDrawLines(cr, x1, T, x1, bottom, false, 3.0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int k = 1; k <= 2; ++k) {
    // One point right of the exact hour: left + 114 and left + 165.5.
    const double x = x1 + 1 + k * kHourWidth;
    fnDrawLines(cr, x, T, x, bottom, true, 0.5);
  }
}

void MealEventGraph::drawReadings(cairo_t* cr, const MealEventColumn& column) const {
  // Per series: the cell of the minutes from the meal, the cell of the glucose, the dot's shift.
  static constexpr struct {
    // The first series is the reading before the meal, its dot moved 4 points left; the others are
    // the after-meal hours, whose glucose cells afterMealMean in the table averages as well.
    int minutes, glucose;
    double shift;
  } kSeries[] = {{0, 1, -4}, {5, 6, 0}, {7, 8, 0}, {9, 10, 0}};
  const double top = inMeterUnit(350);
  for (const auto& series : kSeries) {
    for (int d = 1; d <= column.days; ++d) {
      // A day takes two rows, the date in row 2d and the values in the one after it.
      const size_t row = 2 * d + 1;
      // Minutes count from the meal, negative before it: 60 gives 2, -60 gives 0.
      const double X = 1 + column.rows->at(row, series.minutes) / 60;
      double V = column.rows->at(row, series.glucose);
      // A glucose of 0 means no reading. Minutes of -60 make X 0 and are left out as well.
      if (X == 0 || V == 0) continue;
      // Decided before the cap below, after which no value would exceed the top. The high mark
      // then sits on the top edge, without the series' shift.
      const bool high = V > top;
      V = std::min(V, top);
      const double x = pointX(column.left, X), y = pointY(column.top, V, m_dbGraphYMax);
      if (high) {
        highMark(cr, x, y, kDotRadius);
      } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
        reportdraw::fillDisc(cr, x + series.shift, y, kDotRadius);
      }
    }
  }
}

void MealEventGraph::drawAverages(cairo_t* cr, const MealEventColumn& column) const {
  // The second row after the last day's values; the one between them holds the table's averages.
  const size_t row = 2 * column.days + 3;
  const double top = inMeterUnit(350), capped = inMeterUnit(340);
  const struct {
    double X, V;
  } points[] = {{1 + column.rows->at(row, 0) / 60, column.rows->at(row, 1)},
                {1 + column.rows->at(row, 2) / 60, column.rows->at(row, 3)}};
  cairo_set_line_width(cr, 1.5);
  bool previous = false;
  double px = 0, py = 0;
  for (const auto& point : points) {
    if (point.X == 0 || point.V == 0) continue;
    const double x = pointX(column.left, point.X);
    // An average above 350 mg/dL is drawn at the height of 340, about 3.6 points under the top
    // edge, so that most of its ring stays inside the graph.
    const double y = pointY(column.top, point.V > top ? capped : point.V, m_dbGraphYMax);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // With one average missing there is a lone ring and no line. The line leaves the first ring at
    // its right edge and runs to the centre of the second, whose white filling then covers its
    // end.
    if (previous) {
      cairo_move_to(cr, px + 5, py);
      cairo_line_to(cr, x, y);
      cairo_stroke(cr);
    }
    // Without a new sub-path the arc would be joined by a line to any current point left in the
    // context.
    cairo_new_sub_path(cr);
    // Slightly more than a full turn (about 6.283), so the ring closes without a notch.
    cairo_arc(cr, x, y, 5, 0, 6.3);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    previous = true;
    px = x, py = y;
  }
}
