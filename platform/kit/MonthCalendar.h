#pragma once
// A month calendar for picking a day (the date popups' 150 x 150 picker): a title with the month
// and year between two arrows that turn the month, a row of weekday letters and a grid of six
// weeks. A click on a day picks it; the arrow keys move the selected day (a week up or down),
// Page Up / Page Down turn the month, Home / End go to its first or last day, and Return or Space
// pick the selected day. Days before the earliest or after the latest allowed date are greyed
// and cannot be chosen. The action runs when a day is picked; the selection handler after each
// move of the selection.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "Control.h"

namespace kit {

// A day of the Gregorian calendar.
struct CalendarDate {
  int year = 2000, month = 1, day = 1;

  auto operator<=>(const CalendarDate&) const = default;
  static int daysInMonth(int year, int month);
  // Days since 1 January 1970 (negative before it), and back.
  long long dayNumber() const;
  static CalendarDate fromDayNumber(long long days);
  CalendarDate addingDays(long long days) const { return fromDayNumber(dayNumber() + days); }
  // The same day `months` later (or earlier), held to the last day of a shorter month.
  CalendarDate addingMonths(int months) const;
  // 0 Sunday ... 6 Saturday.
  int weekday() const;
};

class MonthCalendar : public Control {
 public:
  using SelectionHandler = std::function<void(MonthCalendar&)>;

  explicit MonthCalendar(const Rect& frame);

  CalendarDate date() const { return date_; }
  // Selects the date (held within the allowed dates) and shows its month; no action.
  void setDate(const CalendarDate& date);
  int displayedYear() const { return shownYear_; }
  int displayedMonth() const { return shownMonth_; }
  // Shows another month without changing the selection (turning stops at the allowed dates).
  void showMonth(int year, int month);
  void showNextMonth();
  void showPreviousMonth();
  bool canShowNextMonth() const;
  bool canShowPreviousMonth() const;

  std::optional<CalendarDate> minDate() const { return minDate_; }
  std::optional<CalendarDate> maxDate() const { return maxDate_; }
  void setMinDate(std::optional<CalendarDate> date);
  void setMaxDate(std::optional<CalendarDate> date);
  bool isAllowed(const CalendarDate& date) const;

  // Texts: month names January first, weekday letters Sunday first (English by default); the
  // first column's weekday (0 Sunday).
  void setMonthNames(const std::array<std::string, 12>& names);
  void setWeekdaySymbols(const std::array<std::string, 7>& symbols);
  void setFirstWeekday(int weekday);
  std::string titleText() const;

  void setSelectionHandler(SelectionHandler handler) { selectionHandler_ = std::move(handler); }

  // Where things are, in the calendar's own coordinates (y upwards): the cell of a day of the
  // shown grid (empty when not shown), the two arrows.
  Rect dayRect(const CalendarDate& date) const;
  Rect previousMonthRect() const;
  Rect nextMonthRect() const;
  // The first day of the shown grid.
  CalendarDate gridStart() const;

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void keyDown(const Event& e) override;
  bool acceptsFirstResponder() const override { return isEnabled(); }
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::Calendar; }
  // The days of the shown month as cells named with their date; pressing one picks it.
  std::vector<AccessibilityElement> accessibilityElements() const override;
  bool accessibilityPressElement(size_t index) override;

  static constexpr int kWeeks = 6;
  static constexpr double kTitleHeight = 22;
  static constexpr double kWeekdayHeight = 14;

 private:
  std::optional<CalendarDate> dayAt(Point p) const;
  // Moves the selection to `date` when it is allowed; shows its month; tells the handler.
  void moveSelection(const CalendarDate& date);
  void pick(const CalendarDate& date);
  CalendarDate clamped(const CalendarDate& date) const;
  double cellWidth() const;
  double cellHeight() const;

  CalendarDate date_;
  int shownYear_ = 2000;
  int shownMonth_ = 1;
  std::optional<CalendarDate> minDate_, maxDate_;
  std::array<std::string, 12> monthNames_;
  std::array<std::string, 7> weekdaySymbols_;
  int firstWeekday_ = 0;
  SelectionHandler selectionHandler_;
};

}  // namespace kit
