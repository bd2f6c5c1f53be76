/*
 * Draws a day's glucose graph and the strip below it by configuring two long-lived components and
 * then asking them to paint. render() loads a DailyStatDay per date and passes it to
 * renderBlock(), which sizes both parts from the page height and the running y. That y is shared
 * with the caller through a pointer and is advanced between the two drawing steps, so their order
 * fixes where each lands. A legacy meter takes fixed strip sizes and may get a second block,
 * placed by a shift; its ketone readings come from the device data instead of the day's figures.
 */
#include "DailyStatGraphView.h"

#include <array>

#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "stDeviceObject.h"

namespace {

// Both drawing methods scale this by 0.63 when they set the left edge, so a legacy graph starts at
// 118.8.
constexpr double kLegacyLeft = 1320.0 / 7;
constexpr double kFrameGrey = 125.0 / 255;
constexpr double kStripGrey = 0.902;

// Takes colour parts of 0 to 255 and stores them as fractions, so 229 becomes about 0.898;
// kStripGrey is already a fraction and is written into the band directly.
BarParams band(bool gradient, double r, double g, double b, double r2 = 0, double g2 = 0, double b2 = 0) {
  BarParams p;
  p.bIsGradient = gradient;
  p.dbArrClr[0] = r / 255, p.dbArrClr[1] = g / 255, p.dbArrClr[2] = b / 255;
  p.dbArrGradientClr[0] = r2 / 255, p.dbArrGradientClr[1] = g2 / 255, p.dbArrGradientClr[2] = b2 / 255;
  return p;
}

// Glucose bands: above the target, the target range and below it.
std::array<BarParams, 3> glucoseBands(bool blackAndWhite) {
  if (blackAndWhite)
    return {band(false, 229, 229, 229, 229, 229, 229), band(true, 108, 108, 108, 108, 108, 108),
            band(false, 229, 229, 229, 229, 229, 229)};
  return {band(false, 229, 229, 229), band(true, 134, 190, 229, 1, 134, 203), band(false, 229, 229, 229)};
}

void frameColours(DailyLineGraphComponent& graph) {
  graph.fnSetShade(false);
  graph.fnSetTrgtRngeBdrClr(1, 1, 1);
  graph.fnSetBrdrClr(kFrameGrey, kFrameGrey, kFrameGrey);
  graph.fnSetLineClr(kFrameGrey, kFrameGrey, kFrameGrey);
  graph.fnSetReadingsProperties(0, 0, 0, 0);
  graph.fnSetPathProperties(0, 0, 0, 2.0, 0, 0, 0, 3.0);
}

}  // namespace

void DailyStatGraphView::setDateInterval(int startDay, int startMonth, int startYear, int endDay, int endMonth,
                                         int endYear) {
  m_nStDay = startDay, m_nStMonth = startMonth, m_nStyear = startYear;
  m_nEndDay = endDay, m_nEndMonth = endMonth, m_nEndyear = endYear;
}

void DailyStatGraphView::getYCordinateValue(double* y) const {
  if (y && m_dbYValue) *y = *m_dbYValue;
}

void DailyStatGraphView::render(cairo_t* cr) {
  if (!m_dbXValue || !m_dbYValue) return;
  const CMRXDate start(m_nStMonth, m_nStDay, m_nStyear), end(m_nEndMonth, m_nEndDay, m_nEndyear);
  const bool twoDays = m_bIsLegacy && start.Compare(end) != 0;
  renderBlock(cr, {start, 0}, DailyStatDay(start));
  if (twoDays) renderBlock(cr, {end, bPDFflag ? 270.0 : 350.0}, DailyStatDay(end));
}

void DailyStatGraphView::renderBlock(cairo_t* cr, const Block& block, const DailyStatDay& day) {
  const double x = *m_dbXValue, W = m_dbWidth, H = m_dbHeight;
  double L = x + W * (bPDFflag ? 0.28 : 0.25);
  if (m_bIsLegacy) L = kLegacyLeft;
  // The graph's height includes the running y itself: for the PDF, a page height of 1000 and y at
  // 100 give 98 + 100 = 198, and the strip's S is then 162.36.
  const double G = H * (bPDFflag ? 9.8 : 21.5) / 100 + *m_dbYValue;

  if (m_bIsLegacy && m_nStDay != 0 && m_nStMonth != 0 && m_nStyear != 0) {
    cairo_set_font_size(cr, 13);
    reportdraw::showText(cr, bPDFflag ? 130 : 105, block.shift + 105,
                         DateFormatUtil().longDateFormatWithDayNameFirst(block.date));
  }
  drawGlucoseGraph(cr, block, day, L, G);
  *m_dbYValue += G;
  const double S = G * (bPDFflag ? 0.82 : 0.81);
  drawStrip(cr, block, day, L, S);
  // A legacy strip without ketones is not painted, so it takes no room on the page.
  if (!m_bIsLegacy || m_bSupportsKetones) *m_dbYValue += S;
}

