/*
 * Draws a glucose graph in layers: the target bands as a stacked bar, then dividers, labels and
 * readings as the divider type asks, and the path of averages on top. The setters only store
 * ranges, colours and pointers; fnDrawLnGrph() checks them, computes the band heights once and
 * passes them to the steps that need them. Readings and averages go through the same mapping, so
 * both share one scale. The steps change the cairo context without saving it, so each sets the
 * colours, widths and dashes it relies on or puts them back.
 */
#include "LineGraphComponent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "TextMeasurer.h"

namespace {

using reportdraw::setRgb;
using reportdraw::sourceRgb;


// A single NaN or infinity among the values makes the answer false.
bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool metersShowMgdl() { return !GlobalVariableClass::sharedGlobalVariableClass().displaysMmol(); }

std::string unitText() { return AppConfig::sharedConfigFile().getValueOfKey(metersShowMgdl() ? 1180 : 1537); }

}  // namespace

LineGraphComponent::LineGraphComponent() = default;

void LineGraphComponent::fnSetGrphPrmtrs(bool frame, int shadowSides, int count, double borderWidth, double gap,
                                         BarParams* bands, int dividerType) {
  BarComponent::fnSetGrphPrmtrs(frame, shadowSides, count, borderWidth, gap, bands);
  m_nDividerType = dividerType;
}

void LineGraphComponent::fnSetRangeforLineGraph(double yMin, double yMax, double xMin, double xMax, double targetMin,
                                                double targetMax) {
  m_dbGraphYMin = yMin;
  m_dbGraphYMax = yMax;
  m_dbGraphXMin = xMin;
  m_dbGraphXMax = xMax;
  m_dbTrgtRngMin = targetMin;
  m_dbTrgtRngMax = targetMax;
}

// Only the pointers are kept, so both arrays must stay alive, with at least `count` entries, until
// the graph is drawn. If either is null the count becomes 0 and the drawing loop never touches
// them.
void LineGraphComponent::fnSetReadings(const double* x, const double* y, int count) {
  m_pdbReadingsX = x;
  m_pdbReadingsY = y;
  m_nReadingsCount = x && y ? std::max(count, 0) : 0;
}

void LineGraphComponent::fnSetReadingsProperties(double r, double g, double b, double radius) {
  setRgb(m_dbArrReadingClr, r, g, b);
  m_dbRedingRadius = radius;
}

// The same ownership rule as for the readings: the caller keeps the arrays until the draw, and a
// null array means no averages.
void LineGraphComponent::fnSetPathData(const double* x, const double* y, int count) {
  m_pdbReadingsXAvg = x;
  m_pdbReadingsYAvg = y;
  m_nAvgsCount = x && y ? std::max(count, 0) : 0;
}

void LineGraphComponent::fnSetPathProperties(double r, double g, double b, double width, double circleR,
                                             double circleG, double circleB, double circleRadius) {
  setRgb(m_dbArrPathClr, r, g, b);
  m_dbPathWidth = width;
  setRgb(m_dbArrCircleClr, circleR, circleG, circleB);
  m_dbCircleRadius = circleRadius;
}

void LineGraphComponent::fnSetDayDividerClr(double r, double g, double b) { setRgb(m_dbDayDividerClr, r, g, b); }

void LineGraphComponent::fnSetMonthDividerClr(double r, double g, double b) { setRgb(m_dbMonthDividerClr, r, g, b); }

void LineGraphComponent::fnSetDividerLineWidth(double width) {
  if (width > 0) m_dDividerLineWidth = width;
}

// Cairo's y grows downwards, so a value is taken off the bottom edge. With a height of 200 and a y
// range of 0 to 400, the value 100 lies 50 points above the bottom; 500 is cut to 400 and lies on
// the top edge. fnDrawLnGrph() rules out empty ranges beforehand, which keeps both divisions from
// dividing by 0.
LineGraphComponent::Point LineGraphComponent::mapped(double x, double y) const {
  return {m_dbLeft + x * m_dbWidth / (m_dbGraphXMax - m_dbGraphXMin),
          m_dbTop + m_dbHeight - std::min(y, m_dbGraphYMax) * m_dbHeight / (m_dbGraphYMax - m_dbGraphYMin)};
}

