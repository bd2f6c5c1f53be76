// The month calendar as a person uses it: clicks on days and arrows, arrow keys, Return, and
// the earliest and latest allowed days; a picture of it is kept for review.
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../KitTestSupport.h"
#include "EventInjector.h"
#include "MonthCalendar.h"
#include "BuildPaths.h"
#include "VantrelBuildPaths.h"

using namespace kit;
using kittest::Pixel;
using kittest::pixelAt;

namespace {

CalendarDate day(int year, int month, int d) { return CalendarDate{year, month, d}; }

class MonthCalendarTest : public kittest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window_ = std::make_unique<Window>(Rect(100, 100, 200, 190), Window::Titled);
    calendar_ = std::make_shared<MonthCalendar>(Rect(25, 20, 150, 150));
    window_->contentView().addSubview(calendar_);
    calendar_->setDate(day(2013, 3, 14));
    calendar_->setAction([this](Control&) { picks_.push_back(calendar_->date()); });
    calendar_->setSelectionHandler([this](MonthCalendar&) { ++moves_; });
    window_->makeKeyAndOrderFront();
  }
  void TearDown() override {
    window_.reset();
    KitTest::TearDown();
  }
  // Clicks the middle of a day's cell.
  void clickDay(const CalendarDate& date) {
    const Rect cell = calendar_->dayRect(date);
    ASSERT_FALSE(cell.isEmpty()) << "day not in the shown grid";
    EventInjector::click(*window_, calendar_->convertToWindow({cell.midX(), cell.midY()}));
  }
  void clickRect(const Rect& rect) { EventInjector::click(*window_, calendar_->convertToWindow({rect.midX(), rect.midY()})); }
  void press(Key key) { EventInjector::pressKey(*window_, key); }

  std::unique_ptr<Window> window_;
  std::shared_ptr<MonthCalendar> calendar_;
  std::vector<CalendarDate> picks_;
  int moves_ = 0;
};

TEST(CalendarDate, DayNumbersWeekdaysAndMonthSteps) {
  EXPECT_EQ(day(1970, 1, 1).dayNumber(), 0);
  EXPECT_EQ(day(1969, 12, 31).dayNumber(), -1);
  EXPECT_EQ(day(2000, 3, 1).dayNumber() - day(2000, 2, 28).dayNumber(), 2);  // 2000 is a leap year
  EXPECT_EQ(day(2100, 3, 1).dayNumber() - day(2100, 2, 28).dayNumber(), 1);  // 2100 is not
  for (long long n = -800000; n < 800000; n += 997) EXPECT_EQ(CalendarDate::fromDayNumber(n).dayNumber(), n);
  EXPECT_EQ(day(2013, 3, 1).weekday(), 5);  // a Friday
  EXPECT_EQ(day(1970, 1, 1).weekday(), 4);
  EXPECT_EQ(day(2013, 1, 31).addingMonths(1), day(2013, 2, 28));
  EXPECT_EQ(day(2012, 1, 31).addingMonths(1), day(2012, 2, 29));
  EXPECT_EQ(day(2013, 1, 15).addingMonths(-1), day(2012, 12, 15));
  EXPECT_EQ(day(2012, 12, 31).addingDays(1), day(2013, 1, 1));
}

TEST_F(MonthCalendarTest, ShowsTheMonthOfItsDateFromSundayAndAClickPicksADay) {
  EXPECT_EQ(calendar_->titleText(), "March 2013");
  EXPECT_EQ(calendar_->gridStart(), day(2013, 2, 24));  // the Sunday before Friday 1 March
  clickDay(day(2013, 3, 5));
  ASSERT_EQ(picks_.size(), 1u);
  EXPECT_EQ(picks_[0], day(2013, 3, 5));
  EXPECT_EQ(calendar_->date(), day(2013, 3, 5));
  // A day of the next month shown in the last row is picked and its month shown.
  clickDay(day(2013, 4, 2));
  EXPECT_EQ(picks_.back(), day(2013, 4, 2));
  EXPECT_EQ(calendar_->displayedMonth(), 4);
  // Monday as the first column moves the grid.
  CalendarNames mondayFirst = CalendarNames::english();
  mondayFirst.firstWeekday = 1;
  calendar_->setNames(mondayFirst);
  EXPECT_EQ(calendar_->gridStart(), day(2013, 4, 1));
}

