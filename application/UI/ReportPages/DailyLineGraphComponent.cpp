/*
 * Draws one graph of a day onto a cairo context, either the glucose plot or the frame of the strip
 * below it, from values that earlier setter calls left in members. The setters keep the callers'
 * pointers without copying the data, so the points and band records must still exist when
 * fnDrawLnGrph() runs. That call fixes the rectangle, refuses unusable ranges, works out the
 * target rows and band gradients, lets BarComponent paint the bands, and then adds lines, captions
 * and the glucose curve on top. Several helpers only add to the current path and leave the stroke
 * to a later step, so the order of calls decides the colour and width a line gets.
 */
#include "DailyLineGraphComponent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "GlobalVariableClass.h"
#include "Joined.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

// Slightly more than two pi (about 6.2832), so the arc runs past its own start and leaves no gap.
constexpr double kFullCircle = 6.3;
constexpr double kMarkRadius = 5;
// 3.5 times the sine of 60 degrees: with the tip 3.5 above the centre and the base 1.75 below it,
// the triangle of highMark() has equal sides.
constexpr double kMarkHalfBase = 3.031088913245535;
constexpr double kDividerGrey = 178.0 / 255;
// Divider i stands at i * 2 hours, so index 5 is 10:00.
constexpr int kDayPeriodDividers[] = {3, 5, 8, 11};  // 6:00, 10:00, 16:00 and 22:00

using reportpage::text;

double rnd(double v) { return BarComponent::fnRoundOff(v); }
// Captions are placed by this count times a fixed width per character, not by measuring the text.
double len(const std::string& s) { return static_cast<double>(utf8text::length(s)); }

// Only adds the segment to the path. The caller must stroke it, and the colour, width and dash in
// force at that stroke apply.
void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// The new sub-path keeps cairo from joining the arc to the current point. The fill takes in and
// clears whatever path is pending, so lines must be stroked before a disc is drawn.
void disc(cairo_t* cr, double x, double y, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, kFullCircle);
  cairo_fill(cr);
}

// The mark of a reading above the scale: a black disc holding a white upward triangle.
void highMark(cairo_t* cr, double x, double y) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  disc(cr, x, y, kMarkRadius);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x, y - 3.5);
  cairo_line_to(cr, x - kMarkHalfBase, y + 1.75);
  cairo_line_to(cr, x + kMarkHalfBase, y + 1.75);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
}

}  // namespace

DailyLineGraphComponent::DailyLineGraphComponent() = default;

bool DailyLineGraphComponent::calculatorCountsCarbs() {
  return stDeviceObject::sharedDevObj().nStatusInsulinCalculator_$insenbl == 2;
}

// All three band records must exist even for a smaller count, because prepareBands() writes to
// each of them. The count is clamped because it also picks the first record drawn: a count of 2
// starts at record 1.
int DailyLineGraphComponent::fnSetGrphPrmtrs(bool frame, int shadowSides, int count, double borderWidth, double gap,
                                             BarParams* bands, int dividerType, int graphNumber) {
  m_bBrdrNShade = frame;
  m_nSideWithNoShade = shadowSides;
  m_nBandCount = std::clamp(count, 0, 3);
  m_dbBrdrWidth = borderWidth;
  m_dbLineWidth = gap;
  m_bands = bands;
  m_nDividerType = dividerType;
  m_nGraphNumber = graphNumber;
  return 0;
}

// If either array is null the count becomes 0. The clamp keeps the loop of drawGlucoseLine()
// inside the arrays.
int DailyLineGraphComponent::fnSetPathData(const DailyStatDay::Points* x, const DailyStatDay::Points* y, int count) {
  m_pdbReadingsXAvg = x;
  m_pdbReadingsYAvg = y;
  m_nAvgsCount = x && y ? std::clamp(count, 0, DailyStatDay::kMaxPoints) : 0;
  return 0;
}

// The count can stay above 0 with a null y array, so drawGlucoseLine() tests the pointer as well
// before it reads a value.
int DailyLineGraphComponent::fnSetReadings(const DailyStatDay::Points* x, const DailyStatDay::Points* y, int count) {
  m_pdbReadingsX = x;
  m_pdbReadingsY = y;
  m_nReadingsCount = std::clamp(count, 0, DailyStatDay::kMaxPoints);
  return 0;
}