// With height 201, maximum 400 and a target of 70 to 180, the zone above is 200 * 220 / 400 = 110
// points and the target zone 200 * 110 / 400 = 55.
LineGraphComponent::BandHeights LineGraphComponent::bandHeights() const {
  const double H = m_dbHeight, yMax = m_dbGraphYMax;
  return {fnRoundOff((H - 1) * (yMax - m_dbTrgtRngMax) / yMax),
          fnRoundOff((H - 1) * (m_dbTrgtRngMax - m_dbTrgtRngMin) / yMax)};
}

// Writes into the caller's band records. The three shares add up to 100: a range of 0 to 400 with
// a target of 70 to 180 gives 55, 27.5 and 17.5. A band without the gradient flag keeps the
// pattern pointer it came with.
void LineGraphComponent::prepareBands(BarParams* bands, const BandHeights& heights,
                                      std::vector<CairoPatternPtr>& patterns) const {
  const double T = m_dbTop, H = m_dbHeight, range = m_dbGraphYMax - m_dbGraphYMin;
  const double cx = fnRoundOff(m_dbLeft + 0.5 * m_dbWidth);
  const double insideTop = T + heights.above + 1;
  const bool meal = m_nDividerType == 3003;
  bands[0].dbPercentage = (m_dbGraphYMax - m_dbTrgtRngMax) / range * 100;
  bands[1].dbPercentage = (m_dbTrgtRngMax - m_dbTrgtRngMin) / range * 100;
  bands[2].dbPercentage = (m_dbTrgtRngMin - m_dbGraphYMin) / range * 100;
  // The vector owns the pattern and the band record only borrows it, so the vector has to outlive
  // the bar drawing.
  const auto keep = [&](BarParams& band, cairo_pattern_t* pattern) {
    patterns.emplace_back(pattern);
    band.ptrPattern = pattern;
  };
  const auto stop = [](cairo_pattern_t* p, double offset, const double (&rgb)[3], double alpha = 1) {
    cairo_pattern_add_color_stop_rgba(p, offset, rgb[0], rgb[1], rgb[2], alpha);
  };
  if (bands[0].bIsGradient) {
    cairo_pattern_t* p = meal ? cairo_pattern_create_radial(cx, T, 0, cx, T, 9 * H)
                              : cairo_pattern_create_linear(0.1, T, 0, T + heights.above);
    if (meal) {
      stop(p, 0, bands[0].dbArrGradientClr);
    } else {
      stop(p, 0, bands[0].dbArrClr);
      stop(p, 1, bands[0].dbArrGradientClr);
    }
    keep(bands[0], p);
  }
  if (bands[1].bIsGradient) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0.1, insideTop, 0, insideTop + heights.inside);
    stop(p, 0, bands[1].dbArrClr);
    // The ramp ends at nine tenths; cairo pads a gradient beyond its last stop, so the lowest
    // tenth of the band has the plain end colour.
    stop(p, 0.9, bands[1].dbArrGradientClr);
    keep(bands[1], p);
  }
  if (bands[2].bIsGradient) {
    const double cy = insideTop + heights.inside + 1;
    // The radius is nine graph heights, so only the start of the ramp shows near the centre: with
    // a height of 200, a point 200 away is at offset 200 / 1800, about 0.11.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 9 * H);
    if (meal) {
      stop(p, 0, bands[2].dbArrGradientClr);
    } else {
      stop(p, 1, bands[2].dbArrClr, 0.9);
      stop(p, 0, bands[2].dbArrGradientClr, 0.7);
    }
    keep(bands[2], p);
  }
}