// Names as a language other than the kit's own gives them: its months, weekdays, the day's
// words and order, and the weekday its weeks start on.
CalendarNames namesOf(std::array<std::string, 12> months, std::array<std::string, 7> weekdays, int firstWeekday,
                      std::function<std::string(const std::string& month, const CalendarDate&)> dayName) {
  CalendarNames names{months, weekdays, firstWeekday, {}, ""};
  names.dayName = [months, dayName](const CalendarDate& date) {
    return dayName(months[static_cast<size_t>(date.month - 1)], date);
  };
  return names;
}

std::string number(int value) { return std::to_string(value); }

// Every part of the calendar speaks the names handed in: the title, the letters over the columns
// (each weekday's first, in capitals, from the first weekday on), the grid's first column, and
// what a screen reader reads: each day by its name, then the title and the weekdays in the order
// they are drawn. A picture of each language's calendar is kept.
TEST_F(MonthCalendarTest, TheNamesHandedInNameTheMonthTheWeekdaysAndTheDaysInTheirOrder) {
  struct Case {
    const char* language;
    CalendarNames names;
    const char* title;
    std::array<std::string, 7> initials;
    std::array<std::string, 7> columns;
    CalendarDate gridStart;
    const char* fourteenth;
  };
  const std::array<std::string, 12> german{"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                           "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  const std::array<std::string, 12> french{"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                           "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  const Case cases[] = {
      {"the kit's own English", CalendarNames::english(), "March 2013", {"S", "M", "T", "W", "T", "F", "S"},
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}, day(2013, 2, 24), "March 14, 2013"},
      {"German, weeks from Monday",
       namesOf(german, {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}, 1,
               [](const std::string& month, const CalendarDate& d) { return number(d.day) + ". " + month + " " + number(d.year); }),
       "März 2013", {"M", "D", "M", "D", "F", "S", "S"},
       {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}, day(2013, 2, 25), "14. März 2013"},
      {"French in small letters",
       namesOf(french, {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"}, 1,
               [](const std::string& month, const CalendarDate& d) { return number(d.day) + " " + month + " " + number(d.year); }),
       "mars 2013", {"L", "M", "M", "J", "V", "S", "D"},
       {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"}, day(2013, 2, 25), "14 mars 2013"},
      {"weeks from Saturday",
       namesOf(CalendarNames::english().months, CalendarNames::english().weekdays, 6,
               [](const std::string& month, const CalendarDate& d) { return number(d.day) + " " + month + " " + number(d.year); }),
       "March 2013", {"S", "S", "M", "T", "W", "T", "F"},
       {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"}, day(2013, 2, 23), "14 March 2013"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    calendar_->setNames(c.names);
    EXPECT_EQ(calendar_->titleText(), c.title);
    EXPECT_EQ(calendar_->weekdayInitials(), c.initials);
    EXPECT_EQ(calendar_->gridStart(), c.gridStart);
    EXPECT_EQ(calendar_->gridStart().weekday(), c.names.firstWeekday);
    const std::vector<AccessibilityElement> parts = calendar_->accessibilityElements();
    ASSERT_EQ(parts.size(), 1 + 7 + 31u);
    EXPECT_EQ(parts[0].role, AccessibilityRole::Label);
    EXPECT_EQ(parts[0].name, c.title);
    const AccessibilityElement& fourteenth = parts[MonthCalendar::kPartsBeforeDays + 13];
    EXPECT_EQ(fourteenth.name, c.fourteenth);
    EXPECT_EQ(fourteenth.role, AccessibilityRole::TableCell);
    EXPECT_TRUE(fourteenth.selected);
    for (size_t column = 0; column < 7; ++column) {
      const AccessibilityElement& header = parts[1 + column];
      EXPECT_EQ(header.role, AccessibilityRole::ColumnHeader);
      EXPECT_EQ(header.name, c.columns[column]) << "column " << column;
      // Over its column: the day of the grid's first row in that column lies under it.
      const Rect under = calendar_->dayRect(c.gridStart.addingDays(static_cast<long long>(column)));
      EXPECT_NEAR(header.frame.midX(), under.midX(), 0.01) << "column " << column;
      EXPECT_GT(header.frame.y, under.y);
    }
    // Only the days are picked through the screen reader.
    EXPECT_FALSE(calendar_->accessibilityPressElement(0));
    EXPECT_FALSE(calendar_->accessibilityPressElement(7));
    std::string file = c.language;
    for (char& ch : file) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    const std::filesystem::path folder = std::filesystem::path(vantrel_test::artefactsDir()) / "kit_calendar";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(window_->writePNG((folder / ("month_calendar_" + file + ".png")).string()));
  }
  EXPECT_TRUE(picks_.empty());
  // A day is picked through its own part.
  ASSERT_TRUE(calendar_->accessibilityPressElement(MonthCalendar::kPartsBeforeDays + 4));
  ASSERT_EQ(picks_.size(), 1u);
  EXPECT_EQ(picks_[0], day(2013, 3, 5));
}

TEST_F(MonthCalendarTest, ArrowsTurnTheMonthWithoutPicking) {
  clickRect(calendar_->nextMonthRect());
  EXPECT_EQ(calendar_->titleText(), "April 2013");
  clickRect(calendar_->previousMonthRect());
  clickRect(calendar_->previousMonthRect());
  clickRect(calendar_->previousMonthRect());
  EXPECT_EQ(calendar_->titleText(), "January 2013");
  clickRect(calendar_->previousMonthRect());
  EXPECT_EQ(calendar_->titleText(), "December 2012");
  EXPECT_TRUE(picks_.empty());
  EXPECT_EQ(calendar_->date(), day(2013, 3, 14));  // the selection stays
}

TEST_F(MonthCalendarTest, KeysMoveTheSelectionAndReturnPicksIt) {
  clickDay(day(2013, 3, 14));  // takes the keyboard
  picks_.clear();
  moves_ = 0;
  press(Key::Left);
  EXPECT_EQ(calendar_->date(), day(2013, 3, 13));
  press(Key::Up);
  EXPECT_EQ(calendar_->date(), day(2013, 3, 6));
  press(Key::Up);
  EXPECT_EQ(calendar_->date(), day(2013, 2, 27));
  EXPECT_EQ(calendar_->titleText(), "February 2013");  // the month follows the selection
  press(Key::Down);
  press(Key::Right);
  EXPECT_EQ(calendar_->date(), day(2013, 3, 7));
  press(Key::PageDown);
  EXPECT_EQ(calendar_->date(), day(2013, 4, 7));
  press(Key::End);
  EXPECT_EQ(calendar_->date(), day(2013, 4, 30));
  press(Key::Home);
  EXPECT_EQ(calendar_->date(), day(2013, 4, 1));
  EXPECT_EQ(moves_, 8);
  EXPECT_TRUE(picks_.empty());  // moving is not picking
  press(Key::Return);
  ASSERT_EQ(picks_.size(), 1u);
  EXPECT_EQ(picks_[0], day(2013, 4, 1));
  EventInjector::typeText(*window_, " ");
  EXPECT_EQ(picks_.size(), 2u);
}

TEST_F(MonthCalendarTest, DaysOutsideTheAllowedDatesCannotBeChosen) {
  calendar_->setMinDate(day(2013, 2, 10));
  calendar_->setMaxDate(day(2013, 3, 15));
  EXPECT_FALSE(calendar_->canShowNextMonth());
  clickRect(calendar_->nextMonthRect());
  EXPECT_EQ(calendar_->titleText(), "March 2013");
  clickDay(day(2013, 3, 16));  // after the latest day
  EXPECT_TRUE(picks_.empty());
  clickDay(day(2013, 3, 15));
  EXPECT_EQ(picks_.back(), day(2013, 3, 15));
  press(Key::Right);
  EXPECT_EQ(calendar_->date(), day(2013, 3, 15));  // refused
  press(Key::PageUp);
  EXPECT_EQ(calendar_->date(), day(2013, 2, 15));
  press(Key::PageUp);
  EXPECT_EQ(calendar_->date(), day(2013, 2, 10));  // held at the earliest day
  clickRect(calendar_->previousMonthRect());
  EXPECT_EQ(calendar_->titleText(), "February 2013");  // January holds no allowed day
  clickDay(day(2013, 2, 9));
  EXPECT_EQ(calendar_->date(), day(2013, 2, 10));
  // A date set from code is held within the allowed dates too.
  calendar_->setDate(day(2014, 1, 1));
  EXPECT_EQ(calendar_->date(), day(2013, 3, 15));
}

// Every day number stands in the middle of its cell, the first and last columns too, clear of
// the calendar's frame; so does the month's title between the arrows.
TEST_F(MonthCalendarTest, DayNumbersAndTheTitleAreCentredInTheirPlaces) {
  calendar_->setDate(day(2013, 3, 1));  // an unselected grid: the cells are plain white
  window_->makeFirstResponder(nullptr);
  const auto image = window_->snapshot();
  for (const CalendarDate& shown : {day(2013, 3, 3), day(2013, 3, 10), day(2013, 3, 31), day(2013, 3, 9), day(2013, 3, 13)}) {
    SCOPED_TRACE(shown.day);
    const Rect cell = calendar_->convertRectToWindow(calendar_->dayRect(shown));
    const Rect inside = cell.insetBy(2, 1);  // the first column's cell begins on the frame line
    const std::optional<kittest::InkSpan> ink = kittest::inkSpan(*image, inside);
    ASSERT_TRUE(ink.has_value());
    EXPECT_NEAR(ink->middle(), cell.midX(), 1.5);
    EXPECT_GT(ink->left, inside.x + 1) << "the number reaches the cell's edge";
  }
  const Rect previous = calendar_->convertRectToWindow(calendar_->previousMonthRect());
  const Rect next = calendar_->convertRectToWindow(calendar_->nextMonthRect());
  const Rect title{previous.maxX() + 1, previous.y, next.x - previous.maxX() - 2, previous.height};
  const std::optional<kittest::InkSpan> ink = kittest::inkSpan(*image, title);
  ASSERT_TRUE(ink.has_value());
  EXPECT_NEAR(ink->middle(), title.midX(), 2);
}

TEST_F(MonthCalendarTest, DrawsTheSelectedDayAndAPicture) {
  calendar_->setMaxDate(day(2013, 3, 20));
  auto image = window_->snapshot();
  // The selected day's cell is filled in the selection blue near its corner, away from its digits;
  // another day's cell is white there.
  const Rect selected = calendar_->convertRectToWindow(calendar_->dayRect(day(2013, 3, 14)));
  EXPECT_TRUE(pixelAt(*image, selected.x + 4, selected.y + 3).near({29, 140, 207, 255}, 3))
      << pixelAt(*image, selected.x + 4, selected.y + 3);
  const Rect other = calendar_->convertRectToWindow(calendar_->dayRect(day(2013, 3, 13)));
  EXPECT_EQ(pixelAt(*image, other.x + 4, other.y + 3), (Pixel{255, 255, 255, 255}));

  const std::filesystem::path folder = std::filesystem::path(vantrel_test::artefactsDir()) / "kit_calendar";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(window_->writePNG((folder / "month_calendar_march_2013.png").string()));
}

}  // namespace
