/*
 * Draws one day's carbohydrate boxes, insulin boxes, note flags and ketone marks into a chart
 * frame given by m_dbLeft, m_dbTop, m_dbWidth and m_dbHeight. The setters only store pointers, and
 * each render method then walks its arrays by point index, taking x from the time of the point or
 * note. Boxes and flags step through a few rows and wrap round, so that neighbours close in time
 * don't cover each other.
 */
#include "DialyStatsComponent.h"

#include <algorithm>
#include <string>

#include "CairoHandles.h"
#include "DecimalText.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

void rgb255(cairo_t* cr, double r, double g, double b) { cairo_set_source_rgb(cr, r / 255, g / 255, b / 255); }

// A linear gradient between two opaque colours given in 0-255 steps.
CairoPatternPtr gradient(double x0, double y0, double x1, double y1, const double (&stop0)[3],
                         const double (&stop1)[3]) {
  // The order of adding the stops doesn't matter, as cairo sorts them by offset. The caller owns
  // the returned pattern.
  CairoPatternPtr pattern(cairo_pattern_create_linear(x0, y0, x1, y1));
  cairo_pattern_add_color_stop_rgb(pattern.get(), 1, stop1[0] / 255, stop1[1] / 255, stop1[2] / 255);
  cairo_pattern_add_color_stop_rgb(pattern.get(), 0, stop0[0] / 255, stop0[1] / 255, stop0[2] / 255);
  return pattern;
}

}  // namespace

void DialyStatsComponent::setData(const DailyStatDay::Points* meal, const DailyStatDay::Points* basal,
                                  const DailyStatDay::Points* correction, const DailyStatDay::Points* carbs,
                                  const DailyStatDay::Points* userChange) {
  // The arrays are not copied: they must stay alive and in place until the last render call that
  // uses them.
  m_mealData = meal;
  m_basalData = basal;
  m_correctionData = correction;
  m_carbsData = carbs;
  m_userChangeData = userChange;
}

void DialyStatsComponent::setKetoneData(const DailyStatDay::Points* values, int count) {
  m_ketoneData = values;
  // A null array forces the count to 0, and the clamp keeps ketonesRender() from indexing past the
  // array.
  m_nKetoneReadings = values ? std::clamp(count, 0, DailyStatDay::kMaxPoints) : 0;
}

void DialyStatsComponent::carbsRender(cairo_t* cr) {
  cairo_set_font_size(cr, bBWFlag ? 8.5 : 10);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "1.0g", &extents);
  const double bh = extents.height + 4;
  if (m_nAvgsCount <= 0 || !m_carbsData || !m_pdbReadingsXAvg) return;

  const double C = saveCarbsLinePosition, I = saveInsulinLinePosition, R = right();
  // Fits three rows of boxes between the two lines. With C = 100, I = 160 and bh = 12, pad is
  // 11.25 and step 23.25: the first box sits in the middle row at 123.75, the next at 147, and the
  // third wraps to the top row at 100.5.
  const double pad = (I - C - 3 * bh - 1.5) / 2;
  const double step = bh + pad;
  const bool servings = stDeviceObject::sharedDevObj().nCalculateFoodEnter_$calfdent != 0;
  double y = C + bh + pad + 0.5;
  for (int i = 0; i < m_nAvgsCount; ++i) {
    const double v = (*m_carbsData)[i];
    // A point without carbohydrates takes no row, so the cycle advances only with boxes drawn.
    if (!(v > 0)) continue;
    const std::string label =
        servings ? DecimalText::shown(v, 1) + " " + reportpage::text(1618) : DecimalText::shown(v, 0) + "g";
    const double w = TextMeasurer::advance(cr, label) + 4;
    double bx = xOf((*m_pdbReadingsXAvg)[i]);
    if (bx + w > R) bx = R - w / 2;
    if (!bBWFlag) {
      // The gradient lies at fixed coordinates, not relative to the box: left of x = 640 a box
      // shows just the second colour.
      const CairoPatternPtr fill = gradient(675, 300, 640, 300, {254, 221, 53}, {224, 183, 2});
      cairo_rectangle(cr, bx, y, w, bh);
      cairo_set_source(cr, fill.get());
      cairo_fill(cr);
    }
    cairo_set_line_width(cr, 2);
    if (bBWFlag) {
      rgb255(cr, 74, 77, 74);
    } else {
      rgb255(cr, 232, 120, 67);
    }
    cairo_rectangle(cr, bx, y, w, bh);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    reportdraw::showText(cr, bx + 1, y + bh - 4, label);
    y += step;
    if (y + bh > I - 0.5) y = C + 0.5;
  }
}

