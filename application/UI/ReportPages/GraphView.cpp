/*
 * Turns the view's position and size into a frame, loads a line graph component with axis ranges,
 * zone colours, averages and single readings, and has it draw. render() asks frame() for the place
 * before it changes the running y that frame() reads, then leaves that y below the graph for
 * whatever is drawn next. Without a figures object the component still runs, on default axes and
 * with no points.
 */
#include "GraphView.h"

#include <algorithm>

#include "CModalDayTrnsFrmrRpt.h"
#include "ReportDrawing.h"

namespace {

using reportdraw::setRgb;

void setGrey(double (&target)[3], double level) { setRgb(target, level, level, level); }

// The zones above, inside and below the target range.
void zoneRecords(BarParams (&zones)[3], bool blackAndWhite) {
  // The greys return early, so the gradient of the middle zone is turned on for colour pages
  // alone.
  if (blackAndWhite) {
    setGrey(zones[0].dbArrClr, 208.0 / 255);
    setGrey(zones[1].dbArrClr, 108.0 / 255);
    setGrey(zones[2].dbArrClr, 135.0 / 255);
    return;
  }
  setRgb(zones[0].dbArrClr, 217.0 / 255, 231.0 / 255, 178.0 / 255);
  zones[1].bIsGradient = true;
  setRgb(zones[1].dbArrClr, 134.0 / 255, 190.0 / 255, 229.0 / 255);
  setRgb(zones[1].dbArrGradientClr, 1.0 / 255, 134.0 / 255, 203.0 / 255);
  setGrey(zones[2].dbArrClr, 178.0 / 255);
}

}  // namespace

GraphView::Frame GraphView::frame() const {
  const double top = m_dbYValue + 15;
  // The width is taken from this left edge, before a PDF page moves the graph 20 to the left. With
  // x 0 and dbWidth 1000 on a PDF page, left is 225, so the graph starts at 205, is 775 wide and
  // ends at 980.
  const double left = m_dbXValue + (m_bPDF ? 0.225 : 0.2) * dbWidth;
  // The height adds the top to the share of the page: the graph reaches that far down the page.
  return {m_bPDF ? left - 20 : left, top, m_dbXValue + dbWidth - left, top + (m_bPDF ? 0.18 : 0.23) * dbHeight};
}

void GraphView::collectReadings(const CModalDayTrnsFrmrRpt& figures, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (int b = 0; b < CModalDayTrnsFrmrRpt::kBuckets; ++b) {
    const CModalDayTrnsFrmrRpt::BucketReadings& bucket = figures.bucket(b);
    // The three lists are read in parallel, so the shortest one bounds the loop.
    const size_t n = std::min({bucket.glucose.size(), bucket.hour.size(), bucket.minute.size()});
    for (size_t i = 0; i < n; ++i) {
      // Written as a negation so that a NaN glucose is dropped along with zero and negative ones.
      if (!(bucket.glucose[i] > 0) || bucket.hour[i] < 0) continue;
      // 14:30 is plotted at 14.5.
      x.push_back(bucket.hour[i] + bucket.minute[i] / 60.0);
      y.push_back(bucket.glucose[i]);
    }
  }
}

void GraphView::render(cairo_t* cr) {
  const Frame f = frame();
  // From here on the running y is the graph's top; another call to frame() would add the 15 a
  // second time.
  m_dbYValue = f.top;
  std::vector<double> readingsX, readingsY;
  double averagesX[CModalDayTrnsFrmrRpt::kBuckets] = {}, averagesY[CModalDayTrnsFrmrRpt::kBuckets] = {};
  double yMin = 0, yMax = 350, xMin = 0, xMax = 24;
  if (m_ptrModalDayGrpObj) {
    const CReportTable& t = m_ptrModalDayGrpObj->m_dResultTable;
    // Row 0 of the result table holds the limits of the y axis, row 1 those of the x axis and row
    // 3 the bucket averages.
    yMin = t.at(0, 0), yMax = t.at(0, 1), xMin = t.at(1, 0), xMax = t.at(1, 1);
    for (int b = 0; b < CModalDayTrnsFrmrRpt::kBuckets; ++b) {
      averagesX[b] = 2 * b + 1;  // the middle hour of the bucket
      averagesY[b] = t.at(3, b);
    }
    collectReadings(*m_ptrModalDayGrpObj, readingsX, readingsY);
  }

  BarParams zones[3];
  zoneRecords(zones, m_bBWflg);
  const double divider = 125.0 / 255;
  oLineGraph.fnSetGrphDmnsns(f.left, f.top, f.width, f.height);
  oLineGraph.fnSetGrphPrmtrs(true, 1111, 3, 0.0, 1.0, zones, 3002);
  oLineGraph.fnSetRangeforLineGraph(yMin, yMax, xMin, xMax, m_nGlucTgtRangMin, m_nGlucTgtRangMax);
  oLineGraph.fnSetPathProperties(0, 0, 0, 2.0, 1, 1, 1, 4.5);
  // The count of 0 without figures keeps the zero-filled arrays from counting as averages.
  oLineGraph.fnSetPathData(averagesX, averagesY, m_ptrModalDayGrpObj ? CModalDayTrnsFrmrRpt::kBuckets : 0);
  oLineGraph.fnSetReadings(readingsX.data(), readingsY.data(), static_cast<int>(readingsX.size()));
  oLineGraph.fnSetShade(false);
  oLineGraph.fnCheckForLineGraphTrgtRangeClr(false);
  oLineGraph.fnSetTrgtRngeBdrClr(1, 1, 1);
  oLineGraph.fnSetBrdrClr(divider, divider, divider);
  oLineGraph.fnSetLineClr(divider, divider, divider);
  oLineGraph.fnSetDayDividerClr(divider, divider, divider);
  oLineGraph.fnSetDividerLineWidth(0.5);
  oLineGraph.fnSetPDF(m_bPDF);
  oLineGraph.fnDrawLnGrph(cr);
  m_dbYValue = f.top + f.height + 2;
}
