/*
 * Turns the logbook's day blocks into weeks of days, with the readings summed by hour. gather
 * walks the days once, works out each one's week from its distance to the period's first day and
 * opens a new week when that number changes, so the figures must be in date order. readDay
 * collects the glucose and ketone readings of one day, and tablesPerPage tells how many weeks a
 * page takes.
 */
#include "LogBookWeeks.h"

#include "CLogBookTrnsFrmrRpt.h"
#include "LogBookFrame.h"

namespace {

bool present(double value) { return LogBookFrame::hasValue(value); }

// The readings of the day whose date row is `d`: every value of each hour row.
LogBookDaySlot readDay(const CLogBookTrnsFrmrRpt& figures, int d, const CMRXDate& date) {
  LogBookDaySlot slot;
  slot.date = date;
  const CReportTable& glucose = figures.m_ppdDayRows;
  const CReportTable& ketones = figures.m_ppdKetoneRows;
  for (int h = 0; h < CLogBookTrnsFrmrRpt::kHours; ++h) {
    LogBookDaySlot::Hour& hour = slot.hours[h];
    const int row = d + 1 + h;
    for (size_t e = 0; e < glucose.rowWidth(row); ++e) {
      const double v = glucose.at(row, e);
      if (!present(v)) continue;
      hour.glucoseSum += v;
      ++hour.glucoseCount;
    }
    for (size_t e = 0; e < ketones.rowWidth(row); ++e) {
      const double v = ketones.at(row, e);
      if (!present(v)) continue;
      ++hour.ketoneCount;
      // Such a reading counts as a test but stays out of ketoneSum and ketoneValues, so that those
      // two cover real values only.
      if (v == LogBookWeeks::kTestWithoutValue) continue;
      hour.ketoneSum += v;
      ++hour.ketoneValues;
    }
    slot.glucoseSum += hour.glucoseSum;
    slot.glucoseCount += hour.glucoseCount;
    slot.ketoneCount += hour.ketoneCount;
  }
  return slot;
}

}  // namespace

int LogBookWeek::rows() const {
  int n = 0;
  for (const LogBookDaySlot& day : days) n += day.hasKetones() ? 2 : 1;
  return n;
}

std::vector<LogBookWeek> LogBookWeeks::gather(const CLogBookTrnsFrmrRpt& figures, const CMRXDate& start) {
  std::vector<LogBookWeek> weeks;
  const CReportTable& rows = figures.m_ppdDayRows;
  for (int day = 0; day < figures.GetTotalDaysWithData(); ++day) {
    const int d = 1 + CLogBookTrnsFrmrRpt::kDayBlockRows * day;
    const double month = rows.at(d, 0), dayOfMonth = rows.at(d, 1), year = rows.at(d, 2);
    if (!present(month) || !present(dayOfMonth) || !present(year)) continue;
    const CMRXDate date(static_cast<int>(month), static_cast<int>(dayOfMonth), static_cast<int>(year));
    const int offset = date - start;
    if (offset < 0) continue;
    // Days 0 to 6 from the start are week 1, and day 7 begins week 2.
    const int number = offset / 7 + 1;
    if (weeks.empty() || weeks.back().number != number) {
      LogBookWeek week;
      week.number = number;
      CMRXDate::AddDays(start, week.start, 7 * (number - 1));
      CMRXDate::AddDays(week.start, week.last, 6);
      weeks.push_back(week);
    }
    LogBookDaySlot slot = readDay(figures, d, date);
    if (slot.glucoseCount == 0 && slot.ketoneCount == 0) continue;
    weeks.back().days.push_back(slot);
  }
  return weeks;
}

int LogBookWeeks::tablesPerPage(int largestWeekRows) {
  // 9 rows make 13 and give three tables, 10 make 14 and give two, 22 make 26 and give one.
  const int rows = largestWeekRows + 4;
  if (rows < 14) return 3;
  if (rows <= 25) return 2;
  return 1;
}