void DailyStatGraphView::drawGlucoseGraph(cairo_t* cr, const Block& block, const DailyStatDay& day, double L,
                                          double G) {
  const double x = *m_dbXValue, W = m_dbWidth;
  std::array<BarParams, 3> bands = glucoseBands(m_bBWFlag);
  // The top of the axis is 350 mg/dL in the unit shown. The target limits are passed on as they
  // were set, so the caller must give them in that same unit.
  const float top = reportpage::showsMmol() ? GlobalVariableClass::sharedGlobalVariableClass().convertMgdlToMmol(350)
                                            : 350.0f;
  lineObj.fnSetGrphDmnsns(0.63 * L, *m_dbYValue, W - L + x, G);
  lineObj.fnSetGrphPrmtrs(true, 0, 3, 1.0, 0.0, bands.data(), 3002, DailyLineGraphComponent::kGlucoseGraph);
  lineObj.fnSetRangeforLineGraph(0, top, day.xMin, day.xMax, m_dbGlucTgtRangMin, m_dbGlucTgtRangMax);
  lineObj.fnCheckForLineGraphTrgtRangeClr(false);
  frameColours(lineObj);
  lineObj.fnSetPDFFlag(bPDFflag);
  const DailyStatDay::Points& glucose = day.of(DailyStatDay::Glucose);
  lineObj.fnSetReadings(&day.hours, &glucose, day.count);
  lineObj.fnSetPathData(&day.hours, &glucose, day.count);
  lineObj.setIsLegacy(m_bIsLegacy);
  lineObj.setSupportsKetones(m_bSupportsKetones);
  lineObj.setChartYShift(static_cast<int>(block.shift));
  lineObj.fnDrawLnGrph(cr);
}

void DailyStatGraphView::drawStrip(cairo_t* cr, const Block& block, const DailyStatDay& day, double L, double S) {
  const double x = *m_dbXValue, W = m_dbWidth;
  const bool calc = stDeviceObject::sharedDevObj().nStatusInsulinCalculator_$insenbl == 2;
  BarParams grey = band(false, 0, 0, 0);
  grey.dbArrClr[0] = grey.dbArrClr[1] = grey.dbArrClr[2] = kStripGrey;
  std::array<BarParams, 3> bands = {grey, grey, grey};

  if (m_bIsLegacy) {
    dComponent.fnSetGrphDmnsns(0.63 * L, *m_dbYValue, 500, 45);
  } else {
    dComponent.fnSetGrphDmnsns(0.63 * L, *m_dbYValue, W - L + x, S);
  }
  // The bands follow the rows the strip will hold: three with a calculator status of 2, two
  // otherwise, one for legacy ketones and none for a legacy meter that lacks them.
  const int bandCount = m_bIsLegacy ? (m_bSupportsKetones ? 1 : 0) : (calc ? 3 : 2);
  dComponent.fnSetGrphPrmtrs(true, 0, bandCount, 1.0, 1.0, bands.data(), 3002, DailyLineGraphComponent::kRowStrip);
  const double targetMin = calc ? (bPDFflag ? 70 : 95) : 70;
  const double targetMax = calc ? (bPDFflag ? 160 : 190) : (bPDFflag ? 210 : 195);
  dComponent.fnSetRangeforLineGraph(-300, 400, day.xMin, day.xMax, targetMin, targetMax);
  frameColours(dComponent);
  const DailyStatDay::Points& carbs = day.of(DailyStatDay::Carbs);
  dComponent.fnSetReadings(&day.hours, &carbs, 0);
  dComponent.fnSetPathData(&day.hours, &carbs, day.count);
  dComponent.fnSetPDFFlag(bPDFflag);
  dComponent.setIsLegacy(m_bIsLegacy);
  dComponent.setSupportsKetones(m_bSupportsKetones);
  // The second legacy block sits 2 units higher than its graph's shift, 268 for the PDF and 348 on
  // screen; the first has no shift.
  dComponent.setChartYShift(m_bIsLegacy && block.shift > 0 ? static_cast<int>(block.shift) - 2 : 0);
  if (!m_bIsLegacy || m_bSupportsKetones) dComponent.fnDrawLnGrph(cr);

  dComponent.fnSetPathData(&day.hours, &day.of(DailyStatDay::Meal), day.count);
  dComponent.setData(&day.of(DailyStatDay::Meal), &day.of(DailyStatDay::Basal), &day.of(DailyStatDay::Correction),
                     &carbs, &day.of(DailyStatDay::UserChange));
  dComponent.getPDFflag(bPDFflag);
  dComponent.getBlackAndWhiteFlag(m_bBWFlag);

  if (m_bIsLegacy) {
    if (m_bSupportsKetones) drawKetones(cr, block);
    return;
  }
  if (calc) dComponent.carbsRender(cr);
  dComponent.insulinRender(cr);
  if (day.hasNotes) {
    dComponent.setNotesData(&day.notes);
    dComponent.notesRender(cr);
    // The day ends with this block while dComponent lives on, so the notes pointer is taken back
    // once they are drawn.
    dComponent.setNotesData(nullptr);
  }
}

void DailyStatGraphView::drawKetones(cairo_t* cr, const Block& block) {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  int count = 0;
  for (int slot : DailyStatDay::resultSlotsOf(1, block.date)) {
    // Checked before the write, because the two arrays hold 150 entries and the slot list has no
    // such limit.
    if (count == DailyStatDay::kMaxPoints) break;
    const int32_t value = device.nKetoneResultVal_$result[slot];
    ketoneTimes_[count] = device.nHour_$result[slot] + device.nMinute_$result[slot] / 60.0;
    // The marker is not an amount, so it is swapped for the component's own sign instead of being
    // converted.
    ketoneValues_[count] = value == stDeviceObject::kKetoneZeroMarker ? DialyStatsComponent::kKetonePresent
                                                                      : state.convertMgdl_Mmol(value);
    ++count;
  }
  dComponent.fnSetPathData(&ketoneTimes_, &ketoneValues_, count);
  dComponent.setKetoneData(&ketoneValues_, count);
  dComponent.ketonesRender(cr);
}
