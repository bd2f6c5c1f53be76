// The clock out-of-sync screen's time texts: 12- and 24-hour forms, two-digit meter years,
// the calendar year at the year's end, meter values no calendar holds, and the days on which
// the clocks change. The computer's instants are its wall clock, so the cases hold in any zone.
#include <gtest/gtest.h>

#include <ctime>

#include "LocalMoment.h"
#include "MeterClockText.h"

namespace {

using vantrel_test::localMoment;

TEST(MeterClockTextTest, MeterClockReadsAsTheMeterShowsIt) {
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
      // The hour a change to daylight-saving time skips (Europe, then North America) and the
      // hour a change back shows twice: the meter's own numbers, on the meter's day.
      {2, 30, 29, 3, 26, false, "02:30 Sunday, March 29, 2026"},
      {2, 30, 8, 3, 26, true, "02:30 AM Sunday, March 8, 2026"},
      {2, 30, 25, 10, 26, false, "02:30 Sunday, October 25, 2026"},
      {1, 30, 1, 11, 26, true, "01:30 AM Sunday, November 1, 2026"},
      {0, 0, 29, 3, 26, false, "00:00 Sunday, March 29, 2026"},
      {23, 59, 28, 3, 26, false, "23:59 Saturday, March 28, 2026"},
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

// The computer's clock as its wall clock shows it: on both sides of a change of the clocks.
TEST(MeterClockTextTest, ComputerClockUsesTheMetersClockType) {
  struct Case {
    int year, month, day, hour, minute;
    bool later;
    bool twelveHour;
    const char* shown;
  } cases[] = {
      {2013, 3, 7, 9, 5, false, false, "09:05 Thursday, March 7, 2013"},
      {2013, 3, 7, 9, 5, false, true, "09:05 AM Thursday, March 7, 2013"},
      {2013, 3, 7, 21, 5, false, true, "09:05 PM Thursday, March 7, 2013"},
      {2026, 3, 29, 1, 59, false, false, "01:59 Sunday, March 29, 2026"},
      {2026, 3, 29, 3, 0, false, false, "03:00 Sunday, March 29, 2026"},
      {2026, 10, 25, 2, 30, true, false, "02:30 Sunday, October 25, 2026"},
      {2026, 3, 8, 3, 0, false, true, "03:00 AM Sunday, March 8, 2026"},
      {2026, 11, 1, 1, 30, true, true, "01:30 AM Sunday, November 1, 2026"},
      {2026, 11, 1, 0, 0, false, false, "00:00 Sunday, November 1, 2026"},
  };
  for (const Case& c : cases) {
    const time_t moment = localMoment(c.year, c.month, c.day, c.hour, c.minute, 0, c.later);
    ASSERT_NE(moment, -1) << c.shown;
    EXPECT_EQ(MeterClockText::systemTime(moment, c.twelveHour), c.shown);
  }
}

TEST(MeterClockTextTest, WizardClockShowsHoursBelowTenWithOneDigitOnTheTwelveHourClock) {
  struct Case {
    int hour;
    bool twelveHour;
    const char* shown;
  } cases[] = {
      {9, true, "9:05 AM Thursday, March 7, 2013"},   {10, true, "10:05 AM Thursday, March 7, 2013"},
      {21, true, "9:05 PM Thursday, March 7, 2013"},  {0, true, "12:05 AM Thursday, March 7, 2013"},
      {9, false, "09:05 Thursday, March 7, 2013"},    {10, false, "10:05 Thursday, March 7, 2013"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeterClockText::wizardClock(localMoment(2013, 3, 7, c.hour, 5), c.twelveHour), c.shown);
  }
}

}  // namespace