int DailyLineGraphComponent::fnSetRangeforLineGraph(double yMin, double yMax, double xMin, double xMax,
                                                    double targetMin, double targetMax) {
  m_dbGraphYMin = yMin;
  m_dbGraphYMax = yMax;
  m_dbGraphXMin = xMin;
  m_dbGraphXMax = xMax;
  m_dbTrgtRngMin = targetMin;
  m_dbTrgtRngMax = targetMax;
  return 0;
}

int DailyLineGraphComponent::fnSetPathProperties(double r, double g, double b, double width, double circleR,
                                                 double circleG, double circleB, double circleRadius) {
  m_dbArrPathClr[0] = r, m_dbArrPathClr[1] = g, m_dbArrPathClr[2] = b;
  m_dbPathWidth = width;
  m_dbArrCircleClr[0] = circleR, m_dbArrCircleClr[1] = circleG, m_dbArrCircleClr[2] = circleB;
  m_dbCircleRadius = circleRadius;
  return 0;
}

int DailyLineGraphComponent::fnSetReadingsProperties(double r, double g, double b, double radius) {
  m_dbArrReadingClr[0] = r, m_dbArrReadingClr[1] = g, m_dbArrReadingClr[2] = b;
  m_dbRedingRadius = radius;
  return 0;
}

// Guards the later divisions: targetRows() divides by the y maximum, prepareBands() and
// drawGlucoseLine() by the y range, xOf() by the x range. Infinite or NaN bounds fail too. The
// target limits need only be finite; they are not checked against the scale or each other.
bool DailyLineGraphComponent::rangesUsable() const {
  const double R = m_dbGraphYMax - m_dbGraphYMin;
  return std::isfinite(R) && R > 0 && m_dbGraphYMax > 0 && std::isfinite(m_dbGraphXMax - m_dbGraphXMin) &&
         m_dbGraphXMax > m_dbGraphXMin && std::isfinite(m_dbTrgtRngMin) && std::isfinite(m_dbTrgtRngMax);
}

// Replaces the rectangle the caller set. The strip begins 3 units below the glucose plot: on paper
// with a shift of 0, the plot runs from 112 to 262 and the strip starts at 265.
void DailyLineGraphComponent::useLegacyRectangle() {
  const double Y = m_nChartYShift + 112;
  const bool glucose = m_nGraphNumber == kGlucoseGraph;
  if (m_bPDFFlag) {
    fnSetGrphDmnsns(130, glucose ? Y : Y + 153, 420, glucose ? 150 : m_dbHeight);
  } else {
    fnSetGrphDmnsns(105, glucose ? Y : Y + 210.335, 550, glucose ? 207.335 : m_dbHeight);
  }
}

DailyLineGraphComponent::Targets DailyLineGraphComponent::targetRows() const {
  const double H = m_dbHeight, YMax = m_dbGraphYMax;
  // Heights are shares of the y maximum over H - 1 units. With a maximum of 350, a target of 70 to
  // 180 and a height of 176, the rows above the target take 170 * 175 / 350 = 85 and the target
  // 110 * 175 / 350 = 55.
  const double a = rnd((YMax - m_dbTrgtRngMax) * (H - 1) / YMax);
  const double b = rnd((m_dbTrgtRngMax - m_dbTrgtRngMin) * (H - 1) / YMax);
  return {a, b, m_dbTop + a + 1};
}

