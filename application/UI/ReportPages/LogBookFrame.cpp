/*
 * Supplies the logbook's tables with the target range line, the hour labels, the test for a figure
 * worth showing and the text placement that a BaseTable keeps until it is next set.
 */
#include "LogBookFrame.h"

#include <cmath>

#include "BaseTable.h"
#include "ReportColor.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"

namespace {

constexpr size_t kTargetLineBytes = 127;

}  // namespace

std::string LogBookFrame::targetLine() const {
  const std::string line = reportpage::text(1283) + " (" + reportpage::glucoseText(low) + " - " +
                           reportpage::glucoseText(high) + " " + reportpage::unitText() + ")";
  return utf8text::cut(line, kTargetLineBytes);
}

// Leaves its grey, face and size set in cr, so a caller has to set its own again before drawing
// more.
double LogBookFrame::drawTargetLine(cairo_t* cr, double atX, double atY) const {
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, pdf ? 8 : 10);
  ReportColor::grey(0.4).apply(cr);
  const std::string line = targetLine();
  reportdraw::showText(cr, atX, atY, line);
  return TextMeasurer::advance(cr, line);
}

bool LogBookFrame::hasValue(double value) { return std::isfinite(value) && value > 0; }

std::string LogBookFrame::hourLabel(int h) {
  // Hours 0, 12 and 24 all leave 0 and read 12; 24 takes an "a" again, as the midnight that ends
  // the day.
  const int clock = h % 12 == 0 ? 12 : h % 12;
  return std::to_string(clock) + (h < 12 || h == 24 ? "a" : "p");
}

void LogBookFrame::placeTexts(BaseTable& table, bool alignment, bool centred, bool left, bool alternateRows) {
  table.setFontAlignment(alignment);
  table.setIsCenter(centred);
  table.setIsLeft(left);
  table.setIsKeepFirstCol(false);
  table.setAlternateColor(alternateRows);
  table.setModalReportFlag(false);
}
