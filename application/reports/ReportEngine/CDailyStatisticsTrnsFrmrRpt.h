#pragma once
// Figures of the daily statistics report. The constructor lists the days of the range that hold
// data and raises two range-wide ketone flags; a caller then computes one day at a time: a table of
// the day's moments (glucose, carbohydrate, rapid-acting, correction and long-acting insulin,
// override), their times, the axes of the day graph, a summary row, the day's notes and one note
// text per table row.
#include <memory>
#include <string>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CReportTable.h"
#include "stNotesData.h"

class CDailyStatisticsTrnsFrmrRpt : public CBaseTransfrmr {
 public:
  CDailyStatisticsTrnsFrmrRpt(CMRXDate start, CMRXDate end);

  int GetNumberOfDays() const { return static_cast<int>(m_ppnDayList.size()); }
  // Computes one day into the table, the notes and the row texts (which are appended).
  void GetDailyStatisticsDayAtrributes(CMRXDate day);
  // Computes the day, empties the row texts; true when the day gave any value or moment.
  bool containsValidData(CMRXDate day);

  // Rows 0-1 axes, row 2 the row count n, row 3 the row times, rows 4..3+n the table rows, row
  // 4+n the summary.
  CReportTable m_ppdDayTable;
  struct Day {
    int month, day, year;
  };
  std::vector<Day> m_ppnDayList;
  // The notes of the day computed last; null when it had none.
  std::unique_ptr<stNotesData> m_pDayNotes;
  std::vector<std::string> m_arrRowNotes;
  bool m_bModerateKetone = false;
  bool m_bHighKetone = false;
  bool m_bDayModerateKetone = false;
  bool m_bDayHighKetone = false;

 private:
  // Values of one kind with the minute of the day of each.
  struct TimedValues {
    std::vector<float> value;
    std::vector<int> time;
    size_t next = 0;
    void clear() {
      value.clear();
      time.clear();
      next = 0;
    }
    void add(float v, int t) {
      value.push_back(v);
      time.push_back(t);
    }
    // Takes the next value when it belongs to minute t.
    bool take(int t, float& out) {
      if (next < time.size() && time[next] == t) {
        out = value[next++];
        return true;
      }
      return false;
    }
  };

  void GetDailyStatisticsAttributes(const reportengine::SlotDate& start, const reportengine::SlotDate& end);
  bool ComputeDay(const reportengine::SlotDate& day);
  // `slots`: the day's counted slots in slot order. Unless `whole`, only tells whether the day
  // holds data and sets the day's ketone flags (notes, row texts and the table are left alone).
  bool ComputeDay(std::span<const int> slots, bool whole);
  void InitialiseToZero();
  void AddNotes(int slot, int t, std::vector<int>& rowTimes);
  // Sorts `rowTimes` and writes one table row per time that takes a value or note.
  void WriteTable(std::vector<int>& rowTimes);

  // The minute of each table row of the day being computed (kept from day to day for its storage).
  std::vector<int> m_rowTimes;
  TimedValues m_glucose, m_ketone, m_longActing, m_rapid, m_kind3, m_carbs, m_corrections, m_mealBolus, m_overrides;
};
