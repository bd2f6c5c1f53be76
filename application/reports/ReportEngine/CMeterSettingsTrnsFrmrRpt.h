#pragma once
// The rows of the meter-settings report: one ready-to-draw value text per row, all sections one
// after the other, the row count of each section, and the mode fields that tell the page which
// labels to draw beside the values. Reads the meter's settings, not its records.
#include <memory>
#include <string>
#include <vector>

#include "MRXDate.h"

class CGlucoseTargetsVO;
class CReportSetVO;
class stDeviceObject;

class CMeterSettingsTrnsFrmrRpt {
 public:
  static constexpr int kSections = 10;

  // The dates are the report's range; the settings have no date, so they are not used.
  CMeterSettingsTrnsFrmrRpt(CMRXDate start, CMRXDate end);

  std::vector<std::string> m_arrRowText;
  int m_nSectionRows[kSections] = {};
  std::string m_strGlucoseUnit;
  int m_nInsCalMode = 0;
  int m_nCarbInputMode = 0;
  int m_nCarbRatioMode = 0;
  int m_nServingInsulinMode = 0;
  int m_nTargetMode = 0;
  int m_nBGDropMode = 0;
  int m_nInsulinLogStatus = 0;
  int m_nWeeklyPatternStatus = 0;
  int m_nLongActingLog = 0;
  // The report set and glucose targets of the report settings, as they were at the build.
  std::shared_ptr<CReportSetVO> m_pReportSet;
  std::shared_ptr<CGlucoseTargetsVO> m_pGlucoseTargets;
  int m_nNotesCount = 0;
  int m_nNotesStatus = 0;

 private:
  void GetMeterSettingsData();
  void AddRow(std::string text);
  void NextSection() { ++m_nSection; }

  void AddPatientRows();
  void AddCalculatorRows();
  void AddBasicCalculatorRows();
  void AddAdvancedCalculatorRows();
  // " " and then four rows, one per time of day, of the texts of entries 1-4.
  template <typename Text>
  void AddByTimeOfDay(Text text);
  void AddInsulinLogRows();
  void AddNotesRows();
  void AddReminderRows();
  void AddWeeklyPatternRows();
  void AddDoseIncrementRows();
  void AddGeneralRows();
  void AddReportTargetRows();

  std::string GlucoseRangeText(int low, int high) const;
  std::string SingleTargetText(int value) const;
  std::string CorrectionFactorText(int factor) const;
  std::string ClockText(int hour, int minute) const;
  std::string MealRangeText(double low, double high) const;

  const stDeviceObject& m_device;
  int m_nSection = 0;
};
