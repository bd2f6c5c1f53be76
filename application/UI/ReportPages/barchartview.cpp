/*
 * Lays out the glucose section from row 0 of the transformer's result table, with positions mostly
 * given as fractions of W and H. render copies the page's running position first; the heading, the
 * stacked target bar and the spread bars are placed from that copy and leave the running y alone.
 * Only the statistics rows move it, step by step, and the footer is placed from where they end.
 * The grey panel of the heading has to be painted before everything that stands on it.
 */
#include "barchartview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "CSnapshotTransformer.h"
#include "CairoHandles.h"
#include "GlobalVariableClass.h"
#include "ReportColor.h"
#include "ReportDrawing.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

using reportpage::text;

namespace {

constexpr ReportColor kHeadingBlue{0.141, 0.353, 0.541};
constexpr size_t kMeanLabelBytes = 47;

// A horizontal gradient from x over `length` points with two stops.
CairoPatternPtr across(double x, double length, const double (&first)[5], const double (&second)[5]) {
  // Each stop is given as offset, red, green, blue and alpha. The caller owns the returned pattern
  // and has to keep it until the bar that uses it is drawn.
  CairoPatternPtr pattern(cairo_pattern_create_linear(x, 0, x + length, 0));
  for (const double* stop : {first, second}) {
    cairo_pattern_add_color_stop_rgba(pattern.get(), stop[0], stop[1], stop[2], stop[3], stop[4]);
  }
  return pattern;
}

// One plain or gradient segment filling a whole bar.
void singleBar(BarComponent& bar, cairo_t* cr, double x, double top, double width, double height,
               cairo_pattern_t* gradient, const ReportColor& plain) {
  // A null gradient selects the plain colour. The segment only borrows the pattern pointer, and
  // its 100 percent makes it fill the bar's whole height.
  BarParams segment;
  segment.bIsGradient = gradient != nullptr;
  segment.ptrPattern = gradient;
  segment.dbPercentage = 100;
  reportdraw::setRgb(segment.dbArrClr, plain.r, plain.g, plain.b);
  bar.fnSetGrphDmnsns(x, top, width, height);
  bar.fnSetGrphPrmtrs(false, 0, 1, 1, 1, &segment);
  bar.fnDrawBarGrph(cr);
}

}  // namespace

// Without a transformer every figure reads 0, which the spread bars take as no spread and the
// statistics as no readings.
double barchartview::cell(int column) const {
  return m_ptrSnapshtTransObj ? m_ptrSnapshtTransObj->m_dResultTable.at(0, static_cast<size_t>(column)) : 0;
}

int barchartview::ketoneCount() const {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  int count = 0;
  for (int i = 0; i < stDeviceObject::kMaxRecords; ++i) {
    const int32_t ketone = device.nKetoneResultVal_$result[i];
    if (!(ketone > 0 || ketone == reportengine::kNoValueKetone) || device.nCtrlSolTst_$result[i] != 0) continue;
    if (device.nYear_$result[i] <= 0) continue;  // an empty slot has no date
    // Stored years count from 2000, so 23 becomes 2023. Results dated on the first or the last day
    // of the period are counted too.
    const CMRXDate date(device.nMonth_$result[i], device.nDate_$result[i], device.nYear_$result[i] + 2000);
    if (date.Compare(m_mrxStDate) >= 0 && date.Compare(m_mrxEndDate) <= 0) ++count;
  }
  return count;
}

