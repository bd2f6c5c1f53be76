/*
 * Draws one panel of the snapshot page from the transformer's result table, which cell() reads.
 * render() paints the background and title, drawGraph() passes the 15-day means to the line graph
 * component and adds the legend point, and drawTable() writes the 30 and 90 day figures side by
 * side. The page position is shared through dbx and dby: drawTable() advances the y as it goes,
 * and render() sets both again at the end.
 */
#include "LineGraph.h"

#include "PageText.h"
#include <cmath>

#include "CSnapshotTransformer.h"
#include "ReportColor.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"

using reportpage::text;

// Without a transformer each cell reads 0, which makes noData true in drawTable() and turns all
// the figures into "_".
double LineGraph::cell(int row, int column) const {
  return m_ptrSnapHistoricalTrndObj
             ? m_ptrSnapHistoricalTrndObj->m_dResultTable.at(static_cast<size_t>(row), static_cast<size_t>(column))
             : 0;
}

void LineGraph::drawGraph(cairo_t* cr, double x0, double y0) {
  const double W = this->W(), H = this->H();
  // Bands above, inside and below the target range.
  BarParams bands[3];
  // Each band has two colours here, the base first and the gradient's second; the greys below have
  // a base only, as black and white pages turn the gradient off.
  const double colour[3][2][3] = {{{0.467, 0.678, 0.020}, {0.686, 0.820, 0.412}},
                                  {{0.525, 0.745, 0.898}, {0.004, 0.525, 0.796}},
                                  {{0, 0, 0}, {0.5, 0.5, 0.5}}};
  const double greys[3][3] = {{0.733, 0.741, 0.749}, {0.4, 0.4, 0.4}, {0.733, 0.733, 0.733}};
  for (int i = 0; i < 3; ++i) {
    bands[i].bIsGradient = !m_bBWFlag;
    for (int c = 0; c < 3; ++c) {
      bands[i].dbArrClr[c] = m_bBWFlag ? greys[i][c] : colour[i][0][c];
      bands[i].dbArrGradientClr[c] = m_bBWFlag ? 0 : colour[i][1][c];
    }
  }
  // The six 15-day means, the oldest at the left.
  const double days[6] = {7.5, 22.5, 37.5, 52.5, 67.5, 82.5};
  double means[6];
  // Column 0 holds the newest period, so the columns are read backwards: means[0], plotted at day
  // 7.5, comes from column 5 and means[5], at 82.5, from column 0.
  for (int i = 0; i < 6; ++i) means[i] = cell(3, 5 - i);

  lineObj.fnSetGrphDmnsns(x0 + 0.04 * W, y0 + 0.11 * H, 0.291 * W, 0.12 * H);
  lineObj.fnSetGrphPrmtrs(false, 1111, 3, 1, 1, bands, 3001);
  // Row 1 of the table gives the limits of the y axis and row 2 those of the x axis.
  lineObj.fnSetRangeforLineGraph(cell(1, 0), cell(1, 1), cell(2, 0), cell(2, 1), m_nGlucTgtRangMin, m_nGlucTgtRangMax);
  lineObj.fnSetPathData(days, means, 6);
  lineObj.fnSetPathProperties(0, 0, 0, 2, 1, 1, 1, 3.5);
  lineObj.fnSetPDF(m_bPdf);
  lineObj.fnDrawLnGrph(cr);

  // The legend's ringed point, in the path colour the graph left set.
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The white disc drawn over this black one leaves a ring 1 wide.
  reportdraw::fillDisc(cr, x0 + 0.04 * W, y0 + 0.26 * H, 4.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  reportdraw::fillDisc(cr, x0 + 0.04 * W, y0 + 0.26 * H, 3.5);
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::showText(cr, x0 + 0.05 * W, y0 + 0.266 * H, 9, text(1035));
}

void LineGraph::drawTable(cairo_t* cr, double x0) {
  const double W = this->W(), H = this->H();
  // Cut to a whole number so that the rows stay evenly spaced: a height of 842 gives 21.05, hence
  // steps of 21.
  const double step = std::trunc(0.025 * H);
  // Rows 4 and 5 hold the 30 and the 90 day figures. Both periods must lack a positive value in
  // column 0 for this to be true.
  const bool noData = cell(4, 0) <= 0 && cell(5, 0) <= 0;
  const bool shiftedLayout = reportpage::layoutLanguage() == 3 && m_bPdf;
  const double thirtyShift = 0.21 * W + (shiftedLayout ? 10 : 0), ninetyShift = 0.28 * W;
  const std::string days = text(1073);

  // "_" in place of a figure by the rule of its row.
  enum Blank { IfZero, IfZeroOrNoData, IfNoReadingsOrZeroWithoutData, IfZeroWithoutData };
  // A row's column applies to both periods; only the table row passed to figure() differs.
  struct Row {
    int label, column, decimals;  // decimals -1: a glucose value
    Blank blank;
  };
  const Row rows[8] = {{1019, 0, -1, IfZero},        {1120, 1, -1, IfZero},
                       {1163, 2, -1, IfZeroOrNoData}, {1834, 3, 1, IfNoReadingsOrZeroWithoutData},
                       {1310, 4, 0, IfZero},          {1026, 5, 1, IfZero},
                       {1074, 6, 0, IfZeroWithoutData}, {1123, 7, 0, IfNoReadingsOrZeroWithoutData}};
  // Tells a missing figure from a real zero. For label 1834, a value of 0 with 12 in column 4 and
  // a positive column 0 in either period is printed as a number; with 0 in column 4 it becomes
  // "_".
  const auto figure = [&](const Row& r, int tableRow, bool thirty) -> std::string {
    const double value = cell(tableRow, r.column);
    bool blank = false;
    switch (r.blank) {
      case IfZero: blank = value == 0; break;
      // The noData half of this rule applies to the 30 day column alone; the 90 day figure is
      // blank just when it is 0.
      case IfZeroOrNoData: blank = value == 0 || (thirty && noData); break;
      case IfNoReadingsOrZeroWithoutData: blank = cell(tableRow, 4) == 0 || (value == 0 && noData); break;
      case IfZeroWithoutData: blank = value == 0 && noData; break;
    }
    if (blank) return "_";
    return r.decimals < 0 ? reportpage::glucoseText(value) : reportpage::numberText(value, r.decimals);
  };

  // The figures are a table to assistive tools, called by the report and the figures' title: a
  // row per figure, a column of their names (headed by what they are, the page draws no heading
  // there) and the 30 and 90 days' columns.
  constexpr int kReportTitle = 1276, kFigureHeading = 9782;
  PageText::Table table(reportpage::tableName(kReportTitle, title()), 3);
  table.setHeading(0, text(kFigureHeading));
  textRender.setViewRect(contentViewRect[0], contentViewRect[1], W, H);
  const double headerSize = m_bPdf ? 9 : 11;
  {
    // The inner block ends this place before the loop makes its own, so the table's row 0 receives
    // the headings and nothing else.
    PageText::Place headings(table, 0, 0);
    textRender.fnRenderText(cr, x0 - 0.025 * W + (shiftedLayout ? 10 : 0) + 0.365 * W, *dby + 0.07 * H, headerSize,
                            headerSize, thirtyShift, ninetyShift,
                            Snapshot_Info("", "30 " + days, "90 " + days), true, false);
  }
  *dby += step;
  const bool small = reportpage::layoutLanguage() == 2;
  for (int i = 0; i < 8; ++i) {
    const Row& r = rows[i];
    textRender.setViewRect(contentViewRect[0], contentViewRect[1], W, H);
    PageText::Place row(table, 1 + i, 0);
    textRender.fnRenderText(cr, x0 + 0.365 * W, *dby + 0.07 * H, small ? 8 : 10, small ? 8 : 9, thirtyShift,
                            ninetyShift, Snapshot_Info(text(r.label), figure(r, 4, true), figure(r, 5, false)),
                            i == 7, false);
    *dby += step;
  }
}

std::string LineGraph::title() const { return text(1121) + " (" + text(1149) + ")"; }

void LineGraph::render(cairo_t* cr) {
  if (!ready()) return;
  const double W = this->W(), H = this->H();
  // The start is kept because drawTable() moves *dby by nine steps, one for the headings and eight
  // for the rows. The y left for the next section is worked out from this start, so it does not
  // depend on the number of rows.
  const double x0 = *dbx, y0 = *dby;
  // The panel comes first, since the title, graph and table are painted on top of it.
  reportdraw::fillRect(cr, x0, y0 + 0.034 * H, 0.68 * W, 0.24 * H, ReportColor::grey(0.878));
  const std::string title = this->title();
  if (m_bBWFlag) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    reportdraw::showText(cr, x0 + 0.03 * W, y0 + 0.06 * H, 14, title);
  } else {
    cairo_set_source_rgb(cr, 0.141, 0.353, 0.541);
    reportdraw::showText(cr, x0 + 0.01 * W, y0 + 0.06 * H, m_bPdf ? 10 : 14, title);
  }
  drawGraph(cr, x0, y0);
  drawTable(cr, x0);
  *dbx = x0;
  *dby = y0 + 0.25 * H - 10;
}
