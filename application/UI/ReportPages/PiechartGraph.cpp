/*
 * Draws the insulin and carbohydrate section from a single row of the snapshot's result table.
 * Render first works out two conditions, whether insulin details are hidden and whether the period
 * has any insulin, and passes them to the parts that depend on them. Heading and pie are placed
 * from the section's starting corner, with sizes mostly given as shares of the page's width and
 * height. The table comes last and is the part that moves the shared y position down.
 */
#include "PiechartGraph.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CSnapshotTransformer.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "ReportColor.h"
#include "ReportDrawing.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"
#include "Utf8Text.h"

using reportpage::text;

namespace {
constexpr double kTableX = 0.365;  // where the table starts, as a share of the page width
}  // namespace

double PiechartGraph::cell(int column) const {
  // Without a transformer each figure reads as 0, so the section is drawn as for a period without
  // insulin.
  return m_ptrSnapInsulinCarbsObj ? m_ptrSnapInsulinCarbsObj->m_dResultTable.at(6, static_cast<size_t>(column)) : 0;
}

void PiechartGraph::drawHeading(cairo_t* cr, double x0, double y0, bool hidden) {
  const double W = this->W(), H = this->H();
  const bool bw = m_bBWFlag;
  reportdraw::fillRect(cr, x0, y0, 0.68 * W, 0.003 * H,
                       bw ? ReportColor{0.325, 0.325, 0.333} : ReportColor{0.129, 0.475, 0.761});
  reportdraw::fillRect(cr, x0, y0 + 0.003 * H, 0.68 * W, 0.028 * H,
                       bw ? ReportColor{0.533, 0.537, 0.545} : ReportColor{0.486, 0.702, 0.875});
  cairo_set_source_rgb(cr, 1, 1, 1);
  reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.025 * H, 14, text(hidden ? 1141 : 1144));
  // The panel starts 0.001 H inside the title band, which ends at 0.031 H, so no gap can show
  // between them.
  reportdraw::fillRect(cr, x0, y0 + 0.03 * H, 0.68 * W, 0.21 * H, ReportColor::grey(0.898));
  const std::string subtitle = utf8text::upper(text(1066));
  if (bw) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.048 * H, 11, subtitle);
  } else {
    cairo_set_source_rgb(cr, 0.141, 0.353, 0.541);
    reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.048 * H + (m_bPdf ? 0 : 3), m_bPdf ? 11 : 14, subtitle);
  }
}

void PiechartGraph::drawPie(cairo_t* cr, double x0, double y0, bool noInsulin) {
  struct Share {
    int column, label;
    double stop1[5], stop2[5], grey[5];
  };
  const Share shares[3] = {
      {7, 1058, {0, 1, 0.7, 0.05, 0.5}, {1, 0.97, 0.58, 0.031, 1}, {0, 0.733, 0.741, 0.749, 0.8}},
      {5, 1167, {0, 0.8, 0.08, 0.5, 0.5}, {1, 0.667, 0.067, 0.419, 1}, {0, 0.4, 0.4, 0.4, 0.5}},
      {6, 1613, {0, 0.5, 0.8, 0.05, 0.5}, {1, 0.478, 0.686, 0.039, 1}, {0, 0.553, 0.561, 0.565, 0.5}},
  };
  std::vector<PieParams> slices;
  // One grey slice stands for the whole pie; no label or percentage is set on it.
  if (noInsulin) {
    PieParams empty;
    const double grey[5] = {0, 0.588, 0.588, 0.588, 0.8};
    std::copy(std::begin(grey), std::end(grey), empty.dbArrStop1);
    slices.push_back(empty);
  } else {
    for (const Share& share : shares) {
      const double value = cell(share.column);
      // A share of nothing gets neither a slice nor a label.
      if (value <= 0) continue;
      PieParams slice;
      slice.dbPercentage = value;
      char percent[32];
      // Only the label is rounded: a share of 33.4 is labelled 33 but keeps 33.4 as its slice, so
      // the printed shares need not add up to 100.
      std::snprintf(percent, sizeof percent, "%.0f", value);
      slice.szLabel.chText = vantrel::joined(GlobalVariableClass::withPercentSign(percent), " ", text(share.label));
      slice.bIsGradient = !m_bBWFlag;
      // In black and white the grey replaces the first colour and the gradient is off; the second
      // colour is copied regardless.
      std::copy(std::begin(m_bBWFlag ? share.grey : share.stop1), std::end(m_bBWFlag ? share.grey : share.stop1),
                slice.dbArrStop1);
      std::copy(std::begin(share.stop2), std::end(share.stop2), slice.dbArrStop2);
      slices.push_back(slice);
    }
  }
  objPie.fnSetPieDimensions(x0 + 0.2 * W(), y0 + 0.15 * H(), 0.045 * W());
  objPie.fnSetPieLineClr(1, 1, 1, false);
  // Keeps the labels out of the table. For a width of 800 and x0 at 0, the pie's centre is at 160
  // with a radius of 36, and the table starts at 292.
  objPie.setLabelsRightLimit(x0 + kTableX * W());  // the table's labels
  objPie.fnSetPieParams(slices.data(), static_cast<int>(slices.size()));
  objPie.fnDrawPieChart(cr, 1);
}