void barchartview::drawHeading(cairo_t* cr, double x0, double y0) {
  const double W = this->W(), H = this->H();
  const bool bw = m_bBWFlag;
  reportdraw::fillRect(cr, x0, y0, 0.68 * W, 0.0038 * H,
                       bw ? ReportColor{0.325, 0.325, 0.333, 0.9} : ReportColor{0, 0.5098, 0.8118});
  reportdraw::fillRect(cr, x0, y0 + 0.0045 * H - 1, 0.68 * W, 0.028 * H + 20,
                       bw ? ReportColor{0.533, 0.537, 0.545} : ReportColor{0.486, 0.702, 0.875});
  // The panel is painted after the band and covers its lower end. With H at 800 the band runs from
  // about 3 to 45 below y0, but the panel starts at 24, so changing this order would let the band
  // show behind the subtitle.
  reportdraw::fillRect(cr, x0, y0 + 0.03 * H, 0.68 * W, (m_bPdf ? 0.325 : 0.36) * H, ReportColor::grey(0.898));

  cairo_set_source_rgb(cr, 1, 1, 1);
  reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.022 * H + 1, m_bPdf ? 14 : 17,
                       text(1111) + " (" + reportpage::unitText() + ")");
  const std::string subtitle = utf8text::upper(text(1066));
  if (bw) {
    ReportColor::black().apply(cr);
    reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.048 * H, 11, subtitle);
  } else {
    kHeadingBlue.apply(cr);
    reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.048 * H + (m_bPdf ? 0 : 3), m_bPdf ? 11 : 14, subtitle);
  }
  ReportColor::black().apply(cr);
  const double size = m_bPdf ? 11 : 13;
  reportdraw::showText(cr, x0 + 0.02 * W, y0 + 0.078 * H, size, text(1286));
  reportdraw::showText(cr, x0 + 0.18 * W, y0 + 0.078 * H, size, text(1834));
}

void barchartview::drawTargetBar(cairo_t* cr, double x0, double y0, double barWidth, double barHeight) {
  const double left = x0 + 0.02 * W();
  struct Zone {
    int column, label;
    double stop1[5], stop2[5];
    double grey;
  };
  // The array order is the order of the segments handed to the bar. The column picks the share in
  // the result table, the two stops are used in colour and the grey in black and white.
  const Zone zones[] = {
      {0, 1009, {0, 0.682, 0.820, 0.408, 0.9}, {1, 0.467, 0.686, 0.024, 1}, 0.698},
      {1, 1335, {0, 0.525, 0.745, 0.898, 1}, {0.9, 0.0039, 0.525, 0.796, 1}, 0.4},
      {2, 1034, {0, 0.5, 0.5, 0.5, 0.7}, {1, 0, 0, 0, 0.65}, 0},
  };
  BarParams segments[3];
  // Declared outside the loop because the segments keep raw pointers to the patterns until the bar
  // is drawn below.
  CairoPatternPtr patterns[3];
  for (int i = 0; i < 3; ++i) {
    const Zone& zone = zones[i];
    BarParams& segment = segments[i];
    segment.dbPercentage = cell(zone.column);
    segment.bShowLabel = true;
    char value[48];
    // Each label is rounded on its own while the segment keeps the exact share, so three shares of
    // 33.3 are labelled 33 each and add up to 99.
    std::snprintf(value, sizeof value, "%.0f", segment.dbPercentage);
    segment.szLabel[0].chText = GlobalVariableClass::withPercentSign(value);
    segment.szLabel[1].chText = text(zone.label);
    if (m_bBWFlag) {
      segment.dbArrClr[0] = segment.dbArrClr[1] = segment.dbArrClr[2] = zone.grey;
    } else {
      patterns[i] = across(left, barWidth, zone.stop1, zone.stop2);
      segment.bIsGradient = true;
      segment.ptrPattern = patterns[i].get();
    }
  }
  cairo_set_font_size(cr, 11);
  bc.fnSetGrphDmnsns(left, y0 + 0.13 * H(), barWidth, barHeight);
  bc.fnSetGrphPrmtrs(false, 0, 3, 1, 1, segments);
  bc.fnDrawBarGrph(cr);
}

// The two bar headings stand only 0.05 W apart, less than the half-mean heading is wide: when the
// half-mean heading would run into a text over the deviation bar on its line, it ends a little
// before that text instead (the column heading above leaves no room to go up).
double barchartview::clearOfDeviation(cairo_t* cr, double headingX, double headingY,
                                      const std::vector<PlacedText>& others) const {
  constexpr double kGap = 3;
  // No size is given here, so the width follows the font size already set on cr. drawSpreadBars
  // sets 9 before it calls this and draws the heading with the same setting; the other texts bring
  // their own sizes.
  const double width = TextMeasurer::advance(cr, text(1513));
  for (const PlacedText& other : others) {
    const double otherEnd = other.x + TextMeasurer::advance(cr, other.text, other.size);
    // Texts closer than the gap count as touching. A heading 40 wide at x 100 meets a text at 130
    // on the same line and moves to 130 - 3 - 40 = 87. The minimum means it is only ever moved
    // left, and the next text is tested against the moved position.
    const bool across = headingX < otherEnd + kGap && other.x < headingX + width + kGap;
    // Baselines closer than a line of the taller text share a line.
    if (across && std::fabs(headingY - other.y) < other.size + 2) headingX = std::min(headingX, other.x - kGap - width);
  }
  return headingX;
}

