/*
 * Turns the engine's result for a single day into plain arrays that the graph and table views can
 * index directly. The constructor builds the statistics over that day, then copies the axis
 * limits, point count, times, values, summary and notes, cutting the count first because the later
 * copies are sized by it. Result slots take another path: they are picked straight from the shared
 * device data by date.
 */
#include "DailyStatDay.h"

#include <algorithm>
#include <cmath>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "stDeviceObject.h"

namespace {

constexpr int kPointRowsStart = 4;  // the engine's day table: rows 0-3 axes, count and times

// The device data's two-digit year of a date (years above 2000 are held less 2000).
int storedYear(int year) { return year > 2000 ? year - 2000 : year; }

}  // namespace

int DailyStatDay::shownPoints(double points) {
  if (!(points > 0)) return 0;  // also NaN
  // The limit is applied while the value is still a double, so 1e12 gives 150 and the cast never
  // sees a number beyond int.
  return static_cast<int>(std::min<double>(points, kMaxPoints));
}

DailyStatDay::DailyStatDay(const CMRXDate& day) {
  CDailyStatisticsTrnsFrmrRpt stats(day, day);
  stats.GetDailyStatisticsDayAtrributes(day);
  const CReportTable& table = stats.m_ppdDayTable;
  xMin = table.at(0, 0);
  xMax = table.at(0, 1);
  const int allPoints = shownPoints(table.at(2, 0));
  count = allPoints;
  for (int i = 0; i < count; ++i) {
    minutes[i] = table.at(3, i);
    hours[i] = minutes[i] / 60;
    for (int kind = 0; kind < kKinds; ++kind) values[kind][i] = table.at(kPointRowsStart + i, kind);
  }
  // The summary follows the day's last point (even one beyond those shown).
  const size_t summaryRow = kPointRowsStart + static_cast<size_t>(std::max(0.0, table.at(2, 0)));
  // With 160 points the count stops at 150, yet the summary is read from row 164, not 154.
  for (size_t c = 0; c < summary.size(); ++c) summary[c] = table.at(summaryRow, c);
  rowNotes.assign(static_cast<size_t>(count), " ");
  for (size_t i = 0; i < rowNotes.size() && i < stats.m_arrRowNotes.size(); ++i) rowNotes[i] = stats.m_arrRowNotes[i];
  if (stats.m_pDayNotes) {
    hasNotes = true;
    notes = *stats.m_pDayNotes;
    notes.noteCount = std::clamp(notes.noteCount, 0, stNotesData::kMaxNotes);
  }
}

int DailyStatDay::readingCount() const {
  return static_cast<int>(std::count_if(values[Glucose].begin(), values[Glucose].begin() + count,
                                        [](double v) { return v > 0; }));
}

std::vector<int> DailyStatDay::resultSlotsOf(int kind, const CMRXDate& day) {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const int32_t* source = kind == 0 ? device.nGlucoseResultVal_$result : device.nKetoneResultVal_$result;
  std::vector<int> slots;
  for (int i = 0; i < stDeviceObject::kMaxRecords; ++i) {
    // Years are matched in their stored form, so 2026 looks for 26.
    if (device.nYear_$result[i] != storedYear(day.m_iyear) || device.nMonth_$result[i] != day.m_imonth ||
        device.nDate_$result[i] != day.m_iday || device.nCtrlSolTst_$result[i] != 0)
      continue;
    const int32_t value = source[i];
    if (value > 0 || (kind == 1 && value == stDeviceObject::kKetoneZeroMarker)) slots.push_back(i);
  }
  return slots;
}