void PiechartGraph::drawTable(cairo_t* cr, double x0, bool noInsulin, bool hidden) {
  const double W = this->W(), H = this->H();
  // Rows advance by whole units: a height of 597 gives 14.925, cut to 14.
  const double step = std::trunc(0.025 * H);
  const int language = reportpage::realLanguage();
  double valueShift = 0.21 * W, unitShift = 0.24 * W;
  if (language == 9 || language == 6) {
    valueShift = 0.23 * W;
    unitShift = 0.26 * W;
  } else if (language == 11 && m_bPdf) {
    valueShift -= 5;
    unitShift -= 5;
  }
  const double x = x0 + kTableX * W;
  const auto row = [&](const std::string& label, const std::string& value, const std::string& unit, bool rule,
                       bool heading) {
    textRender.setViewRect(contentViewRect[0], contentViewRect[1], W, H);
    // The text sits 0.06 H below the y position, which leaves room for the heading. The rule flag
    // is passed on inverted.
    textRender.fnRenderText(cr, x, *dby + 0.06 * H, 10, 9, valueShift, unitShift, Snapshot_Info(label, value, unit),
                            !rule, heading && !m_bBWFlag);
    *dby += step;
  };
  // A figure with its unit; "_" without unit when the period has no insulin, "-" for nothing.
  const auto figure = [&](int column, int decimals, const std::string& unit, std::string& unitOut) {
    // The unit goes out through a reference that the row call then reads.
    unitOut = noInsulin ? "" : unit;
    if (noInsulin) return std::string("_");
    const double value = cell(column);
    return value <= 0 ? std::string("-") : reportpage::numberText(value, decimals);
  };
  std::string unit;
  row(text(1020), "", "", false, true);
  *dby += 0.005 * W;
  // Figure and row stay separate statements: inside one call the order in which arguments are
  // evaluated is not fixed, and the row could get the unit of the row before.
  std::string value = figure(0, 1, text(1315), unit);
  row(text(1309), value, unit, true, false);
  value = figure(1, 1, text(1614), unit);
  row(text(1169), value, unit, true, false);
  // A hidden row leaves no gap; the rows after it move up by one step.
  if (!hidden) {
    value = figure(2, 1, text(1614), unit);
    row(text(1060), value, unit, true, false);
  }
  value = figure(3, 1, text(1614), unit);
  row(text(1158), value, unit, false, false);
  // When the carbohydrate row is left out, its step is still added, so what follows the section
  // keeps nearly the same place; just the gap of 0.009 W is missing.
  if (CBaseTransfrmr::m_bAdvanceCarbsCal == 2) {
    *dby += 0.009 * W;
    const bool servings = CBaseTransfrmr::m_bCarbsPresent != 0;
    value = figure(4, servings ? 1 : 0, text(servings ? 1836 : 1109), unit);
    row(text(servings ? 1570 : 1046), value, unit, true, false);
  } else {
    *dby += step;
  }
}

void PiechartGraph::render(cairo_t* cr) {
  if (!ready()) return;
  // Copied before anything is drawn, because the table moves the shared y position while heading
  // and pie need the section's top.
  const double x0 = *dbx, y0 = *dby;
  const bool hidden = reportengine::insulinInfoHidden(reportengine::uiDeviceData());
  // Tests the same three shares the pie draws, so an empty pie and the "_" figures in the table
  // appear together.
  const bool noInsulin = cell(5) <= 0 && cell(6) <= 0 && cell(7) <= 0;
  drawHeading(cr, x0, y0, hidden);
  drawPie(cr, x0, y0, noInsulin);
  drawTable(cr, x0, noInsulin, hidden);
}