void barchartview::drawSpreadBars(cairo_t* cr, double x0, double y0, double barHeight) {
  const double W = this->W(), H = this->H();
  const double halfMean = cell(3), deviation = cell(4);
  double halfMeanHeight = 0, deviationHeight = 0;
  // The larger figure takes the full height and the other is scaled to it. A half-mean of 80
  // against a deviation of 40 gives 95 and 47.5 points in PDF. The tests above zero also keep the
  // division from meeting a zero divisor.
  if (deviation > halfMean && deviation > 0) {
    halfMeanHeight = halfMean / deviation * barHeight;
    deviationHeight = barHeight;
  } else if (halfMean > deviation && halfMean > 0) {
    halfMeanHeight = barHeight;
    deviationHeight = deviation / halfMean * barHeight;
  } else if (halfMean == deviation && halfMean > 0) {
    halfMeanHeight = deviationHeight = barHeight;
  }
  // With both figures zero there is nothing to compare: the half-mean bar is then drawn at full
  // height as a placeholder, under its heading but without any figures, and the deviation bar is
  // left out.
  const bool noSpread = halfMeanHeight == 0 && deviationHeight == 0;
  if (noSpread) halfMeanHeight = deviationHeight = barHeight;
  // Both bars share the middle line of the target bar, which starts at the same 0.13 H with the
  // same height. The shorter one therefore stands in by the same amount at top and bottom, 23.75
  // points for 47.5 against 95.
  const double centre = y0 + 0.13 * H + barHeight / 2;
  const double halfMeanTop = centre - halfMeanHeight / 2, deviationTop = centre - deviationHeight / 2;
  const double width = m_bPdf ? 35 : 40;

  // The heading over the half-mean bar, placed by language.
  const double k = m_bPdf ? 0.183 : 0.182;
  const int layout = reportpage::layoutLanguage(), language = reportpage::realLanguage();
  cairo_set_font_size(cr, 9);
  ReportColor::black().apply(cr);
  // This language gets its heading in a box of fixed width instead of on one line, so the check
  // against the deviation texts is not made for it.
  if (language == 14) {
    GlobalVariableClass::DrawCairoTextToRect(cr, text(1513).c_str(), static_cast<int>(x0 + k * W - (m_bPdf ? 14 : 8)),
                                             static_cast<int>(halfMeanTop - 26), m_bPdf ? 70 : 80, 60, m_bPdf ? 8 : 9);
  } else {
    const bool shifted = layout == 3 || language == 11 || language == 17 || language == 7;
    double headingX = x0 + k * W - (shifted ? (m_bPdf ? 12 : 6) : 0);
    const double headingY = halfMeanTop - 16;
    // The positions and sizes listed here repeat those with which the deviation heading and its
    // plus figure are drawn further down; a change there has to be made here as well. Without a
    // spread neither text is drawn, so the heading has nothing to avoid.
    if (!noSpread) {
      const double spreadX = x0 + 0.2298 * W - (deviation >= 100 ? 4 : 0);
      headingX = clearOfDeviation(cr, headingX, headingY,
                                  {{x0 + 0.232 * W - (m_bPdf ? 2 : 3), deviationTop - 20, 9, text(1010)},
                                   {spreadX, deviationTop - 4, 10, " +" + reportpage::numberText(deviation, 1)}});
    }
    reportdraw::showText(cr, headingX, headingY, text(1513));
  }
  if (!noSpread) reportdraw::showText(cr, x0 + 0.232 * W - (m_bPdf ? 2 : 3), deviationTop - 20, text(1010));

  const double halfMeanX = x0 + 0.18 * W;
  {
    // The inner block keeps the gradient alive until the bar is drawn and releases it right after.
    // It is built in black and white too, but then not passed on.
    CairoPatternPtr gradient = across(halfMeanX, 80, {0, 0.5, 0.5, 0.5, 0.987}, {1, 0, 0, 0, 0.65});
    singleBar(bc, cr, halfMeanX, halfMeanTop, width, halfMeanHeight, m_bBWFlag ? nullptr : gradient.get(),
              {0.325, 0.329, 0.337});
  }
  // Everything below needs real figures: the plus and minus values, the deviation bar, the mean
  // and the centre line.
  if (noSpread) return;

  ReportColor::black().apply(cr);
  const std::string half = reportpage::numberText(halfMean, 1);
  reportdraw::showText(cr, halfMeanX, halfMeanTop - 2, 10, " +" + half);
  reportdraw::showText(cr, halfMeanX, halfMeanTop + halfMeanHeight + 12, " -" + half);
  {
    CairoPatternPtr gradient = across(x0 + 0.2298 * W, 40, {0, 0.867, 0.392, 0.655, 1}, {1, 0.678, 0.090, 0.435, 1});
    singleBar(bc, cr, x0 + 0.223 * W, deviationTop, width, deviationHeight, m_bBWFlag ? nullptr : gradient.get(),
              {0.553, 0.561, 0.565});
  }
  ReportColor::black().apply(cr);
  const std::string mean = utf8text::cut(reportpage::glucoseText(cell(5)) + " " + text(1019), kMeanLabelBytes);
  reportdraw::showText(cr, x0 + 0.2272 * W + width, centre + 2, language == 11 ? 9 : 10, mean);
  const std::string spread = reportpage::numberText(deviation, 1);
  // From 100 on the figure has one more digit and starts 4 points further left. This has to stay
  // equal to the spreadX used for the heading check.
  const double spreadX = x0 + 0.2298 * W - (deviation >= 100 ? 4 : 0);
  reportdraw::showText(cr, spreadX, deviationTop - 4, 10, " +" + spread);
  reportdraw::showText(cr, spreadX, deviationTop + deviationHeight + 10, 11, " -" + spread);

  const double dashes[] = {2, 2, 2, 2, 2, 2};
  cairo_set_dash(cr, dashes, 6, 1);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, halfMeanX, centre);
  cairo_line_to(cr, halfMeanX + (m_bPdf ? 72 : 82), centre);
  cairo_stroke(cr);
  // The dash pattern is part of the state of cr, so it is cleared here; otherwise later strokes on
  // the page would be dashed as well.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void barchartview::row(cairo_t* cr, double x, const std::string& label, const std::string& value,
                       const std::string& unit, bool rule) {
  const double W = this->W(), H = this->H();
  textRender.setViewRect(contentViewRect[0], contentViewRect[1], W, H);
  const double size = reportpage::layoutLanguage() == 2 ? 9 : 10;
  // The row is drawn 0.08 H below the running y, which then moves on by one step. The first row
  // lands just under the column headings at 0.078 H only because the running y still equals y0
  // when the rows begin.
  textRender.fnRenderText(cr, x, *dby + 0.08 * H, size, 9, 0.23 * W, 0.26 * W, Snapshot_Info(label, value, unit),
                          !rule, false);
  *dby += 0.025 * H;
}