// Takes the heights computed for the bands instead of working them out again, so that the ticks
// and labels agree with the start of the target band's gradient. With top 50 and heights of 110
// and 55, the target ticks are at 161 and 217.
void LineGraphComponent::drawTrendDividers(cairo_t* cr, const BandHeights& heights) const {
  const double L = m_dbLeft, T = m_dbTop, W = m_dbWidth, H = m_dbHeight;
  const bool mgdl = metersShowMgdl();
  // Ticks at the top (y maximum), the upper target, the lower target and the bottom.
  const double upperY = T + heights.above + 1, lowerY = upperY + heights.inside + 1;
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (double y : {T, upperY, lowerY, T + H}) {
    cairo_move_to(cr, L - 1, y);
    cairo_line_to(cr, L - 7, y);
  }
  cairo_stroke(cr);
  // Value labels start this far left of the graph (0: at the tick's end).
  const auto offset = [&](double value, bool lowerTarget, bool top) -> double {
    // Longer numbers start further left: in mg/dL an upper target of 180 starts 23 points out and
    // a lower target of 70 starts 18 out; in mmol/L 10.0 starts 30 out and 3.9 starts 23 out.
    if (mgdl) {
      if (value >= 100) return lowerTarget ? 24 : 23;
      if (value > 10) return lowerTarget ? 18 : 20;
      return 7;
    }
    if (value >= 10) return top ? 27 : 30;
    return 23;
  };
  cairo_set_font_size(cr, 6);
  const struct {
    double value, y;
    bool lowerTarget, top;
  } labels[] = {{m_dbGraphYMax, T, false, true}, {m_dbTrgtRngMax, upperY, false, false},
                {m_dbTrgtRngMin, lowerY, true, false}};
  for (const auto& label : labels) {
    reportdraw::showText(cr, L - offset(label.value, label.lowerTarget, label.top), label.y + 4,
           GlobalVariableClass::convert(label.value, mgdl ? 0 : 1));
  }
  reportdraw::showText(cr, L - (mgdl ? 27 : 30), T + H + 4, unitText());

  // Period dividers at a third and two thirds.
  cairo_set_line_width(cr, m_dDividerLineWidth);
  sourceRgb(cr, m_dbMonthDividerClr);
  // A width of 300 gives dividers at 100 and 200; the middles of the periods used below are then
  // at 50, 150 and 250.
  for (int i = 1; i <= 2; ++i) {
    cairo_move_to(cr, L + i * W / 3, T);
    cairo_line_to(cr, L + i * W / 3, T + H);
  }
  cairo_stroke(cr);

  // The middle of each period, dashed white, under its label "90 days", "60 days", "30 days".
  const std::string days = AppConfig::sharedConfigFile().getValueOfKey(1073);
  const int periods[] = {90, 60, 30};
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    const double x = L + W / 6 + i * W / 3;
    cairo_set_font_size(cr, mbPDF ? 8 : 10);
    reportdraw::showText(cr, x - 20, T - 10, std::to_string(periods[i]) + " " + days);
  }
  // The labels were drawn first in black; the dash pattern and the white colour are for the middle
  // lines alone.
  const double dashes[] = {5, 3, 3, 2};
  cairo_set_dash(cr, dashes, 4, 1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int i = 0; i < 3; ++i) {
    const double x = L + W / 6 + i * W / 3;
    cairo_move_to(cr, x, T);
    cairo_line_to(cr, x, T + H);
  }
  cairo_stroke(cr);
  // The dash would otherwise stay on the context and break up lines drawn later.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_font_size(cr, 9);
}

