#pragma once
// The time-frame chooser. Mode YES (the guided set-up's time-frame step): the last one to four
// weeks or a custom range whose start and end are picked in month calendars and checked against
// each other and today, with an inline alert. Mode NO (the time-frame preference screen): the
// four presets only. The chooser keeps its choice in its controls; the editor-to-settings copy
// reads the list's index and the two date texts.
#include <memory>
#include <vector>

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

class CalenderComponent : public kit::View {
 public:
  static constexpr int kCustomRange = 4;

  CalenderComponent(const kit::Rect& frame, bool mode);

  // NO while a calendar is open or the last picked date made the range invalid.
  bool isValidate() const;

  CustomComboBox& timeFrameComboBox() const { return *timeFrameComboBox_; }
  // Null in mode NO.
  CustomTextField* timeFieldforStartDate() const { return timeFieldforStartDate_.get(); }
  CustomTextField* timeFieldforEndDate() const { return timeFieldforEndDate_.get(); }
  kit::Button* calenderButton1() const { return calenderButton1_.get(); }
  kit::Button* calenderButton2() const { return calenderButton2_.get(); }
  AlertView* objAlertView() const { return objAlertView_.get(); }
  kit::MonthCalendar* datePickerControlforStartDate() const { return datePickerControlforStartDate_.get(); }
  kit::MonthCalendar* datePickerControlforEndDate() const { return datePickerControlforEndDate_.get(); }
  CustomBox& calenderControllCustomBox() const { return *calenderControllCustomBox_; }
  const std::vector<std::string>& dataSourceArray() const { return dataSourceArray_; }
  bool bStartCalenderDisplayed() const { return bStartCalenderDisplayed_; }
  bool bEndCalenderDisplayed() const { return bEndCalenderDisplayed_; }
  bool bInvalid() const { return bInvalid_; }
  const CMRXDate& theStartDate() const { return theStartDate_; }
  const CMRXDate& theEndDate() const { return theEndDate_; }

  // The list's action.
  void comboBoxAction();
  // The calendar buttons.
  void SelectCalenderOne();
  void SelectCalenderTwo();
  // A day picked in the open calendar (the calendars' actions).
  void datePickerActionOne(const CMRXDate& picked);
  void datePickerActionTwo(const CMRXDate& picked);
  // Today plus n weeks plus one day (n negative for past days).
  static CMRXDate getDateFromNow(int weeks);
  void enableCalender();
  // Escape closes the open calendar without taking a date.
  void keyDown(const kit::Event& e) override;

 private:
  void buildDateRow(const kit::Rect& box);
  void setCalendarButtonsEnabled(bool enabled);
  void showDates(const CMRXDate& start, const CMRXDate& end);
  void openCalendar(bool start);
  kit::Rect calendarFrame(bool start) const;
  // Checks the range after a pick; shows or hides the alert.
  void takeDate(bool start, const CMRXDate& picked);
  // The start's or the end's calendar goes; its button takes the keyboard back when it had it.
  void closeCalendar(bool start);

  bool mode_;
  ShortDateFormat format_;
  std::vector<std::string> dataSourceArray_;
  std::shared_ptr<CustomBox> calenderControllCustomBox_;
  std::shared_ptr<CustomLabel> title_, startCaption_, endCaption_;
  std::shared_ptr<CustomComboBox> timeFrameComboBox_;
  std::shared_ptr<CustomTextField> timeFieldforStartDate_, timeFieldforEndDate_;
  std::shared_ptr<kit::Button> calenderButton1_, calenderButton2_;
  std::shared_ptr<kit::MonthCalendar> datePickerControlforStartDate_, datePickerControlforEndDate_;
  std::shared_ptr<AlertView> objAlertView_;
  CMRXDate theStartDate_, theEndDate_;
  bool bStartCalenderDisplayed_ = false;
  bool bEndCalenderDisplayed_ = false;
  bool bInvalid_ = false;
};