// Writes shares and gradients into the caller's records just before the bands are painted. The
// share of the third record is left as the caller set it.
void DailyLineGraphComponent::prepareBands(const Targets& rows) {
  BarParams* bands = m_bands;
  const double R = m_dbGraphYMax - m_dbGraphYMin, YMax = m_dbGraphYMax;
  const double TMax = m_dbTrgtRngMax, TMin = m_dbTrgtRngMin;
  if (m_nGraphNumber == kGlucoseGraph) {
    const double widening = reportpage::showsMmol()
                                ? GlobalVariableClass::sharedGlobalVariableClass().convertMgdl_Mmol(4)
                                : 2;
    // On a scale of 0 to 350 mg/dL with a target of 70 to 180, the upper band gets 170 / 350 =
    // 48.6 percent and the target band, widened by 2, 112 / 350 = 32 percent.
    bands[0].dbPercentage = (YMax - TMax) / R * 100;
    bands[1].dbPercentage = (TMax - TMin + widening) / R * 100;
  } else if (calculatorCountsCarbs()) {
    // Three equal rows: these two shares leave 33.33 percent for the third.
    bands[0].dbPercentage = 33.34;
    bands[1].dbPercentage = 33.33;
  } else {
    bands[0].dbPercentage = (YMax - TMax) / R * 80;
    bands[1].dbPercentage = (TMax - TMin) / R * 330;
  }

  const double T = m_dbTop, H = m_dbHeight;
  const double cx = rnd(m_dbLeft + m_dbWidth / 2);
  const double lowTop = rows.y1 + rows.b + 1;
  struct Stop {
    double offset, alpha;
  };
  // The first stop takes the band's own colour and the second its gradient colour. m_patterns owns
  // the pattern while the record holds only a bare pointer, which stays valid until this object
  // redraws that band's gradient or is destroyed.
  const auto make = [&](int band, cairo_pattern_t* pattern, Stop first, Stop second) {
    const BarParams& r = bands[band];
    cairo_pattern_add_color_stop_rgba(pattern, first.offset, r.dbArrClr[0], r.dbArrClr[1], r.dbArrClr[2],
                                      first.alpha);
    cairo_pattern_add_color_stop_rgba(pattern, second.offset, r.dbArrGradientClr[0], r.dbArrGradientClr[1],
                                      r.dbArrGradientClr[2], second.alpha);
    m_patterns[band].reset(pattern);
    bands[band].ptrPattern = pattern;
  };
  for (int band = 0; band < 3; ++band) {
    // Cleared first, so a band without a gradient does not keep a pointer from an earlier draw.
    bands[band].ptrPattern = nullptr;
    if (!bands[band].bIsGradient) continue;
    if (band == 0) {
      // The radius is nine plot heights, so only the inner part of the gradient shows: straight
      // down at the plot's bottom the offset is 1/9 and the opacity about 0.33, up from 0.3 at the
      // top.
      make(0, cairo_pattern_create_radial(cx, T, 0, cx, T, 9 * H), {1.0, 0.6}, {0.0, 0.3});
    } else if (band == 1) {
      // The second stop lies at 0.9, so the last tenth of the target range has the plain gradient
      // colour.
      make(1, cairo_pattern_create_linear(0.1, rows.y1, 0, rows.y1 + rows.b), {0.0, 1.0}, {0.9, 1.0});
    } else {
      make(2, cairo_pattern_create_radial(cx, lowTop, 0, cx, lowTop, 9 * H), {1.0, 0.9}, {0.0, 0.7});
    }
  }
}

int DailyLineGraphComponent::fnDrawLnGrph(cairo_t* cr) {
  // Must come first, since the row lines, gradients and captions below are all computed from the
  // rectangle.
  if (m_bIsLegacy) useLegacyRectangle();
  // Reset before the range check, so a refused draw leaves no row lines from an earlier one.
  saveCarbsLinePosition = saveInsulinLinePosition = saveNotesLinePosition = 0;
  if (!rangesUsable() || !m_bands) return kInvalidRange;
  // The strip's top edge is the carbohydrate line when the calculator counts carbohydrates,
  // otherwise the insulin line. In the first case drawRows() sets the insulin line later.
  if (m_nGraphNumber == kRowStrip) (calculatorCountsCarbs() ? saveCarbsLinePosition : saveInsulinLinePosition) = m_dbTop;

  cairo_save(cr);
  const Targets rows = targetRows();
  prepareBands(rows);
  BarComponent::fnSetGrphPrmtrs(m_bBrdrNShade, m_nSideWithNoShade, m_nBandCount, m_dbBrdrWidth, m_dbLineWidth,
                                m_bands + (3 - m_nBandCount));
  fnDrawBarGrph(cr);

  drawFrameLines(cr);
  if (m_nGraphNumber == kGlucoseGraph) drawAxisCaption(cr);
  // Draws the line that drawFrameLines() left in the path.
  cairo_stroke(cr);

  double yTop = rows.y1;
  if (m_nGraphNumber == kGlucoseGraph && m_bPDFFlag)
    yTop = m_dbTop + rnd((m_dbGraphYMax - m_dbTrgtRngMax) * m_dbHeight / m_dbGraphYMax) - 0.5;
  // Derived from yTop, so both target ticks move together when the paper layout shifts the upper
  // one.
  const double yBot = yTop + rows.b + 1;
  if (m_nGraphNumber == kGlucoseGraph) {
    drawTargetTicks(cr, yTop, yBot);
  } else {
    drawRows(cr, yTop, yBot);
  }
  // Comes after the bands, which would otherwise cover the dividers; the glucose line follows so
  // that it lies over both.
  drawHourDividers(cr);
  if (m_nGraphNumber == kGlucoseGraph) drawGlucoseLine(cr);
  cairo_restore(cr);
  return 0;
}