void LineGraphComponent::drawDayDividers(cairo_t* cr) const {
  const double L = m_dbLeft, T = m_dbTop, W = m_dbWidth, H = m_dbHeight;
  const double dashes[] = {4, 2, 3, 2};
  cairo_set_line_width(cr, m_dDividerLineWidth);
  // Eleven inner lines make twelve columns. The solid ones are 3, 5, 8 and 11, which at two hours
  // a column lie 6, 10, 16 and 22 hours from the left edge.
  for (int i = 1; i <= 11; ++i) {
    const bool solid = i == 3 || i == 5 || i == 8 || i == 11;
    // Cairo applies the dash in force at the stroke to the whole path, so each line is stroked by
    // itself before the pattern changes.
    cairo_set_dash(cr, solid ? nullptr : dashes, solid ? 0 : 4, 1);
    sourceRgb(cr, m_dbDayDividerClr);
    cairo_move_to(cr, L + i * W / 12, T);
    cairo_line_to(cr, L + i * W / 12, T + H + 4);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);

  // The value scale, every 50 mg/dL (or its whole mmol/L value) from the top down.
  const bool mgdl = metersShowMgdl();
  // Cut to a whole number: 50 mg/dL is about 2.8 mmol/L and gives a step of 2.
  const int step = mgdl ? 50 : static_cast<int>(GlobalVariableClass::sharedGlobalVariableClass().convertMgdlToMmol(50));
  // A step of 0 gives no scale lines instead of a division by zero. A maximum of 400 with step 50
  // gives 8 lines, labelled 400 down to 50; the bottom edge is drawn after the loop and carries
  // the unit.
  const int count = step > 0 ? static_cast<int>(m_dbGraphYMax) / step : 0;
  // These starting values reach the unit text only if the loop draws no scale line; otherwise it
  // takes over the size and grey of the labels.
  double labelSize = 12;
  double grey = 0.5;
  for (int k = 0; k < count; ++k) {
    const double v = k * step;
    // v counts down from the maximum: with height 200 and maximum 400, v = 100 is 50 points below
    // the top and is labelled 300.
    const double y = T + H * v / m_dbGraphYMax;
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_move_to(cr, L, y);
    cairo_line_to(cr, L - 14, y);
    cairo_stroke(cr);
    const std::string label = GlobalVariableClass::convert(m_dbGraphYMax - v, mgdl ? 0 : 1);
    labelSize = 8.2;
    grey = 0.4;
    // Measured at the size it is drawn in, so that labels of any length end 13 points before the
    // border.
    const double width = TextMeasurer::advance(cr, label, labelSize);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_set_font_size(cr, labelSize);
    reportdraw::showText(cr, L - m_dbBrdrWidth - (width + 13), y + 3, label);
  }
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_set_font_size(cr, labelSize);
  cairo_move_to(cr, L, T + H);
  cairo_line_to(cr, L - 14, T + H);
  cairo_stroke(cr);
  reportdraw::showText(cr, L - 42, T + H + 4, unitText());
}

void LineGraphComponent::drawReadings(cairo_t* cr) const {
  const double r = m_dbRedingRadius, s = r - 1;
  sourceRgb(cr, m_dbArrReadingClr);
  for (int i = 0; i < m_nReadingsCount; ++i) {
    const double value = m_pdbReadingsY[i];
    // A reading with a NaN or infinite coordinate has no place on the graph and is passed over.
    if (!finite({m_pdbReadingsX[i], value})) continue;
    const Point p = mapped(m_pdbReadingsX[i], value);
    reportdraw::fillDisc(cr, p.x, p.y, r);
    // Tests the value itself, because mapped() has already brought the point down to the top edge.
    if (value <= m_dbGraphYMax) continue;
    // Above the scale: drawn at its top with a white triangle pointing up.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, p.x, p.y - s);
    // The corners lie on a circle one point smaller than the dot, 0.866 and 0.5 being the sine and
    // cosine of 60 degrees. For radius 4 the tip is 3 above the centre and the base corners are
    // 2.6 to the side and 1.5 below.
    cairo_line_to(cr, p.x - 0.866 * s, p.y + 0.5 * s);
    cairo_line_to(cr, p.x + 0.866 * s, p.y + 0.5 * s);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The triangle left white as the source; the next dot needs the reading colour again.
    sourceRgb(cr, m_dbArrReadingClr);
  }
}