void barchartview::drawStatistics(cairo_t* cr, double x0) {
  const double x = x0 + 0.365 * W();
  // Three empty shares mean that no reading fell into the period. The figures then show "_" and
  // the glucose rows drop their unit, so that missing data does not look like a measured zero.
  const bool noReadings = cell(0) <= 0 && cell(1) <= 0 && cell(2) <= 0;
  const std::string unit = reportpage::unitText();
  const auto glucose = [&](int column) { return noReadings ? "_" : reportpage::glucoseText(cell(column)); };
  const auto number = [&](int column, int decimals) {
    return noReadings ? "_" : reportpage::numberText(cell(column), decimals);
  };
  const std::string glucoseUnit = noReadings ? "" : unit;
  row(cr, x, text(1019), glucose(6), glucoseUnit, true);
  row(cr, x, text(1120), glucose(7), glucoseUnit, true);
  row(cr, x, text(1163), glucose(8), glucoseUnit, true);
  row(cr, x, text(1834), number(9, 1), "", false);
  *dby += 0.02 * W();
  row(cr, x, text(1310), number(10, 0), "", true);
  row(cr, x, text(1026), number(11, 1), "", true);
  // This figure does not go through the "_" substitution and is printed as a number even without
  // readings.
  row(cr, x, text(1074), reportpage::numberText(cell(12), 0), "", true);
  row(cr, x, text(1123), number(13, 0), "", true);
  // Where ketones are not supported the y still moves on by one row, so the rows take 0.225 H plus
  // the 0.02 W gap either way and the footer keeps its place.
  if (GlobalVariableClass::sharedGlobalVariableClass().supportsKetones()) {
    row(cr, x, text(2028), std::to_string(ketoneCount()), "", false);
  } else {
    *dby += 0.025 * H();
  }
}

