#pragma once
// The time-frame module of the create-reports screen: a list of the last one to four weeks and a
// custom range, the start and end dates of the range (typed, in the custom range, or picked in a
// month calendar that opens beside the field), and an inline alert for a broken range. The
// module stays in its edit state on this screen and writes the chosen time frame into the
// report settings itself. While its range is broken, the screen's status-bar buttons are off and
// the settings' time frame carries its error flag, which the other modules read.
#include <memory>
#include <optional>
#include <string>

#include "AlertView.h"
#include "Button.h"
#include "CustomBox.h"
#include "CustomComboBox.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "MRXDate.h"
#include "MonthCalendar.h"
#include "ShortDateFormat.h"
#include "View.h"
#include "Window.h"

class TimeFrameComponentCreateReports;

// The host screen hears when the module leaves its edit state.
class CreateReportTimeFrameDelegate {
 public:
  virtual ~CreateReportTimeFrameDelegate() = default;
  virtual void editButton(TimeFrameComponentCreateReports&, bool /*mode*/) {}
};

class TimeFrameComponentCreateReports : public kit::View, private kit::TextFieldDelegate, private kit::WindowDelegate {
 public:
  // List indexes: the last one to four weeks, then the custom range.
  static constexpr int kCustomRange = 4;
  static constexpr int kItems = 5;

  // `today` is the last day a range may reach (the computer's date by default).
  explicit TimeFrameComponentCreateReports(const kit::Rect& frame,
                                           std::optional<CMRXDate> today = std::nullopt);
  ~TimeFrameComponentCreateReports() override;

  // NO while a calendar is open or the range is broken; the range is stored either way.
  bool isValidate();
  // The chosen time frame into the report settings (a custom range only when both texts are
  // dates).
  void storeAllData();

  bool bEnableMode() const { return bEnableMode_; }
  void setBEnableMode(bool enable) { bEnableMode_ = enable; }
  bool bEditMode() const { return true; }
  void setDelegate(CreateReportTimeFrameDelegate* delegate) { delegate_ = delegate; }

  CustomComboBox& comboBoxTimeFrame() const { return *comboBoxTimeFrame_; }
  CustomTextField& timeFieldforStartDate() const { return *timeFieldforStartDate_; }
  CustomTextField& timeFieldforEndDate() const { return *timeFieldforEndDate_; }
  kit::Button& calenderButton1() const { return *calenderButton1_; }
  kit::Button& calenderButton2() const { return *calenderButton2_; }
  AlertView& alertView() const { return *objAlertView_; }
  // The open calendar and its window, or null.
  kit::MonthCalendar* calendar() const { return calendar_.get(); }
  kit::Window* calendarWindow() const { return calendarWindow_.get(); }
  const std::optional<CMRXDate>& theStartDate() const { return theStartDate_; }
  const std::optional<CMRXDate>& theEndDate() const { return theEndDate_; }

  // ---- the controls' actions
  void comboBoxAction();
  void SelectCalenderOne() { openCalendar(true); }
  void SelectCalenderTwo() { openCalendar(false); }
  // A day picked in the open calendar.
  void datePickerAction(const kit::CalendarDate& picked);
  // Escape or the screen going: the open calendar closes without a date.
  void removeCalenderWindow();

  // The list text of an index, " " for any other value.
  static std::string selectedTimeFrameName(int index);

 private:
  void buildControls();
  void showStoredTimeFrame();
  void showRange(const CMRXDate& start, const CMRXDate& end);
  void setCustomFieldsEditable(bool editable);
  void openCalendar(bool start);
  kit::Rect calendarFrame(const kit::Window& host, bool start) const;
  void closeCalendar();
  bool updateDates();
  bool checkDates();
  bool rangeValid(const std::optional<CMRXDate>& start, const std::optional<CMRXDate>& end);
  void changeButtons(bool valid);
  bool checkMods() const;
  void showAlert(int message);
  void hideAlert();
  static void paint(CustomTextField& field, bool red);

  void controlTextDidBeginEditing(kit::TextField& field) override;
  void controlTextDidChange(kit::TextField& field) override;
  void controlTextDidEndEditing(kit::TextField& field) override;

  CMRXDate today_;
  ShortDateFormat format_;
  std::shared_ptr<CustomBox> calenderControllCustomBox_;
  std::shared_ptr<CustomLabel> headerLabel_;
  std::shared_ptr<CustomComboBox> comboBoxTimeFrame_;
  std::shared_ptr<CustomTextField> timeFieldforStartDate_, timeFieldforEndDate_;
  std::shared_ptr<kit::Button> calenderButton1_, calenderButton2_;
  std::shared_ptr<AlertView> objAlertView_;
  // Escape in the calendar closes it, the date fields unchanged.
  void cancelOperation(kit::Window&) override { removeCalenderWindow(); }

  std::unique_ptr<kit::Window> calendarWindow_;
  std::shared_ptr<kit::MonthCalendar> calendar_;
  bool calendarForStart_ = true;
  // The list's choice before a calendar turned it to the custom range: a calendar closed
  // without a day taken puts it back (-1: nothing to put back).
  int listBeforeCalendar_ = -1;
  std::optional<CMRXDate> theStartDate_, theEndDate_;
  bool bEnableMode_ = true;
  bool isValidate_ = true;
  CreateReportTimeFrameDelegate* delegate_ = nullptr;
};