// Strokes the whole line first and adds the points in a second pass, so that the line does not run
// across them.
void LineGraphComponent::drawAveragesPath(cairo_t* cr) const {
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_line_width(cr, m_dbPathWidth);
  sourceRgb(cr, m_dbArrPathClr);
  const auto shown = [&](int i) { return m_pdbReadingsYAvg[i] > 0 && finite({m_pdbReadingsXAvg[i], m_pdbReadingsYAvg[i]}); };
  // A missing average does not break the line: for 120, 0, 140 the path runs straight from the
  // first point to the third.
  bool started = false;
  for (int i = 0; i < m_nAvgsCount; ++i) {
    if (!shown(i)) continue;
    const Point p = mapped(m_pdbReadingsXAvg[i], m_pdbReadingsYAvg[i]);
    if (started) {
      cairo_line_to(cr, p.x, p.y);
    } else {
      cairo_move_to(cr, p.x, p.y);
      started = true;
    }
  }
  cairo_stroke(cr);
  for (int i = 0; i < m_nAvgsCount; ++i) {
    if (!shown(i)) continue;
    const Point p = mapped(m_pdbReadingsXAvg[i], m_pdbReadingsYAvg[i]);
    sourceRgb(cr, m_dbArrPathClr);
    reportdraw::fillDisc(cr, p.x, p.y, m_dbCircleRadius);
    // A smaller disc over the first leaves a ring one point wide in the path colour.
    sourceRgb(cr, m_dbArrCircleClr);
    reportdraw::fillDisc(cr, p.x, p.y, m_dbCircleRadius - 1);
  }
  sourceRgb(cr, m_dbArrPathClr);
}

// Takes the band records out of the object before any check, so after a refused draw they must be
// set again with fnSetGrphPrmtrs(); until then the answer is kTooFewBands.
int LineGraphComponent::fnDrawLnGrph(cairo_t* cr) {
  BarParams* bands = m_ptrBarParams;
  const int count = m_nBarCount;
  m_ptrBarParams = nullptr;
  m_nBarCount = 0;
  if (!bands || count < 3) return kTooFewBands;
  const double yRange = m_dbGraphYMax - m_dbGraphYMin;
  // The later steps divide by the y range, the y maximum and the x range, so these are checked
  // before anything is drawn or the band records are changed.
  if (!finite({m_dbGraphYMin, m_dbGraphYMax, m_dbGraphXMin, m_dbGraphXMax, m_dbTrgtRngMin, m_dbTrgtRngMax}) ||
      !(yRange > 0) || !(m_dbGraphYMax > 0) || m_dbGraphXMax == m_dbGraphXMin) {
    return kInvalidRange;
  }
  const BandHeights heights = bandHeights();
  std::vector<CairoPatternPtr> patterns;
  prepareBands(bands, heights, patterns);
  // Hands the records back to the base class, which draws from them; their shares and patterns
  // must be filled in by then.
  BarComponent::fnSetGrphPrmtrs(m_bBrdrNShade, m_nSideWithNoShade, 3, m_dbBrdrWidth, m_dbLineWidth, bands);
  fnDrawBarGrph(cr);
  switch (m_nDividerType) {
    case 3001: drawTrendDividers(cr, heights); break;
    case 3002:
      drawDayDividers(cr);
      drawReadings(cr);
      break;
    case 3003: drawReadings(cr); break;
    default: break;
  }
  drawAveragesPath(cr);
  // The records belong to the caller and outlive this call, so they must not keep pointers to
  // patterns that are destroyed on return.
  for (int i = 0; i < 3; ++i) {
    if (bands[i].bIsGradient) bands[i].ptrPattern = nullptr;  // the patterns go with this draw
  }
  return 0;
}