// Extends the plot's top edge into the caption margin on the left. Nothing is stroked here.
void DailyLineGraphComponent::drawFrameLines(cairo_t* cr) const {
  const double L = m_dbLeft, T = m_dbTop;
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (m_bPDFFlag) {
    line(cr, L - 1, T - 1, L - 55, T - 1);
  } else if (m_nGraphNumber == kGlucoseGraph) {
    line(cr, L - 1, T, L - 76, T);
  } else {
    line(cr, L - 0.5, T - 0.5, L - 76.5, T - 0.5);
  }
}

void DailyLineGraphComponent::drawAxisCaption(cairo_t* cr) const {
  const double L = m_dbLeft, T = m_dbTop;
  const bool german = reportpage::realLanguage() == 1;
  cairo_set_font_size(cr, m_bPDFFlag ? 9 : 11);
  const std::string title = text(2018);
  // Aims to end the title 15 units left of the plot at 7 units per character: 10 characters start
  // at L - 85. Legacy graphs use fixed positions because their rectangle is fixed.
  double x = L - 15 - 7 * len(title);
  if (m_bIsLegacy) x = m_bPDFFlag ? (german ? 106 : 77) : (german ? 83 : 45);
  reportdraw::showText(cr, x, T + 10, title);

  const std::string unit = vantrel::joined("(", reportpage::unitText(), ")");
  if (m_bIsLegacy) {
    x = (m_bPDFFlag ? 139 : 111) - 7 * len(unit);
  } else {
    x = L - 15 - (reportpage::showsMmol() ? 5 : 7) * len(unit);
  }
  reportdraw::showText(cr, x, T + 20, unit);
}

void DailyLineGraphComponent::drawTargetTicks(cairo_t* cr, double yTop, double yBot) const {
  const double L = m_dbLeft;
  const bool mmol = reportpage::showsMmol();
  // Wider numbers start further left: in mg/dL an upper limit of 180 starts at L - 30 and a lower
  // limit of 70 at L - 23. In mmol/L the widest place is used whatever the value.
  const auto valueX = [&](double value, bool upper) {
    if ((upper ? value > 100 : value >= 100) || mmol) return L - 30;
    if (value > 10) return L - 23;
    return L - 7;  // where the tick ends
  };
  const auto value = [&](double v, bool upper, double y) {
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 107.0 / 255, 109.0 / 255, 115.0 / 255);
    reportdraw::showText(cr, valueX(v, upper), y, reportpage::glucoseText(v));
    // The tick is still unstroked when its value is written, so black must be set again or the
    // tick would come out in the text's grey.
    cairo_set_source_rgb(cr, 0, 0, 0);
  };
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, 0, 0, 0);
  line(cr, L - 1, yTop, L - 7, yTop);
  value(m_dbTrgtRngMax, true, yTop + 5);
  cairo_stroke(cr);
  line(cr, L - 1, yBot, L - 7, yBot);
  // Keeps the lower value at least 12 units under the upper one, which sits at yTop + 5. With yBot
  // only 7 below yTop, yBot + 5 would be yTop + 12, so yTop + 17 is used.
  value(m_dbTrgtRngMin, false, std::max(yBot + 5, yTop + 17));
  cairo_stroke(cr);
}

