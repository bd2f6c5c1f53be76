#pragma once
// A month calendar for picking a day (the date popups' 150 x 150 picker): a title with the month
// and year between two arrows that turn the month, a row of weekday letters and a grid of six
// weeks. A click on a day picks it; the arrow keys move the selected day (a week up or down),
// Page Up / Page Down turn the month, Home / End go to its first or last day, and Return or Space
// pick the selected day. Days before the earliest or after the latest allowed date are greyed
// and cannot be chosen. The action runs when a day is picked; the selection handler after each
// move of the selection. What it calls its months, weekdays and days, and the weekday its weeks
// start on, are handed in (CalendarNames): the kit cannot know the person's language.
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

// What a calendar calls its months, weekdays and days, and the weekday its weeks start on. The
// kit's own are English with weeks from Sunday; an application hands in those of its person.
struct CalendarNames {
  // January first; the title is the month's name and the year.
  std::array<std::string, 12> months;
  // Sunday first: a screen reader reads them over the columns, the calendar draws their first
  // letters.
  std::array<std::string, 7> weekdays;
  // The first column: 0 Sunday ... 6 Saturday.
  int firstWeekday = 0;
  // A day as a screen reader names it, in the person's order ("December 1, 2026", "1. Dezember 2026").
  std::function<std::string(const CalendarDate&)> dayName;
  // The language the names are written in ("tr", or a string table's "TR_TR"), whose rules make
  // the initials' capitals; empty: the rules no language adds to.
  std::string language;

  static CalendarNames english();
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

  void setNames(CalendarNames names);
  const CalendarNames& names() const { return names_; }
  std::string titleText() const;
  // The weekdays' letters as drawn over the columns, the first column's first.
  std::array<std::string, 7> weekdayInitials() const;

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
  // In the order a reader takes them: the title, the weekdays over the columns (named in full),
  // then the days of the shown month as cells named with their date; pressing a day picks it.
  std::vector<AccessibilityElement> accessibilityElements() const override;
  bool accessibilityPressElement(size_t index) override;
  // The title and the seven weekdays.
  static constexpr size_t kPartsBeforeDays = 8;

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
  Rect titleRect() const;
  Rect weekdayRect(int column) const;
  // The weekday of a column (0 Sunday).
  int weekdayOfColumn(int column) const { return (names_.firstWeekday + column) % 7; }

  CalendarDate date_;
  int shownYear_ = 2000;
  int shownMonth_ = 1;
  std::optional<CalendarDate> minDate_, maxDate_;
  CalendarNames names_;
  SelectionHandler selectionHandler_;
};

}  // namespace kit
