#pragma once
// Figures of the logbook report: for each day of the range that holds data, a block of rows with
// the readings of each hour, the day's average, the hourly sums of carbohydrate and insulin with
// day totals, a parallel block of ketone readings, and the notes of the day's readings.
#include <cstdint>
#include <memory>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CReportTable.h"
#include "stNotesData.h"

class CLogBookTrnsFrmrRpt : public CBaseTransfrmr {
 public:
  // Rows of one day block; day k (0-based) starts at row 1 + kDayBlockRows x k.
  static constexpr int kDayBlockRows = 151;
  static constexpr int kHours = 24;

  CLogBookTrnsFrmrRpt(CMRXDate start, CMRXDate end, float targetMin, float targetMax, float hypoThreshold);

  int GetTotalDaysWithData() const { return m_nDaysWithData; }
  int GetTotalWeeksWithData() const { return m_nWeeksWithData; }
  int GetMaxRows() const { return m_nMaxWeekRows; }
  // The notes of the day with day index `day` (0-based among the days with data); null when none.
  const stNotesData* DayNotes(int day) const;

  // Row 0 holds 1, 24, 1; then the day blocks. An hour row holds the hour's values from element
  // 0 followed by one end element 0; read cells with at(), which gives 0 past a row's end.
  CReportTable m_ppdDayRows;
  CReportTable m_ppdKetoneRows;
  std::vector<std::unique_ptr<stNotesData>> m_pDayNotes;

 private:
  // Values of one day: the day list, the values placed in each hour and their running totals (in
  // double, added in the order of the values, as the report's totals are made).
  struct DayValues {
    std::vector<float> day;
    std::vector<float> hour[kHours];
    double dayTotal = 0.0;
    double hourTotal[kHours] = {};
    // Bit h is set when hour h holds a value.
    uint32_t hoursUsed = 0;
    void add(float value, int hourCell);
    float hourSum(int h) const { return static_cast<float>(hourTotal[h]); }
    // Empties the lists, keeping their storage for the next day.
    void clear();
  };

  void GetLogBookAttributes(const reportengine::SlotDate& start, const reportengine::SlotDate& end);
  bool GetDayDetails(const reportengine::SlotDate& day, std::span<const int> slots);
  void AddNotes(int slot, stNotesData*& notes);
  void WriteDayBlock(const reportengine::SlotDate& day);

  DayValues m_glucose, m_carbs, m_mealBolus, m_corrections, m_longActing, m_rapid, m_kind3, m_overrides, m_ketones;
  int m_nDayRowCount = 0;
  int m_nRowsUsed = 0;
  int m_nDaysWithData = 0;
  int m_nWeeksWithData = 1;
  int m_nMaxWeekRows = 0;
};
