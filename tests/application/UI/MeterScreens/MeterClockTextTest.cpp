// The clock out-of-sync screen's time texts: 12- and 24-hour forms, two-digit meter years,
// the calendar year at the year's end, and meter values no calendar holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "MeterClockText.h"

namespace {

class MeterClockTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz != nullptr ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", savedTz_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(MeterClockTextTest, MeterClockReadsAsTheMeterShowsIt) {
  struct Case {
    int hour, minute, day, month, year;
    bool twelveHour;
    const char* shown;
  };
  const Case cases[] = {
      {0, 7, 5, 3, 13, true, "12:07 AM Tuesday, March 5, 2013"},
      {12, 7, 5, 3, 13, true, "12:07 PM Tuesday, March 5, 2013"},
      {13, 7, 5, 3, 13, true, "01:07 PM Tuesday, March 5, 2013"},
      {15, 7, 5, 3, 13, false, "15:07 Tuesday, March 5, 2013"},
      {9, 0, 1, 1, 5, false, "09:00 Saturday, January 1, 2005"},
      {23, 59, 31, 12, 99, true, "11:59 PM Thursday, December 31, 2099"},
      {10, 30, 29, 2, 24, false, "10:30 Thursday, February 29, 2024"},
      // No such dates: the raw numbers, never another day.
      {10, 30, 29, 2, 23, false, "10:30 02/29/2023"},
      {8, 15, 32, 1, 13, true, "08:15 01/32/2013"},
      {8, 15, 1, 13, 13, true, "08:15 13/01/2013"},
      {8, 15, 1, 0, 13, false, "08:15 00/01/2013"},
      {24, 0, 1, 1, 13, false, "24:00 01/01/2013"},
      {8, 60, 1, 1, 13, false, "08:60 01/01/2013"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeterClockText::meterTime(c.hour, c.minute, c.day, c.month, c.year, c.twelveHour), c.shown) << c.shown;
  }
}

TEST_F(MeterClockTextTest, ComputerClockUsesTheMetersClockType) {
  const time_t moment = 1362647100;  // 2013-03-07 09:05 UTC
  EXPECT_EQ(MeterClockText::systemTime(moment, false), "09:05 Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::systemTime(moment, true), "09:05 AM Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::systemTime(moment + 12 * 3600, true), "09:05 PM Thursday, March 7, 2013");
}

}  // namespace

namespace {

TEST_F(MeterClockTextTest, WizardClockShowsHoursBelowTenWithOneDigitOnTheTwelveHourClock) {
  const time_t nineOFive = 1362647100;  // 2013-03-07 09:05 UTC
  EXPECT_EQ(MeterClockText::wizardClock(nineOFive, true), "9:05 AM Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::wizardClock(nineOFive + 3600, true), "10:05 AM Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::wizardClock(nineOFive + 12 * 3600, true), "9:05 PM Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::wizardClock(nineOFive - 9 * 3600, true), "12:05 AM Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::wizardClock(nineOFive, false), "09:05 Thursday, March 7, 2013");
  EXPECT_EQ(MeterClockText::wizardClock(nineOFive + 3600, false), "10:05 Thursday, March 7, 2013");
}

}  // namespace
