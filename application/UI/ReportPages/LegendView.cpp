/*
 * Draws the legend as two lines of symbols with captions on one grid of three columns, so each
 * symbol of the second line stands below a square of the first. The squares switch to greys on
 * black and white pages, while the symbols look the same on both. render() does not move the
 * stored y, so a caller that draws below the legend has to allow for its height.
 */
#include "LegendView.h"

#include <cmath>
#include <string>

#include "ReportColor.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"

namespace {

constexpr double kLabelGrey = 105.0 / 255;
constexpr double kSquare = 12;
constexpr double kColumn = 250;  // from one symbol to the next

// Takes y as the text's baseline: the square reaches from 10 above it to 2 below, level with its
// label.
void square(cairo_t* cr, double x, double y, const ReportColor& colour) {
  reportdraw::fillRect(cr, x, y - 10, kSquare, kSquare, colour);
}

// Sets its grey on each call because the symbols drawn between labels set colours of their own.
void label(cairo_t* cr, double x, double y, const std::string& text) {
  ReportColor::grey(kLabelGrey).apply(cr);
  reportdraw::showText(cr, x, y, text);
}

}  // namespace

void LegendView::render(cairo_t* cr) {
  using reportpage::text;
  const bool mmol = reportpage::showsMmol();
  const std::string unit = reportpage::unitText();
  std::string target;
  if (mmol) {
    target = text(1283) + " (" + reportpage::numberText(m_nGlucTgtRangMin, 1) + "-" +
             reportpage::numberText(m_nGlucTgtRangMax, 1) + " " + unit + ")";
  } else {
    target = text(1283) + " (" + std::to_string(static_cast<int>(m_nGlucTgtRangMin)) + "-" +
             std::to_string(static_cast<int>(m_nGlucTgtRangMax)) + " " + unit + ")";
  }

  const double x = m_dbXValue, y = m_dbYValue;
  cairo_set_font_size(cr, m_bPDF ? 8.2 : 11.0);
  ReportColor::black().apply(cr);
  reportdraw::showText(cr, x, y, text(1152));

  // Leaves room for the heading before the first square, 20 more in layout language 1.
  const double x0 = x + (reportpage::layoutLanguage() == 1 ? 100 : 80);
  square(cr, x0, y, m_bBWflag ? ReportColor::grey(108.0 / 255) : ReportColor{102.0 / 255, 180.0 / 255, 226.0 / 255});
  label(cr, x0 + 20, y, target);
  square(cr, x0 + kColumn, y, m_bBWflag ? ReportColor::grey(208.0 / 255) : ReportColor{0.854, 0.906, 0.698});
  label(cr, x0 + kColumn + 20, y, text(1009));
  square(cr, x0 + 2 * kColumn, y, ReportColor::grey((m_bBWflag ? 135.0 : 178.0) / 255));
  label(cr, x0 + 2 * kColumn + 20, y, text(1034));

  // The symbols of the graph: the average ring, a reading, a reading above the scale.
  const double y2 = y + 20;
  ReportColor::black().apply(cr);
  cairo_set_line_width(cr, 3);
  cairo_set_dash(cr, nullptr, 0, 0);
  // Starts the ring apart from any current point left by earlier drawing; otherwise cairo would
  // join that point to the arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x0 + 7, y2 - 5, 6, 0, 2 * M_PI);
  cairo_stroke(cr);
  label(cr, x0 + 20, y2, text(1212));

  const double dot = x0 + kColumn + 5;
  ReportColor::grey(0.2).apply(cr);
  reportdraw::fillDisc(cr, dot, y2 - 5, 4.5);
  label(cr, x0 + kColumn + 20, y2, text(1362) + "(" + unit + ")");

  const double high = x0 + 2 * kColumn + 5;
  ReportColor::grey(0.2).apply(cr);
  reportdraw::fillDisc(cr, high, y2 - 5, 4.5);
  ReportColor::white().apply(cr);
  const double half = 3.0311;  // 3.5 x cos 30 degrees
  // The triangle stays inside the disc of radius 4.5 centred at y2 - 5: its tip is 3.5 above the
  // centre and its base 2 below, which leaves a dark rim.
  cairo_move_to(cr, high, y2 - 8.5);
  cairo_line_to(cr, high - half, y2 - 3);
  cairo_line_to(cr, high + half, y2 - 3);
  cairo_line_to(cr, high, y2 - 8.25);
  cairo_close_path(cr);
  cairo_fill(cr);
  label(cr, x0 + 2 * kColumn + 20, y2, reportpage::highReadingLegend(mmol));

  ReportColor::black().apply(cr);
  // Drops the current point that text drawing can leave, so the next path on the page starts
  // fresh.
  cairo_new_path(cr);
}
