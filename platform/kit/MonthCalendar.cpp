/*
 * Shows one month as a grid of days and lets the user pick one by mouse, keyboard or accessibility
 * press. Dates are turned into day numbers counted from 1 January 1970, which makes day steps,
 * weekdays and grid places whole-number arithmetic. The selected date and the month shown are kept
 * apart: setDate() turns the page to the date, while the arrows turn the page and leave the date.
 * User choices go through moveSelection(), which checks the allowed range and tells the selection
 * handler; pick() also sends the action.
 */
#include "MonthCalendar.h"

#include <cairo.h>
#include <glib.h>

#include <cmath>
#include <string_view>

#include "TextCase.h"

namespace kit {
namespace {

const Color kSelection = Color::rgb(0.114, 0.549, 0.812);

TextStyle centred(const Font& font, const Color& color) {
  TextStyle style;
  style.font = font;
  style.color = color;
  style.alignment = TextAlignment::Center;
  style.vertical = VerticalAlignment::Center;
  style.lineBreak = LineBreak::Clip;
  return style;
}

// A small triangle pointing left (-1) or right (+1) in `rect`.
void drawArrow(Graphics& g, const Rect& rect, int direction, const Color& color) {
  cairo_t* cr = g.cr();
  const double cx = rect.midX(), cy = rect.midY(), half = 4;
  g.setColor(color);
  cairo_move_to(cr, cx + direction * half, cy);
  cairo_line_to(cr, cx - direction * half, cy - half);
  cairo_line_to(cr, cx - direction * half, cy + half);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

int CalendarDate::daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 has 0 days, so nothing is looked up past the table.
  if (month < 1 || month > 12) return 0;
  // By this rule 1900 has no leap day and 2000 has one.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Years are counted from March, which puts the leap day at the end, and grouped in eras of 400
// years or 146097 days. For 1 January 1970, y is 1969, era 4 and yearOfEra 369; dayOfYear is 306
// and dayOfEra 135080. 4 * 146097 + 135080 is 719468, so the result is 0.
long long CalendarDate::dayNumber() const {
  const long long y = year - (month <= 2 ? 1 : 0);
  // Division drops the fraction toward zero, so a negative year is shifted first to round down: y
  // = -1 gives era -1 and yearOfEra 399, not era 0 and a negative year.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yearOfEra = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0, 31, 61, 92 and so
  // on.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The reverse of dayNumber(), by the same March years and eras; the two must be changed together.
CalendarDate CalendarDate::fromDayNumber(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  // The leap days are taken out before dividing by 365. On the last day of an era, 146096, this
  // gives (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400, a year the era does
  // not have.
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Turns the day of the year back into a month counted from March. Day 306 gives 10, which is
  // January, and its day comes out as 306 - 306 + 1 = 1.
  const long long shifted = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  date.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// Counts months from year 0 and shortens the day to fit the new month: 31 January 2023 plus one
// month is 28 February 2023.
CalendarDate CalendarDate::addingMonths(int months) const {
  const int index = year * 12 + (month - 1) + months;
  CalendarDate date;
  // Rounding down, not toward zero, keeps the month in 1 to 12 below year 0: index -1 is month 12
  // of year -1.
  date.year = static_cast<int>(std::floor(index / 12.0));
  date.month = index - date.year * 12 + 1;
  date.day = std::min(day, daysInMonth(date.year, date.month));
  return date;
}

// Sunday is 0. The remainder of a negative day number is negative, so 7 is added before the final
// remainder: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
int CalendarDate::weekday() const {
  // 1 January 1970 was a Thursday.
  return static_cast<int>(((dayNumber() % 7) + 7 + 4) % 7);
}

CalendarNames CalendarNames::english() {
  CalendarNames names{{"January", "February", "March", "April", "May", "June", "July", "August", "September",
                       "October", "November", "December"},
                      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
                      0,
                      {},
                      "en"};
  // The function holds its own copy of the month names, so it still works after `names` has been
  // moved or destroyed.
  names.dayName = [months = names.months](const CalendarDate& date) {
    return months[static_cast<size_t>(date.month - 1)] + " " + std::to_string(date.day) + ", " + std::to_string(date.year);
  };
  return names;
}

MonthCalendar::MonthCalendar(const Rect& frame) : Control(frame), names_(CalendarNames::english()) {
  font_ = Font::helvetica(10);
  setDate(date_);
}

void MonthCalendar::setNames(CalendarNames names) {
  // Brings any number into 0 to 6 (-1 becomes 6, 8 becomes 1), the range the column arithmetic
  // counts on.
  names.firstWeekday = ((names.firstWeekday % 7) + 7) % 7;
  // accessibilityElements() calls dayName without a check, so it must never be empty.
  if (!names.dayName) names.dayName = CalendarNames::english().dayName;
  names_ = std::move(names);
  setNeedsDisplay();
}

std::string MonthCalendar::titleText() const {
  return names_.months[static_cast<size_t>(shownMonth_ - 1)] + " " + std::to_string(shownYear_);
}

// The first letter of each name, in capitals (a lower-case name still heads its column).
std::array<std::string, 7> MonthCalendar::weekdayInitials() const {
  std::array<std::string, 7> initials;
  for (int column = 0; column < 7; ++column) {
    const std::string& name = names_.weekdays[static_cast<size_t>(weekdayOfColumn(column))];
    // A name that is empty or not valid UTF-8 leaves its column without a letter.
    if (name.empty() || !g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) continue;
    const gchar* first = name.c_str();
    const std::string_view letter(first, static_cast<size_t>(g_utf8_next_char(first) - first));
    initials[static_cast<size_t>(column)] = textcase::upper(letter, names_.language);
  }
  return initials;
}

bool MonthCalendar::isAllowed(const CalendarDate& date) const {
  return (!minDate_ || date >= *minDate_) && (!maxDate_ || date <= *maxDate_);
}

CalendarDate MonthCalendar::clamped(const CalendarDate& date) const {
  if (minDate_ && date < *minDate_) return *minDate_;
  if (maxDate_ && date > *maxDate_) return *maxDate_;
  return date;
}

void MonthCalendar::setMinDate(std::optional<CalendarDate> date) {
  minDate_ = date;
  // Setting the date again pulls it inside the new limit. It also turns the page back to the
  // selected date, and the selection handler is not told.
  setDate(date_);
}

void MonthCalendar::setMaxDate(std::optional<CalendarDate> date) {
  maxDate_ = date;
  setDate(date_);
}

// Neither the selection handler nor the action runs here; moveSelection() and pick() add those for
// the user's choices.
void MonthCalendar::setDate(const CalendarDate& date) {
  date_ = clamped(date);
  shownYear_ = date_.year;
  shownMonth_ = date_.month;
  setNeedsDisplay();
}

void MonthCalendar::showMonth(int year, int month) {
  // Starting from January lets `month` run past the year's ends: month 0 of 2024 is December 2023,
  // and 13 is January 2025.
  const CalendarDate first = CalendarDate{year, 1, 1}.addingMonths(month - 1);
  const CalendarDate last{first.year, first.month, CalendarDate::daysInMonth(first.year, first.month)};
  // A month is refused only when it lies wholly outside the limits; one allowed day is enough to
  // show it.
  if ((minDate_ && last < *minDate_) || (maxDate_ && first > *maxDate_)) return;
  shownYear_ = first.year;
  shownMonth_ = first.month;
  setNeedsDisplay();
}

bool MonthCalendar::canShowPreviousMonth() const {
  const CalendarDate previous = CalendarDate{shownYear_, shownMonth_, 1}.addingMonths(-1);
  // The last day of the previous month is what counts: with a minimum of 31 March, April can still
  // go back to March.
  return !minDate_ || CalendarDate{previous.year, previous.month, CalendarDate::daysInMonth(previous.year, previous.month)} >= *minDate_;
}

bool MonthCalendar::canShowNextMonth() const {
  return !maxDate_ || CalendarDate{shownYear_, shownMonth_, 1}.addingMonths(1) <= *maxDate_;
}

void MonthCalendar::showPreviousMonth() {
  if (canShowPreviousMonth()) showMonth(shownYear_, shownMonth_ - 1);
}

void MonthCalendar::showNextMonth() {
  if (canShowNextMonth()) showMonth(shownYear_, shownMonth_ + 1);
}

CalendarDate MonthCalendar::gridStart() const {
  const CalendarDate first{shownYear_, shownMonth_, 1};
  // Steps back from the 1st to the nearest first day of the week, 0 to 6 days. September 2024
  // begins on a Sunday (0); with weeks from Monday (1) that is (0 - 1 + 7) % 7 = 6 days, so the
  // grid starts on 26 August.
  return first.addingDays(-((first.weekday() - names_.firstWeekday + 7) % 7));
}

double MonthCalendar::cellWidth() const { return bounds().width / 7; }

double MonthCalendar::cellHeight() const { return (bounds().height - kTitleHeight - kWeekdayHeight) / kWeeks; }

Rect MonthCalendar::previousMonthRect() const {
  const Rect b = bounds();
  // y grows upward, so the title strip lies just below maxY() and the weeks run down from there.
  return {b.x + 2, b.maxY() - kTitleHeight + 2, 18, 18};
}

Rect MonthCalendar::nextMonthRect() const {
  const Rect b = bounds();
  return {b.maxX() - 20, b.maxY() - kTitleHeight + 2, 18, 18};
}

Rect MonthCalendar::titleRect() const {
  const Rect b = bounds();
  return {b.x + 20, b.maxY() - kTitleHeight, b.width - 40, kTitleHeight};
}

Rect MonthCalendar::weekdayRect(int column) const {
  const Rect b = bounds();
  return {b.x + column * cellWidth(), b.maxY() - kTitleHeight - kWeekdayHeight, cellWidth(), kWeekdayHeight};
}

Rect MonthCalendar::dayRect(const CalendarDate& date) const {
  const long long index = date.dayNumber() - gridStart().dayNumber();
  // Days of the neighbouring months that fall in the grid have a cell too; any other date gets an
  // empty rectangle.
  if (index < 0 || index >= 7 * kWeeks) return {};
  const Rect b = bounds();
  const double gridTop = b.maxY() - kTitleHeight - kWeekdayHeight;
  const int row = static_cast<int>(index / 7), column = static_cast<int>(index % 7);
  return {b.x + column * cellWidth(), gridTop - (row + 1) * cellHeight(), cellWidth(), cellHeight()};
}

std::optional<CalendarDate> MonthCalendar::dayAt(Point p) const {
  const Rect b = bounds();
  const double gridTop = b.maxY() - kTitleHeight - kWeekdayHeight;
  // Testing the edges first also keeps a view without width, or too low for a grid, from reaching
  // the divisions below.
  if (p.x < b.x || p.x >= b.maxX() || p.y < b.y || p.y >= gridTop) return std::nullopt;
  const int column = std::min(6, static_cast<int>((p.x - b.x) / cellWidth()));
  // A point exactly on the bottom edge divides to kWeeks, one row too many, and is brought back to
  // the last row.
  const int row = std::min(kWeeks - 1, static_cast<int>((gridTop - p.y) / cellHeight()));
  return gridStart().addingDays(row * 7 + column);
}

void MonthCalendar::moveSelection(const CalendarDate& date) {
  if (!isAllowed(date) || date == date_) return;
  // The date is set before the handler runs, so the handler reads the new one.
  setDate(date);
  if (selectionHandler_) selectionHandler_(*this);
}

// The action is sent even when the date was already selected, so picking the same day again still
// counts; the arrow keys only move the selection.
void MonthCalendar::pick(const CalendarDate& date) {
  moveSelection(date);
  sendAction();
}

std::vector<AccessibilityElement> MonthCalendar::accessibilityElements() const {
  // The order is a contract with accessibilityPressElement(), which works out the day from the
  // index: the title, the seven column headers, then the days from the 1st.
  std::vector<AccessibilityElement> parts = {{AccessibilityRole::Label, titleText(), titleRect()}};
  for (int column = 0; column < 7; ++column) {
    parts.push_back({AccessibilityRole::ColumnHeader, names_.weekdays[static_cast<size_t>(weekdayOfColumn(column))],
                     weekdayRect(column)});
  }
  for (int day = 1; day <= CalendarDate::daysInMonth(shownYear_, shownMonth_); ++day) {
    const CalendarDate date{shownYear_, shownMonth_, day};
    const bool allowed = isAllowed(date);
    parts.push_back({AccessibilityRole::TableCell, names_.dayName(date), dayRect(date), date == date_, allowed, allowed});
  }
  return parts;
}

bool MonthCalendar::accessibilityPressElement(size_t index) {
  if (index < kPartsBeforeDays) return false;
  const CalendarDate date{shownYear_, shownMonth_, static_cast<int>(index - kPartsBeforeDays) + 1};
  if (!isEnabled() || date.day > CalendarDate::daysInMonth(shownYear_, shownMonth_) || !isAllowed(date)) return false;
  // The handler and the action run inside pick() and may release this view; `keep` holds it until
  // they are done.
  auto keep = shared_from_this();
  pick(date);
  return true;
}

void MonthCalendar::mouseDown(const Event& e) {
  if (!isEnabled()) return;
  const Point p = convertFromWindow(e.location);
  if (previousMonthRect().contains(p)) return showPreviousMonth();
  if (nextMonthRect().contains(p)) return showNextMonth();
  // A grey day of a neighbouring month can be picked as well, and setDate() then turns the page to
  // its month.
  if (const std::optional<CalendarDate> day = dayAt(p); day && isAllowed(*day)) pick(*day);
}

void MonthCalendar::keyDown(const Event& e) {
  if (!isEnabled()) return Control::keyDown(e);
  switch (e.key) {
    case Key::Left: return moveSelection(date_.addingDays(-1));
    case Key::Right: return moveSelection(date_.addingDays(1));
    case Key::Up: return moveSelection(date_.addingDays(-7));
    case Key::Down: return moveSelection(date_.addingDays(7));
    // Month steps stop at the limit, whereas a day or week step past it does nothing. With a
    // minimum of 10 March, Page Up on 15 March goes to 10 March, and Up on 12 March stays put.
    case Key::PageUp: return moveSelection(clamped(date_.addingMonths(-1)));
    case Key::PageDown: return moveSelection(clamped(date_.addingMonths(1)));
    case Key::Home: return moveSelection(clamped({date_.year, date_.month, 1}));
    case Key::End: return moveSelection(clamped({date_.year, date_.month, CalendarDate::daysInMonth(date_.year, date_.month)}));
    case Key::Return: return pick(date_);
    case Key::None:
      if (e.characters == " ") return pick(date_);
      break;
    default: break;
  }
  Control::keyDown(e);
}

void MonthCalendar::draw(Graphics& g, const Rect&) {
  const Rect b = bounds();
  g.fillRect(b, Color::white());
  g.strokeRect(b.insetBy(0.5, 0.5), isFirstResponder() ? kSelection : Color::grey(0.6));

  g.drawText(AttributedString(titleText()), titleRect(), centred(Font::helveticaBold(11), Color::grey(0.2)));
  drawArrow(g, previousMonthRect(), -1, canShowPreviousMonth() ? Color::grey(0.3) : Color::grey(0.8));
  drawArrow(g, nextMonthRect(), 1, canShowNextMonth() ? Color::grey(0.3) : Color::grey(0.8));

  const std::array<std::string, 7> initials = weekdayInitials();
  for (int column = 0; column < 7; ++column) {
    g.drawText(AttributedString(initials[static_cast<size_t>(column)]), weekdayRect(column),
               centred(Font::helvetica(9), Color::grey(0.45)));
  }

  const CalendarDate start = gridStart();
  for (int index = 0; index < 7 * kWeeks; ++index) {
    const CalendarDate day = start.addingDays(index);
    const Rect cell = dayRect(day);
    Color color = Color::black();
    // Later choices win: a day outside the limits is paler than one of another month, and the
    // selected day is white on its filled cell whatever the first two said.
    if (day.month != shownMonth_) color = Color::grey(0.6);
    if (!isAllowed(day)) color = Color::grey(0.82);
    Font font = font_;
    if (day == date_) {
      g.addRoundedRect(cell.insetBy(1.5, 1), 3, 3);
      g.setColor(isEnabled() ? kSelection : Color::grey(0.7));
      cairo_fill(g.cr());
      color = Color::white();
      font = Font::helveticaBold(font_.size());
    }
    g.drawText(AttributedString(std::to_string(day.day)), cell, centred(font, color));
  }
}

}  // namespace kit
