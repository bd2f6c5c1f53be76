/*
 * Draws the notes box and, for the snapshot report, decides first whether its observations are
 * still good. The meter data, targets and period in force are gathered into one value and compared
 * with the value kept from the last search; a difference, or the shared view flag, runs the rule
 * engine again. The entries are then wrapped and ruled one below the other, and further ruled
 * lines fill the box. Other report types skip the search and go through the same loop with empty
 * entries.
 */
#include "Notes.h"

#include "AppConfiguration.h"
#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CReportSettingVO.h"
#include "CRuleEngine.h"
#include "CSnapshotTransformer.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

constexpr int kSnapshot = 6110;
constexpr int kMeterSettings = 6115;

// A glucose limit in mg/dL as the report engine takes it: whole mg/dL, in the meter's unit.
float limit(double mgdl) {
  // The cast drops the fraction before the conversion: 180.7 goes in as 180.
  return GlobalVariableClass::sharedGlobalVariableClass().convertMgdlToMmol(static_cast<int>(mgdl));
}

}  // namespace

std::vector<std::string> Notes::wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  const size_t length = utf8text::length(text);
  // A width of 0 has to leave here: each pass below would take 0 characters and the loop would
  // never end. Short and empty texts also come back as one line, so the result is never empty and
  // render can tell an unwrapped entry by its size of 1.
  if (width == 0 || length <= width) return {text};
  size_t p = 0, left = length;
  while (left > 0) {
    if (left <= width) {
      lines.push_back(utf8text::substr(text, p));
      break;
    }
    const std::string window = utf8text::substr(text, p, width);
    // The position found is in bytes, while the cuts count characters, hence the conversion below.
    // "aa bb cc" at width 5 gives "aa", " bb" and " cc": the first window is "aa bb", and its last
    // blank cuts before "bb" although "bb" would just fit. The next window starts with a blank but
    // has a later one to cut at.
    const size_t blankByte = window.rfind(' ');
    // A blank at the very start would cut nothing off: cut at the width instead.
    const size_t take = blankByte == std::string::npos || blankByte == 0 ? width : utf8text::length(window.substr(0, blankByte));
    lines.push_back(utf8text::substr(text, p, take));
    p += take;
    left -= take;
  }
  return lines;
}

Notes::Inputs Notes::observationInputs() const {
  CReportSettingVO& settings = CReportSettingVO::Instance();
  // Meal targets of the set's meal-event report, else the application's defaults.
  double beforeMin = 0, beforeMax = 0, afterMin = 0, afterMax = 0;
  const auto& set = settings.getReportSet();
  if (const std::shared_ptr<CReportVO> meal = set ? set->getReportSet(6114u, true) : nullptr) {
    beforeMin = meal->beforeMealMin;
    beforeMax = meal->beforeMealMax;
    afterMin = meal->afterMealMin;
    afterMax = meal->afterMealMax;
  } else {
    const AppConfiguration& config = AppConfiguration::sharedConfigFile();
    beforeMin = config.getIntValueOfKey("beforeMealTargetMin");
    beforeMax = config.getIntValueOfKey("beforeMealTargetMax");
    afterMin = config.getIntValueOfKey("afterMealTargetMin");
    afterMax = config.getIntValueOfKey("afterMealTargetMax");
  }
  double low = 0, high = 0, hypo = 0;
  // Without glucose targets the three limits stay 0 and still take part in the comparison in
  // render.
  if (const auto& targets = settings.getGlucoseTargets()) {
    const stDeviceObject& device = stDeviceObject::sharedDevObj();
    // Type 0 selects the custom range, any other type the range set in the meter; the hypo
    // threshold comes from the targets in both cases.
    const bool custom = targets->getTargetRangeType() == 0;
    low = custom ? targets->getCustomRangeMin() : device.nTargetRangeLow_$wktrend;
    high = custom ? targets->getCustomRangeMax() : device.nTargetRangeHigh_$wktrend;
    hypo = targets->getHypoThreshold();
  }
  // The order must match the fields of Inputs and the names unpacked in findObservations. The
  // seven limits are all doubles, so two of them swapped would still compile.
  return {stDeviceObject::uiDataGeneration(),
          low,
          high,
          hypo,
          beforeMin,
          beforeMax,
          afterMin,
          afterMax,
          {m_mrxStDate.m_imonth, m_mrxStDate.m_iday, m_mrxStDate.m_iyear},
          {m_mrxEndDate.m_imonth, m_mrxEndDate.m_iday, m_mrxEndDate.m_iyear}};
}