// Records the notes and insulin lines while drawing them. The notes line is set first because the
// notes caption near the end is placed from it; a legacy strip has neither that line nor the
// caption.
void DailyLineGraphComponent::drawRows(cairo_t* cr, double yTop, double yBot) {
  const double L = m_dbLeft, T = m_dbTop, H = m_dbHeight;
  const bool calc = calculatorCountsCarbs();
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (!m_bIsLegacy) {
    cairo_set_line_width(cr, 1);
    if (m_bPDFFlag) {
      saveNotesLinePosition = yTop + (calc ? 9 : 25);
      line(cr, L - 1, saveNotesLinePosition, L - 70, saveNotesLinePosition);
    } else {
      saveNotesLinePosition = yTop + (calc ? 23 : 12.5);
      line(cr, L - 0.5, saveNotesLinePosition, calc ? L - 76.5 : L - 77.5, saveNotesLinePosition);
    }
  }
  if (calc) {
    if (stDeviceObject::sharedDevObj().nCalculateFoodEnter_$calfdent != 0) {
      const std::string servings = text(1570), unit = vantrel::joined("(", text(1618), ")");
      reportdraw::showText(cr, L - 7 * len(servings), T + 10, servings);
      reportdraw::showText(cr, L - 20 - 5 * len(unit), T + 23, unit);
    } else {
      const std::string carbs = text(2019), grams = text(1001);
      cairo_set_font_size(cr, 11);
      reportdraw::showText(cr, L - 15 - 7 * len(carbs), T + 10, carbs);
      reportdraw::showText(cr, L - 15 - 5 * len(grams), T + 20, grams);
    }
  }
  // Strokes the notes line now, before the width chosen at the end of the method can affect it.
  cairo_stroke(cr);
  if (calc) {
    saveInsulinLinePosition = yBot - (m_bPDFFlag ? 67 : 74);
    if (m_bPDFFlag) {
      line(cr, L - 1, saveInsulinLinePosition, L - 55, saveInsulinLinePosition);
    } else {
      line(cr, L - 0.5, saveInsulinLinePosition, L - 76.5, saveInsulinLinePosition);
    }
  }
  drawRowTitle(cr, yBot);

  cairo_set_source_rgb(cr, 0, 0, 0);
  if (m_bPDFFlag) {
    line(cr, L - 1, T + H + 1, L - 55, T + H + 1);
  } else {
    line(cr, L - 0.5, T + H + 0.5, L - 75.5, T + H + 0.5);
  }
  if (!m_bIsLegacy) {
    const std::string notes = text(1515);
    cairo_set_font_size(cr, 11);
    reportdraw::showText(cr, L - 15 - 7 * len(notes), saveNotesLinePosition + 10, notes);
  }
  // Cairo reads the width at the stroke, so this also applies to the insulin line still waiting in
  // the path, not just to the closing line at the bottom.
  cairo_set_line_width(cr, m_bIsLegacy && m_bPDFFlag ? 0.5 : 1);
  cairo_stroke(cr);
}

void DailyLineGraphComponent::drawRowTitle(cairo_t* cr, double yBot) const {
  const double L = m_dbLeft, T = m_dbTop;
  // Without ketone support a legacy strip gets no title or unit here.
  if (m_bIsLegacy && !m_bSupportsKetones) return;
  const bool calc = calculatorCountsCarbs();
  const std::string title = text(m_bIsLegacy ? 2010 : 1522);
  const std::string unit = vantrel::joined("(", text(m_bIsLegacy ? 1537 : 1315), ")");
  double x = 0, titleY = T + 10, unitY = T + 20;
  if (m_bIsLegacy) {
    const int language = reportpage::realLanguage();
    x = m_bPDFFlag ? (language == 12 ? 70 : 77) : (language == 18 ? 40 : language == 12 ? 30 : 45);
    cairo_set_font_size(cr, m_bPDFFlag ? 9 : 11);
    if (calc) unitY = yBot - 47;
  } else if (calc) {
    cairo_set_font_size(cr, 11);
    x = L - 12 - 6 * len(title);
    // Places the title 10 and the unit 20 units below the insulin line of drawRows(): on paper
    // that line is at yBot - 67, so they go to yBot - 57 and yBot - 47. Change these offsets
    // together.
    titleY = yBot - (m_bPDFFlag ? 57 : 64);
    unitY = yBot - (m_bPDFFlag ? 47 : 54);
  } else {
    cairo_set_font_size(cr, 11);
    x = L - 15 - 6 * len(title);
  }
  reportdraw::showText(cr, x, titleY, title);
  reportdraw::showText(cr, x, unitY, unit);
}

