#pragma once
// Figures of the snapshot report: the glucose summary of the range, the insulin and carbohydrate
// summary, the historical trend of the last 90 days and the inputs of four observation notes.
#include <string>
#include <vector>

#include "CBaseTransfrmr.h"
#include "CReportTable.h"

class CSnapshotTransformer : public CBaseTransfrmr {
 public:
  // Glucose values in display units; meal targets 0 switch meal counting off.
  CSnapshotTransformer(CMRXDate start, CMRXDate end, float targetMin, float targetMax, float hypoThreshold,
                       float beforeMealMin, float beforeMealMax, float afterMealMin, float afterMealMax);

  int GetDaysWithOutInsulin() const { return m_nDaysWithoutInsulin; }
  void GetRule2and3NotesInfo(std::vector<std::string>& notes) const;
  void GetRule9NotesInfo(std::vector<std::string>& notes) const;
  void GetRule10NotesInfo(std::vector<std::string>& notes) const;

  // 20 rows of 20 cells; see the report pages for the meaning of each cell.
  CReportTable m_dResultTable;

 private:
  void GetGlucoseAttributes(const reportengine::SlotDate& start, const reportengine::SlotDate& end);
  void GetHistoricalTrends();

  float m_fBeforeMealMin, m_fBeforeMealMax, m_fAfterMealMin, m_fAfterMealMax;
  int m_nBeforeMeal = 0, m_nBeforeMealInTarget = 0, m_nAfterMeal = 0, m_nAfterMealInTarget = 0;
  int m_nOverrides = 0;
  int m_nDaysWithoutInsulin = 0;
  int m_nCorrectionDays = 0;
  float m_fCorrectionTotal = 0.0f;
  float m_fAverageDailyInsulin = 0.0f;
};
