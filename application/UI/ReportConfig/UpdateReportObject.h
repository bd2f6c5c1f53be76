#pragma once
// The report settings store: makes the report settings lasting in the report preferences file,
// reads them back, and takes the patient's name from the meter. Made for each use.
#include <memory>
#include <string>

#include "MRXDate.h"

namespace kit {
class View;
}
class CReportSettingVO;
class CNameVO;
class NameModule;
class GlucoseTargetView;
class CalenderComponent;
class CTimeFrameVO;
class GlobalVariableClass;
class stDeviceObject;

class UpdateReportObject {
 public:
  // The settings singleton, the application state and the preferences file of the installation.
  UpdateReportObject();
  UpdateReportObject(CReportSettingVO& settings, GlobalVariableClass& state, std::string path);

  // Writes the settings to the file, then hands the meal-event report's targets (cut to whole
  // mg/dL) to the application state, or marks that the set has none (the values stay).
  // 1 when the file was written, 0 when not.
  int reportSettingWrite();
  // Reads the file into the settings when it exists; else marks the guided report set-up as not
  // completed and leaves the settings as they are.
  void readReportSettingMrx();
  // Replaces the settings' name with the patient's name and ID of the UI device data (or of
  // `device`), keeping the hide flag.
  void refreshNameInReportSetting();
  void refreshNameInReportSetting(const stDeviceObject& device);

  // Which reports take a refreshed time frame.
  enum class Reports { All, DailyStatisticsOnly };
  // The stored time frame counted back from `today`: a custom range (type 4) becomes the last
  // two weeks (type 1); a new time frame of the type ending today becomes the settings' time
  // frame and that of the chosen reports of the set. Used at start-up, by Create Reports on the
  // reports home and on leaving the time-frame preference screen (all reports), and on
  // reaching the report-set screen from the create-reports screen (daily statistics only).
  void refreshTimeFrameToToday(Reports reports, const CMRXDate& today = CMRXDate::today());

  // The report-set screen reached from the create-reports screen: the stored preferences replace
  // that screen's choices when the file exists, except the patient's name shown there (the
  // meter's, with the hide box as left). The create-reports flag is cleared either way.
  void arriveAtReportSetScreen(const CMRXDate& today = CMRXDate::today());

  // A preference screen is entered: reached from the create-reports screen with the file
  // present, the guided set-up counts as completed and, with `readFile`, the file replaces that
  // screen's choices but the patient's name. The create-reports flag is cleared either way.
  void arriveAtPreferenceScreen(bool readFile);

  // The editor-to-settings copy: copies the values an editor view shows into the settings,
  // chosen by the editor's class (patient name, time-frame chooser, report selection panel,
  // glucose targets, auto-save, quick print, print colour). False only when a custom time
  // frame is refused; a view of another class changes nothing.
  bool applyEditor(kit::View& editor);
  // A meter in mmol/L: keeps the stored custom range and threshold (mg/dL) beside the values
  // the glucose editor shows for them, so that a value left as shown keeps its exact mg/dL.
  void keepShownGlucoseTargets();

  const std::string& path() const { return path_; }

 private:
  bool fileExists() const;
  CNameVO currentName() const;
  void readFileKeepingName(const CNameVO& shown);
  void applyName(const NameModule& editor);
  void applyGlucoseTargets(const GlucoseTargetView& editor);
  bool applyTimeFrame(const CalenderComponent& chooser, const CMRXDate& today = CMRXDate::today());

  CReportSettingVO& settings_;
  GlobalVariableClass& objGlobalVariable;
  std::string path_;
};