void DialyStatsComponent::insulinRender(cairo_t* cr) {
  const double H = m_dbHeight, b = m_dbTop + H;
  const int status = stDeviceObject::sharedDevObj().nStatusInsulinCalculator_$insenbl;
  const bool simple = status == 0 || status == 1;
  const double y0 = (b - 0.4 * H) - (simple ? 0.14 * H : 0);
  // Three rows again, starting in the middle one. In the simple layout on screen y0 = 200 gives
  // top = 135 and step 25, so boxes go to 160, 185, then 135, because 210 lies below y0.
  const double top = y0 - (simple ? (m_bPDFFlag ? 40 : 65) : (m_bPDFFlag ? 34 : 44));
  const double step = simple ? (m_bPDFFlag ? 20 : 25) : (m_bPDFFlag ? 14 : 19);
  if (m_nAvgsCount <= 0 || !m_pdbReadingsXAvg) return;

  // The clamp below needs ordered bounds, so the frame has to be at least 38 units wide.
  const double R = right();
  double y = top + step;
  for (int i = 0; i < m_nAvgsCount; ++i) {
    const double meal = valueAt(m_mealData, i), correction = valueAt(m_correctionData, i);
    const double basal = valueAt(m_basalData, i), change = valueAt(m_userChangeData, i);
    if (!(meal > 0 || correction > 0 || change > 0 || basal > 0)) continue;
    // The box with its white edge runs from bx - 1.5 to bx + 36.5: it stays inside the frame.
    const double bx = std::clamp(xOf((*m_pdbReadingsXAvg)[i]), m_dbLeft + 1.5, R - 36.5);
    if (!bBWFlag) {
      const CairoPatternPtr fill = gradient(bx, y, 698, 600, {168, 0.8 * 255, 98}, {120, 173, 6});
      cairo_rectangle(cr, bx - 1, y - 1, 35, 16);
      cairo_set_source(cr, fill.get());
      cairo_fill(cr);
    } else {
      cairo_rectangle(cr, bx, y, 34, 14);
      rgb255(cr, 74, 77, 74);
      cairo_fill(cr);
    }
    cairo_set_font_size(cr, 11);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, bx - 0.5, y - 0.5, 36, 15);
    cairo_stroke(cr);
    // The box shows the sum of all four parts, though one positive part is enough to draw it: 4 of
    // meal with a user change of -1 shows 3.
    const std::string label = DecimalText::shown(meal + correction + basal + change, 1) + "u";
    reportdraw::showText(cr, bx + 16 - TextMeasurer::advance(cr, label) / 2, y + 11, label);
    y += step;
    if (y > y0) y = top;
  }
}

void DialyStatsComponent::notesRender(cairo_t* cr) {
  if (!m_pNotesData) return;
  const double b = m_dbTop + m_dbHeight;
  const bool status1 = stDeviceObject::sharedDevObj().nStatusInsulinCalculator_$insenbl == 1;
  struct Slots {
    double first, wrap, step;
    int perHour;
  };
  // Each layout has at least as many rows as flags allowed per hour, so flags of one hour never
  // share a row. On screen without status 1 the rows are b - 48, -36, -24 and -12, four for four
  // flags.
  const Slots s = status1 ? (m_bPDFFlag ? Slots{b - 60, b - 5, 10, 5} : Slots{b - 90, b - 15, 10, 6})
                          : (m_bPDFFlag ? Slots{b - 45, b - 5, 10, 4} : Slots{b - 48, b - 8, 12, 4});
  const int notes = std::clamp(m_pNotesData->noteCount, 0, stNotesData::kMaxNotes);
  double y = s.first;
  int previousHour = -1, ofHour = 0;
  for (int k = 0; k < notes; ++k) {
    const int t = m_pNotesData->noteTime[k];
    const int hour = t / 60;
    // Counts a run of consecutive notes in the same hour, so the notes must be ordered by time for
    // the limit to hold. Times 485 and 520 both fall in hour 8.
    ofHour = hour == previousHour ? ofHour + 1 : 1;
    previousHour = hour;
    if (ofHour > s.perHour) continue;
    const double x = t * m_dbWidth / 1440 + m_dbLeft;
    if (bBWFlag) {
      rgb255(cr, 33, 24, 33);
    } else {
      rgb255(cr, 166, 12, 103);
    }
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + 6);
    cairo_line_to(cr, x + 5, y + 3);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 0, 0, 0);
    y += s.step;
    if (y > s.wrap) y = s.first;
  }
}

void DialyStatsComponent::ketonesRender(cairo_t* cr) {
  if (!m_bIsLegacy) {
    eprintf(1, "Illegal call to ketonesRender for non-legacy meter ignored.\r\n");
    return;
  }
  cairo_set_font_size(cr, bPDFflag ? 9 : 11);
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (!m_ketoneData || !m_pdbReadingsXAvg) return;
  const double y = m_dbTop + m_dbHeight * 0.5;
  for (int j = 0; j < m_nKetoneReadings; ++j) {
    const double v = (*m_ketoneData)[j];
    // kKetonePresent marks a test that gets a diamond even though its value isn't above zero. The
    // diamond has the size of the one in the report's legend.
    if (!(v > 0 || v == kKetonePresent)) continue;
    const double x = xOf((*m_pdbReadingsXAvg)[j]);
    cairo_move_to(cr, x - 3.5, y);
    cairo_line_to(cr, x, y - 5);
    cairo_line_to(cr, x + 3.5, y);
    cairo_line_to(cr, x, y + 5);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}