void barchartview::drawFooter(cairo_t* cr, double x0, double y) {
  const double W = this->W(), H = this->H();
  reportdraw::fillRect(cr, x0 + 0.015 * W, y + (m_bPdf ? 0.06 : 0.09) * H, 0.012 * W, 0.015 * H,
                       m_bBWFlag ? ReportColor::grey(0.4) : ReportColor{0.129, 0.471, 0.761});
  const int layout = reportpage::layoutLanguage(), language = reportpage::realLanguage();
  double size = 0;
  if (m_bPdf) {
    size = language == 11 ? 8 : layout == 3 ? 8.5 : 9;
  } else {
    // Language 11 is tested before the layouts, so it gets the smallest size whatever its layout
    // is.
    size = language == 11 ? 9.5 : (layout == 3 || layout == 7) ? 10 : 11;
  }
  const double baseline = m_bPdf ? y + 0.08 * H : y + 0.11 * H - 5;
  const std::string unit = reportpage::unitText();
  const auto item = [&](double x, const std::string& label) {
    textRender.setViewRect(contentViewRect[0], contentViewRect[1], W, H);
    textRender.fnRenderText(cr, std::trunc(x), baseline, size, size, 0, 0, Snapshot_Info(label), true, false);
  };
  item(x0 + 0.03 * W, GlobalVariableClass::labelled(text(1283), ": ", reportpage::glucoseText(m_nGlucTgtRangMin)) + " - " +
                          reportpage::glucoseText(m_nGlucTgtRangMax) + " " + unit);

  // Extra points before the second item. The later tests win, so languages 15, 16 and 18 get 10
  // whatever their layout. The mmol shift comes on top: layout 4 in mmol ends up 30 + 10 = 40
  // points right of 0.17 W.
  double d = 15;
  if (layout == 1) d = 0;
  if (layout == 3) d = 10;
  if (layout == 4) d = 30;
  if (layout == 7) d = m_bPdf ? 12 : 10;
  if (language == 15 || language == 16 || language == 18) d = 10;
  item(x0 + 0.17 * W + d + (reportpage::showsMmol() ? 10 : 0), text(1284));

  // The third item works the same way. Language 14 overrides its layout on screen only; in PDF it
  // keeps the value chosen by the layout.
  double e = 40;
  if (layout == 1) e = 90;
  if (layout == 3) e = 70;
  if (layout == 4 || layout == 5) e = 55;
  if (layout == 7) e = m_bPdf ? 52 : 90;
  if (!m_bPdf && language == 14) e = 100;
  item(x0 + 0.37 * W + e, GlobalVariableClass::labelled(text(1124), ": ", reportpage::glucoseText(m_fHyoThreshold)) + " " + unit);
}

void barchartview::render(cairo_t* cr) {
  if (!ready()) return;
  // The origin is copied because the rows change *dby while the section is drawn.
  const double x0 = *dbx, y0 = *dby;
  const double barHeight = m_bPdf ? 95 : 110, barWidth = m_bPdf ? 38 : 50;
  drawHeading(cr, x0, y0);
  drawTargetBar(cr, x0, y0, barWidth, barHeight);
  drawSpreadBars(cr, x0, y0, barHeight);
  drawStatistics(cr, x0);
  // Read only after the statistics, whose rows have moved the y down to where the footer starts.
  const double footerY = *dby;
  drawFooter(cr, x0, footerY);
  *dbx = x0;
  *dby = footerY + (m_bPdf ? 0.07 : 0.1) * H();
}
