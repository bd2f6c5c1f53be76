#pragma once
// The date-range editor inside the daily-statistics popup: start and end date fields in the
// user's short date order, a calendar button beside each that opens a 150 x 150 month calendar
// next to its field, and an alert line for a range that breaks the rules. What it edits and
// checks lives in its model (CalenderPopUpModel); this view shows the model and hands it what
// the user does.
#include <memory>

#include "AlertView.h"
#include "Button.h"
#include "CalenderPopUpModel.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "MonthCalendar.h"
#include "View.h"

class CalenderPopUp : public kit::View, private kit::TextFieldDelegate {
 public:
  // `frame` is the popup's (260 x 280); `model` outlives the view.
  CalenderPopUp(const kit::Rect& frame, CalenderPopUpModel& model);

  // Both fields editable, each the other's next key view.
  void makeDatesEditable();

  CustomTextField& timeFieldforStartDate() const { return *timeFieldforStartDate_; }
  CustomTextField& timeFieldforEndDate() const { return *timeFieldforEndDate_; }
  kit::Button& startCalendarButton() const { return *startCalendarButton_; }
  kit::Button& endCalendarButton() const { return *endCalendarButton_; }
  CustomLabel& startCaption() const { return *startCaption_; }
  CustomLabel& endCaption() const { return *endCaption_; }
  AlertView& objAlertView() const { return *objAlertView_; }
  // The calendars, made on first use (null before).
  kit::MonthCalendar* datePickerControlforStartDate() const { return datePickerControlforStartDate_.get(); }
  kit::MonthCalendar* datePickerControlforEndDate() const { return datePickerControlforEndDate_.get(); }
  CalenderPopUpModel& model() const { return model_; }

  // The calendar buttons.
  void SelectCalenderOne();
  void SelectCalenderTwo();
  // Shows the model: field texts (when `withTexts`), their colours, the alert line, the open calendar.
  void refresh(bool withTexts);
  // Where the keyboard goes when a day picked in the end date's calendar closes it (the popup's
  // Done); a pick of the start date hands it to the end date's calendar button.
  void setControlAfterDates(kit::View& control) { controlAfterDates_ = control.weak_from_this(); }

 private:
  using Field = CalenderPopUpModel::Field;
  std::shared_ptr<kit::MonthCalendar> makeCalendar(Field field);
  void openCalendar(Field field);
  // A calendar that had the keyboard and closed with a pick hands it on to what comes next (the
  // window lets a view that leaves it go with the keyboard, and would land it on the popup's first
  // control).
  void handOnKeyboard(Field picked, const kit::MonthCalendar& calendar, bool hadKeyboard);
  kit::Rect dateBlock(Field field) const;
  kit::Rect calendarFrame(Field field) const;
  Field fieldOf(const kit::TextField& field) const;
  bool isDateField(const kit::TextField& field) const;

  void controlTextDidBeginEditing(kit::TextField& field) override;
  void controlTextDidChange(kit::TextField& field) override;
  void controlTextDidEndEditing(kit::TextField& field) override;

  CalenderPopUpModel& model_;
  std::shared_ptr<CustomBox> calenderControllCustomBox_;
  std::shared_ptr<CustomTextField> timeFieldforStartDate_, timeFieldforEndDate_;
  std::shared_ptr<CustomLabel> startCaption_, endCaption_;
  std::shared_ptr<kit::Button> startCalendarButton_, endCalendarButton_;
  std::shared_ptr<kit::MonthCalendar> datePickerControlforStartDate_, datePickerControlforEndDate_;
  std::shared_ptr<AlertView> objAlertView_;
  std::weak_ptr<kit::View> controlAfterDates_;
};
