#pragma once
// What the report selection panel selects, configures and writes: six report icons in the
// fixed order of the report set, their selection, the daily-statistics dates and meal-event
// targets they carry, the two popups that edit those, and the report set rebuilt from the icons
// after every change. A panel view draws the icons from this model and forwards clicks to it;
// the popups' views drive the popup models it hands out.
//
// Popups: a click or an edit button that opens a popup answers which one; the view shows it
// (modal or not) and ends it with dailyStatisticsDone / mealEventDone (Done) or
// removeChildWindows (Escape). What the click does after its popup (rebuilding the set, the
// print state, the error checks) runs when the popup ends.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CalenderPopUpModel.h"
#include "Date.h"
#include "MRXDate.h"
#include "MealEventTargetsModel.h"
#include "ReportType.h"

class CReportSettingVO;

class ReportSelectionModel {
 public:
  enum class Popup { None, DailyStatistics, MealEvent };

  struct Icon {
    ReportType type = ReportType::Snapshot;
    // Not offered at all: meal event and meter settings for a legacy meter in the guided
    // set-up and on the create-reports screen.
    bool present = true;
    bool selected = false;
    bool enabled = true;
    // Daily statistics: the report's own range and the day-count text under the icon.
    Date startDate, endDate;
    std::string settingsLabel;
    // Meal event: before-meal and after-meal ranges in the meter's unit.
    float postMealMinValue = 0, postMealMaxValue = 0, afterMealGlucoseMinValue = 0, afterMealGlucoseMaxValue = 0;
  };

  // Where the panel reaches out; each has a working default (see the constructor).
  struct Hooks {
    // Writes the report preferences file (default: UpdateReportObject().reportSettingWrite()).
    std::function<void()> writePreferences;
    // The number of reports in the rebuilt set (the status bar's report buttons).
    std::function<void(int count)> viewOnScreenButtonState;
    // The Print menu item.
    std::function<void(bool enabled)> printMenuEnabled;
    // A part of the settings is in error: the screen's status-bar buttons go off.
    std::function<void()> disableStatusBarButtons;
    // Today, for the date popup.
    std::function<CMRXDate()> today;
  };

  static constexpr int kIcons = 6;
  // String id of the day-count text under the daily-statistics icon (one number placeholder).
  static constexpr int kDayCountText = 1754;

  explicit ReportSelectionModel(CReportSettingVO& settings);
  ReportSelectionModel();  // the settings singleton
  ~ReportSelectionModel();

  Hooks& hooks() { return hooks_; }

  // Builds the panel's state: `largeSizeMode` (two rows: guided set-up, report-set screen),
  // `mode` (YES in the guided set-up and on the create-reports screen, NO on the report-set
  // preference screen), `legacyMeter` (no meal-event and meter-settings icons when `mode`).
  // Then selects the icons of the stored set and takes the stored meal targets.
  void createReportSelection(bool largeSizeMode, bool mode, bool legacyMeter);

  void setBCreateReportsView(bool on) { bCreateReportsView_ = on; }
  void setBShouldPrintEnabled(bool on) { bShouldPrintEnabled_ = on; }
  bool mode() const { return mode_; }

  const Icon& icon(ReportType type) const { return icons_[indexOf(type)]; }
  const std::array<Icon, kIcons>& icons() const { return icons_; }

  // Selects or deselects an icon from the host (large layout: also its configured flag).
  void setSelected(ReportType type, bool selected);

  // A click on an enabled icon: toggles it; answers the popup it opens.
  Popup mouseClickedInReport(ReportType type);
  // The icons' edit buttons; nothing while a popup is shown.
  Popup dailyStatiticsEditClicked();
  Popup mealEventEditClicked();

  // The open popups' models (null when closed).
  CalenderPopUpModel* calenderPopUp() { return calenderPopUp_.get(); }
  MealEventTargetsModel* mealEventPopUp() { return mealEventPopUp_.get(); }
  bool bDailyStatiticsDisplayed() const { return bDailyStatiticsDisplayed_; }
  bool bMealEventDisplayed() const { return bMealEventDisplayed_; }

  // Done in the daily-statistics popup: NO (popup stays, alert shown) while its dates are not
  // valid; else the icon takes them and the set is rebuilt.
  bool dailyStatisticsDone();
  // Done in the meal-event popup with valid values: the icon takes them, the set is rebuilt and
  // the preferences file written when the set holds a meal-event report (on every screen).
  void mealEventDone();
  // Escape: closes the popups without their values; each icon returns to its earlier selection.
  void removeChildWindows();
  // YES when no popup is shown (the host may leave the screen).
  bool closePopUp() const { return !bDailyStatiticsDisplayed_ && !bMealEventDisplayed_; }

  // Rebuilds the report set from the selected icons; writes the file on the report-set screen.
  void setTimeFrameForAllReports();
  // The Print menu item follows the set.
  void setPrintAction();
  // The screen is going: the set is rebuilt once more.
  void panelWillClose() { setTimeFrameForAllReports(); }

  // The text under the daily-statistics icon for a range (both days counted), from the string
  // table's text or the given one; its placeholder is filled, never run as a format.
  static std::string dayCountText(const CMRXDate& start, const CMRXDate& end);
  static std::string dayCountText(std::string_view text, const CMRXDate& start, const CMRXDate& end);

 private:
  static size_t indexOf(ReportType type);
  Icon& iconOf(ReportType type) { return icons_[indexOf(type)]; }
  void setAllReportsInitialState();
  void setMealValuesToGlobal();
  void setAllReportsEnabled(bool enabled);
  Popup openDailyStatisticsPopUp();
  Popup openMealEventPopUp();
  // The rest of a click, run at once or when the popup it opened ends.
  void finishClick();
  void finishClickAfterPopUp();
  void checkErrors();
  double mealTargetInMgdl(float shown, float keptShown, float keptMgdl) const;

  CReportSettingVO& settings_;
  Hooks hooks_;
  std::array<Icon, kIcons> icons_;
  bool mode_ = true;
  bool bLargeSize_ = false;
  bool bCreateReportsView_ = false;
  bool bShouldPrintEnabled_ = false;
  bool bDailyStatiticsDisplayed_ = false;
  bool bMealEventDisplayed_ = false;
  int dailyStatReportState_ = 0;
  int mealEventReportState_ = 0;
  bool bDoNotDisableIconAfterEditSelected_ = false;
  bool bFirstTimeForMeal_ = false;
  bool clickWaitsForPopUp_ = false;
  std::unique_ptr<CalenderPopUpModel> calenderPopUp_;
  std::unique_ptr<MealEventTargetsModel> mealEventPopUp_;
};
