#pragma once
// An editor view that copies what it shows into the report settings itself, so that the
// settings store hands it the settings without knowing its class (UpdateReportObject).
class CReportSettingVO;

class ReportSettingsEditor {
 public:
  virtual void applyToReportSettings(CReportSettingVO& settings) = 0;

 protected:
  ~ReportSettingsEditor() = default;
};
