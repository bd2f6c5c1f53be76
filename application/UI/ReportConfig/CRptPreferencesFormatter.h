#pragma once
// Turns the report settings into the six records of the report preferences file: user, time
// frame, report set, glucose targets, auto-save, printing. Every field is followed by a tab and
// every record by CR LF.
#include <string>

class CReportSettingVO;

class CRptPreferencesFormatter {
 public:
  // Appends the six records to `out`. Clears the default-range flag (see GetGlucoseTargetDetails).
  void FormatReportPreferencesString(CReportSettingVO& settings, std::string& out) const;

  // One record each, without its CR LF.
  std::string GetUserDetails(const CReportSettingVO& settings) const;
  std::string GetTimeFrameDetails(const CReportSettingVO& settings) const;
  // The reports marked configured, in slot order, with a "~" field between two of them.
  std::string GetSelectReportDetails(const CReportSettingVO& settings) const;
  // While the default-range flag is set, the range last stored in the file stands for the
  // custom range (the edited one is for this run only); the flag is then cleared.
  std::string GetGlucoseTargetDetails(CReportSettingVO& settings) const;
  std::string GetAutoSaveOptionDetails(const CReportSettingVO& settings) const;
  std::string GetColorPrintAndQuickPrintDetails(const CReportSettingVO& settings) const;
};
