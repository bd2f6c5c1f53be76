#pragma once
// Figures of the meal-event averages report for one meal window of the day: for every day of the
// range the meal time, the reading just before it, the carbohydrate and insulin given with it and
// the readings of the three hours after it; then their averages over the range.
#include <string>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CReportTable.h"

class CMealEventTrnsFrmrRpt : public CBaseTransfrmr {
 public:
  // Window start and end are minutes of the day; glucose limits in display units.
  CMealEventTrnsFrmrRpt(CMRXDate start, CMRXDate end, int windowStart, int windowEnd, float beforeMealMin,
                        float beforeMealMax, float afterMealMin, float afterMealMax, float hypoThreshold);

  int GetNumberOfDaysCount() const { return m_nDays; }
  void GetRule2and3NotesInfo(std::vector<std::string>& notes) const;

  // Rows 0-1 axes, rows 2d and 2d+1 day d (1..n), rows 2n+2 and 2n+3 the averages.
  CReportTable m_dResultTable;
  // Month, day and four-digit year of each day taken, oldest first.
  struct Day {
    int month, day, year;
  };
  std::vector<Day> m_days;

 private:
  // One day's figures, in the order of its table row.
  struct DayFigures {
    float preOffset = 0, preGlucose = 0, carbs = 0, bolus = 0, correction = 0;
    float hourOffset[3] = {}, hourGlucose[3] = {};
  };

  void GetMealEventAttributes(const reportengine::SlotDate& start, const reportengine::SlotDate& end);
  DayFigures GetMealDayAttributes(const reportengine::SlotDate& day, const SlotsByDate& index);
  int GetMealTime(std::span<const int> daySlots) const;
  bool InWindow(int minuteOfDay) const;
  void FillTable(const std::vector<DayFigures>& figures);

  int m_nWindowStart, m_nWindowEnd;
  int m_nAfterMealMin, m_nAfterMealMax;
  int m_nDays = 0;
  int m_nBeforeMeal = 0, m_nBeforeMealInTarget = 0, m_nAfterMeal = 0, m_nAfterMealInTarget = 0;
  // The slots of the day being computed (kept from day to day for its storage).
  std::vector<int> m_daySlots;
};
