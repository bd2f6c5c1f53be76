#pragma once
// What the daily-statistics date popup edits: a start and an end date, typed in the user's
// short date order or picked in a month calendar, checked against each other and today. The
// popup's view mirrors the two texts, their colours, the open calendar and the alert line.
// Dates are calendar dates throughout.
#include <optional>
#include <string>

#include "MRXDate.h"
#include "ShortDateFormat.h"

class CReportSettingVO;

class CalenderPopUpModel {
 public:
  enum class Field { Start, End };
  enum class Calendar { None, Start, End };

  // Initial dates: those of a daily-statistics report of the set; else those of the settings'
  // time frame when its end date is complete; else today. The two texts show them.
  CalenderPopUpModel(const CReportSettingVO& settings, ShortDateFormat format, const CMRXDate& today);

  const std::string& text(Field field) const { return field == Field::Start ? startText_ : endText_; }
  // The text is drawn red while it is not a usable date.
  bool isRed(Field field) const { return field == Field::Start ? startRed_ : endRed_; }
  const std::optional<CMRXDate>& theStartDate() const { return theStartDate_; }
  const std::optional<CMRXDate>& theEndDate() const { return theEndDate_; }
  bool isValidate() const { return isValidate_; }
  // The alert line: shown or not, and the string id of its message (1510, 1790, 1511; 0 none yet).
  bool alertShown() const { return alertShown_; }
  int alertMessageId() const { return alertMessageId_; }
  Calendar calendarShown() const { return calendar_; }
  const ShortDateFormat& format() const { return format_; }

  // Re-reads both texts; YES when both are dates and the range is valid. Else NO: an unreadable
  // text is red, and a broken range shows its message with the text it blames red. The
  // popup's Done calls it.
  bool updateDates();
  // Shows the alert line with its last message (Done on an invalid range).
  void showAlert() { alertShown_ = alertMessageId_ != 0; }

  // Typing.
  void controlTextDidBeginEditing(Field field);
  // The field's new text; texts under 8 characters are not tested yet.
  void controlTextDidChange(Field field, const std::string& text);
  void controlTextDidEndEditing(Field field);

  // The calendar buttons: open that side's calendar (closing the other) and answer the date it
  // shows, the side's text when that is a usable date, else today.
  CMRXDate SelectCalenderOne() { return openCalendar(Field::Start); }
  CMRXDate SelectCalenderTwo() { return openCalendar(Field::End); }
  // A date picked in the open calendar: taken, written into its text; the calendar closes.
  void datePickerActionOne(const CMRXDate& date) { takePicked(Field::Start, date); }
  void datePickerActionTwo(const CMRXDate& date) { takePicked(Field::End, date); }

  // The date of a text when it is a date and keeps the range valid, else nothing (an invalid
  // range shows its message).
  std::optional<CMRXDate> stringToDate(const std::string& text, bool start);
  // The range rule; on a broken rule the alert shows its message and the answer is NO.
  bool datesVaild(const std::optional<CMRXDate>& start, const std::optional<CMRXDate>& end);

 private:
  std::string& textOf(Field field) { return field == Field::Start ? startText_ : endText_; }
  bool& redOf(Field field) { return field == Field::Start ? startRed_ : endRed_; }
  std::optional<CMRXDate>& dateOf(Field field) { return field == Field::Start ? theStartDate_ : theEndDate_; }
  static Calendar calendarOf(Field field) { return field == Field::Start ? Calendar::Start : Calendar::End; }
  CMRXDate openCalendar(Field field);
  void takePicked(Field field, const CMRXDate& date);
  void checkDates();
  void refreshDates();
  void hideAlert() { alertShown_ = false; }
  void closeCalendar(Calendar calendar);

  ShortDateFormat format_;
  CMRXDate today_;
  std::string startText_, endText_;
  bool startRed_ = false, endRed_ = false;
  std::optional<CMRXDate> theStartDate_, theEndDate_;
  bool isValidate_ = true;
  bool alertShown_ = false;
  int alertMessageId_ = 0;
  Calendar calendar_ = Calendar::None;
};