void DailyLineGraphComponent::drawHourDividers(cairo_t* cr) const {
  static const double dash[] = {4, 2, 3, 2};
  const double L = m_dbLeft, T = m_dbTop, W = m_dbWidth, H = m_dbHeight;
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, kDividerGrey, kDividerGrey, kDividerGrey);
  for (int i = 1; i <= 11; ++i) {
    const bool solid =
        !m_bIsLegacy && std::find(std::begin(kDayPeriodDividers), std::end(kDayPeriodDividers), i) !=
                            std::end(kDayPeriodDividers);
    // A dash count of 0 turns dashing off. The dash is read at the stroke, so each divider is
    // stroked on its own.
    cairo_set_dash(cr, solid ? nullptr : dash, solid ? 0 : 4, 1);
    line(cr, L + i * W / 12, T, L + i * W / 12, T + H);
    cairo_stroke(cr);
  }
  // Back to solid, or the glucose line would be dashed.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, m_dbArrReadingClr[0], m_dbArrReadingClr[1], m_dbArrReadingClr[2]);
}

void DailyLineGraphComponent::drawGlucoseLine(cairo_t* cr) const {
  if (!m_pdbReadingsXAvg || !m_pdbReadingsYAvg) return;
  const double T = m_dbTop, H = m_dbHeight;
  const double R = m_dbGraphYMax - m_dbGraphYMin;
  // The scale's top as the meter's unit writes it, compared as the 32-bit value it is.
  const float lim32 = reportpage::showsMmol() ? GlobalVariableClass::sharedGlobalVariableClass().convertMgdlToMmol(350)
                                              : 350.0f;
  const double lim = lim32;
  if (m_bIsLegacy) cairo_set_font_size(cr, m_bPDFFlag ? 9 : 11);
  cairo_set_source_rgb(cr, m_dbArrPathClr[0], m_dbArrPathClr[1], m_dbArrPathClr[2]);
  cairo_set_line_width(cr, m_dbPathWidth);
  cairo_new_path(cr);

  bool havePoint = false, lastWasMark = false;
  double px = 0, py = 0;  // the point drawn last (a mark's centre after a mark)
  for (int i = 0; i < m_nAvgsCount; ++i) {
    const double v = (*m_pdbReadingsYAvg)[i];
    // Without a matching reading the line's own value decides whether the point gets a high mark.
    const double reading = m_pdbReadingsY && i < m_nReadingsCount ? (*m_pdbReadingsY)[i] : v;
    const double x = xOf((*m_pdbReadingsXAvg)[i]);
    const bool inRange = v > 0 && v <= lim;
    const bool over = v > lim && reading > lim;
    // With a limit of 350, 120 gives a dot and 400 with a reading of 400 a high mark, while 0, or
    // 400 with a reading of 300, is passed over.
    if (!inRange && !over) continue;  // the line joins the neighbouring points
    // A value above the limit is drawn at the scale's maximum. On a scale of 0 to 350 with a
    // height of 150, 175 lies 75 units above the bottom and a high mark on the top edge.
    const double y = T + H - (inRange ? v : m_dbGraphYMax) * H / R;
    double endY = y;
    if (havePoint) {
      double sx = px, sy = py;
      if (lastWasMark) {
        // Leave the mark from its rim, towards the new point.
        endY = (y - py > -0.005 && y - py < 0) ? py : y;
        const double dx = x - px, dy = endY - py;
        // A point on the mark's centre gives no direction, so the start then stays at the centre.
        if (std::hypot(dx, dy) > 1e-9) {
          // The angle is measured from the vertical axis, so sine goes with x and cosine with y.
          // For dx 30 and dy 40 they are 0.6 and 0.8, and the segment starts 3 right of and 4
          // below the centre.
          const double angle = std::atan2(dx, dy);
          sx = px + kMarkRadius * std::sin(angle);
          sy = py + kMarkRadius * std::cos(angle);
        }
      }
      cairo_move_to(cr, sx, sy);
      cairo_line_to(cr, x, endY);
      // Stroked before the dot or mark, whose fill would otherwise take in this segment.
      cairo_stroke(cr);
    }
    if (inRange) {
      cairo_set_source_rgb(cr, m_dbArrCircleClr[0], m_dbArrCircleClr[1], m_dbArrCircleClr[2]);
      disc(cr, x, endY, m_dbCircleRadius);
      px = x, py = endY;
    } else {
      highMark(cr, x, endY);
      px = x, py = y;
    }
    lastWasMark = over;
    havePoint = true;
  }
}