void Notes::findObservations(const Inputs& inputs) {
  const auto [data, low, high, hypo, beforeMin, beforeMax, afterMin, afterMax, from, to] = inputs;
  const CMRXDate start(from[0], from[1], from[2]);
  const CMRXDate end(to[0], to[1], to[2]);
  const CSnapshotTransformer snapshot(start, end, limit(low), limit(high), limit(hypo), limit(beforeMin),
                                      limit(beforeMax), limit(afterMin), limit(afterMax));
  const CModalDayTrnsFrmrRpt modalDay(start, end, limit(low), limit(high), limit(hypo));
  // The hypo limit comes last here, after the meal limits, unlike in the snapshot's arguments.
  const CMealEventTrnsFrmrRpt mealEvent(start, end, 660, 900, limit(beforeMin), limit(beforeMax), limit(afterMin),
                                        limit(afterMax), limit(hypo));
  const CDailyStatisticsTrnsFrmrRpt daily(start, end);

  // The period just before, as long as this one.
  const DateFormatUtil dates;
  CMRXDate before, first;
  // For a period from the 8th to the 14th, the day before is the 7th and going back another 14 - 8
  // = 6 days gives the 1st: seven days again.
  dates.getDateFromToday(start, -1, before);
  dates.getDateFromToday(before, -(end - start), first);
  const CSnapshotTransformer previous(CMRXDate(first.m_imonth, first.m_iday, first.m_iyear),
                                      CMRXDate(before.m_imonth, before.m_iday, before.m_iyear), limit(low),
                                      limit(high), limit(hypo), 0, 0, 0, 0);
  // The one figure read from the earlier period, which is why its meal limits can be passed as 0.
  const float previousReadingsPerDay = static_cast<float>(previous.m_dResultTable.at(0, 11));

  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  CRuleEngine().ExecuteRules(snapshot, modalDay, mealEvent, !state.isLegacy(), previousReadingsPerDay,
                             szNotesStringArray, daily);
  state.setIsViewClicked(false);
  // Kept only once the engine has run, so the next drawing with equal inputs reuses the
  // observations.
  foundWith_ = inputs;
}

void Notes::fnDrawLines(cairo_t* cr, double x, double y) const {
  double length = m_bPdf ? 220 : 257;
  if (m_nRptType == kMeterSettings) length = m_bPdf ? (reportpage::realLanguage() == 11 ? 220 : 295) : 280;
  cairo_set_line_width(cr, 0.3);
  cairo_move_to(cr, x, y + 4);
  cairo_line_to(cr, x + length, y + 4);
  cairo_stroke(cr);
}

void Notes::render(cairo_t* cr) {
  if (!ready()) return;
  const bool observationForm = m_nRptType == kSnapshot;
  if (observationForm) {
    // Observations found from other meter data, against other targets or for another period than
    // the page's would contradict its figures: they are found again then too, also when nobody
    // asked for reports (a second person's meter read, then the reports opened from home).
    const Inputs inputs = observationInputs();
    // Until a first search has been made foundWith_ is empty, and only the flag can start one.
    if (GlobalVariableClass::sharedGlobalVariableClass().isViewClicked() || (foundWith_ && *foundWith_ != inputs))
      findObservations(inputs);
  }

  const double x = *dbx;
  // A reference, so each step down also moves the position shared with the page; x is a copy and
  // stays put.
  double& y = *dby;
  const auto headingColour = [&] {
    if (m_bBWFlag) {
      cairo_set_source_rgb(cr, 0, 0, 0);
    } else {
      cairo_set_source_rgb(cr, 0.129, 0.471, 0.761);
    }
  };
  headingColour();
  cairo_set_font_size(cr, 14);
  if (m_nRptType == kMeterSettings) {
    reportdraw::showText(cr, x + 5, y, reportpage::text(1200));
  } else {
    y += m_bPdf ? 35 : 25;
    reportdraw::showText(cr, x, y, reportpage::text(1200));
  }
  y += 24;
  // With no observations the loop below sets no black, and the ruled lines at the end take this
  // colour.
  headingColour();
  cairo_set_font_size(cr, m_bPdf ? 10 : 12);

  // The blank form's eight empty entries wrap to one empty line each and so give eight ruled
  // lines. Such a single-line entry moves y by 30 in both outputs: 17 - 5 + 18 on PDF pages, 17 -
  // 10 + 23 on screen.
  const std::vector<std::string> entries = observationForm ? szNotesStringArray : std::vector<std::string>(8);
  const size_t width = observationForm && m_bPdf ? 40 : 42;
  for (const std::string& entry : entries) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    const std::vector<std::string> lines = wrap(entry, width);
    if (lines.size() == 1) {
      reportdraw::showText(cr, x, y, entry);
      y += 17;
    } else {
      for (const std::string& line : lines) {
        reportdraw::showText(cr, x, y, line);
        y += m_bPdf ? 12 : 17;
      }
    }
    y -= m_bPdf ? 5 : 10;
    fnDrawLines(cr, x, y);
    y += m_bPdf ? 18 : 23;
  }
  const double bottom = observationForm ? H() - 46 : H();
  // Draws at least one line, even when the entries already reach past the bottom.
  do {
    fnDrawLines(cr, x, y);
    y += 23;
  } while (y < bottom);
}
