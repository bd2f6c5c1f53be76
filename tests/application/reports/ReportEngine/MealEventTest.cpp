// The meal-event transformer.
#include <gtest/gtest.h>

#include "CMealEventTrnsFrmrRpt.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::expectRow;
using reporttest::reportDate;

namespace {

CMealEventTrnsFrmrRpt build(int windowStart, int windowEnd, int fromDay = -2, int toDay = 0) {
  return CMealEventTrnsFrmrRpt(reportDate(fromDay), reportDate(toDay), windowStart, windowEnd, 70, 180, 70, 180, 60);
}

TEST(MealEventTest, F1Breakfast) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  const CMealEventTrnsFrmrRpt m = build(300, 660);
  const CReportTable& t = m.m_dResultTable;
  EXPECT_EQ(m.GetNumberOfDaysCount(), 2);
  expectRow(t, 0, {-60, 180, 60});
  expectRow(t, 1, {0, 350, 50});
  expectRow(t, 2, {3, 1, 2024});
  expectRow(t, 3, {-30, 100, 45, 4, 2, 0, 0, 75, 200, 0, 0});
  expectRow(t, 4, {3, 2, 2024});
  expectRow(t, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectRow(t, 6, {100, 45, 4, 2, 200});
  expectRow(t, 7, {0, 100, 75, 200});
}

TEST(MealEventTest, F1LunchWindowHasDaysButNoMeal) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  const CMealEventTrnsFrmrRpt m = build(660, 1020);
  EXPECT_EQ(m.GetNumberOfDaysCount(), 2);
  for (int row = 3; row <= 7; row += 2) {
    expectRow(m.m_dResultTable, row, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
}

TEST(MealEventTest, F1MmolAxes) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  b.device().nGluUnits_$gunits = 0;
  const CMealEventTrnsFrmrRpt m(reportDate(-2), reportDate(0), 300, 660, 3.9f, 10.0f, 3.9f, 10.0f, 3.3f);
  expectRow(m.m_dResultTable, 1, {0, 19.4, 2.8});
  expectRow(m.m_dResultTable, 3, {-30, 5.6, 45, 4, 2, 0, 0, 75, 11.1, 0, 0});
  expectRow(m.m_dResultTable, 6, {5.6, 45, 4, 2, 11.1});
}

TEST(MealEventTest, EmptyRangeHasOnlyAxesAndZeroSummaries) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  const CMealEventTrnsFrmrRpt m = build(300, 660, -40, -30);
  EXPECT_EQ(m.GetNumberOfDaysCount(), 0);
  expectRow(m.m_dResultTable, 0, {-60, 180, 60});
  expectRow(m.m_dResultTable, 2, {0, 0, 0, 0, 0});
  expectRow(m.m_dResultTable, 3, {0, 0, 0, 0});
}

TEST(MealEventTest, WindowEdges) {
  struct Case {
    int windowStart, windowEnd, hour, minute;
    bool meal;
  };
  const Case cases[] = {
      {300, 660, 5, 0, true},     // the breakfast window takes its first minute
      {300, 660, 11, 0, true},    // and its last
      {660, 1020, 11, 0, false},  // any other window starts after its first minute
      {660, 1020, 17, 0, true},
      {1020, 1380, 17, 0, false},
  };
  for (const Case& c : cases) {
    DeviceBuilder b;
    b.glucose(dayFromToday(-1), c.hour, c.minute, 120, 1);
    const CMealEventTrnsFrmrRpt m = build(c.windowStart, c.windowEnd, -1, -1);
    SCOPED_TRACE(c.windowStart * 10000 + c.hour * 100 + c.minute);
    EXPECT_EQ(m.m_dResultTable.at(3, 1), c.meal ? 120 : 0);
  }
}

TEST(MealEventTest, PreMealSpanAndLateReadings) {
  DeviceBuilder b;
  const auto day = dayFromToday(-1);
  // Meal at 08:00: a reading 46 minutes before does not count, 45 minutes before does; the
  // only post-meal reading lies after the third hour.
  b.glucose(day, 7, 14, 150).glucose(day, 7, 15, 110).calcDose(day, 8, 0, 6, 6, 0, 0, 0, 30)
      .glucose(day, 11, 1, 190);
  const CMealEventTrnsFrmrRpt m = build(300, 660, -1, -1);
  expectRow(m.m_dResultTable, 3, {-45, 110, 30, 3, 0, 0, 0, 0, 0, 0, 0});
}

// The breakfast of `buildBreakfastOnTheHours`, counted by hand: logged doses count in half
// units with the meal up to 15 minutes after it, and a reading on a whole hour after the meal
// ends that hour.
TEST(MealEventTest, LoggedDosesAndReadingsOnTheHoursCountedByHand) {
  DeviceBuilder b;
  reporttest::buildBreakfastOnTheHours(b, dayFromToday(0));
  const CMealEventTrnsFrmrRpt m = build(300, 660, 0, 0);
  ASSERT_EQ(m.GetNumberOfDaysCount(), 1);
  expectRow(m.m_dResultTable, 3, {-30, 110, 50, 7.0, 1.0, 45, 160, 90.5, 175, 180, 140});
  expectRow(m.m_dResultTable, 4, {110, 50, 7.0, 1.0, (160 + 175 + 140) / 3.0});
  expectRow(m.m_dResultTable, 5, {0, 110, (45 + 90.5 + 180) / 3.0, (160 + 175 + 140) / 3.0});
}

// A late evening meal: readings of the first hours after midnight belong to it; the first one
// past three hours ends the next day's part.
TEST(MealEventTest, EveningMealAcrossMidnight) {
  DeviceBuilder b;
  const auto first = dayFromToday(-2), second = dayFromToday(-1);
  b.glucose(first, 22, 0, 120, 1)
      .calcDose(first, 22, 0, 8, 8, 0, 0, 0, 60)
      .glucose(second, 0, 30, 150)
      .glucose(second, 1, 30, 170)
      .glucose(second, 0, 50, 190);
  const CMealEventTrnsFrmrRpt m = build(1020, 1380, -2, -2);
  EXPECT_EQ(m.GetNumberOfDaysCount(), 1);
  expectRow(m.m_dResultTable, 3, {0, 120, 60, 4, 0, 0, 0, 0, 0, 160, 170});
}

// The next day's own evening doses never count for the evening meal before it.
TEST(MealEventTest, EveningMealTakesNoDoseOfTheNextDay) {
  DeviceBuilder b;
  const auto first = dayFromToday(-2), second = dayFromToday(-1);
  b.glucose(first, 22, 0, 120, 1)
      .calcDose(first, 22, 0, 8, 8, 0, 0, 0, 60)
      .glucose(second, 0, 30, 150)
      .calcDose(second, 21, 50, 10, 10, 4, 0, 0, 80)
      .logged(second, 22, 5, 0, 4)
      .kind3(second, 22, 10, 6);
  const CMealEventTrnsFrmrRpt m = build(1020, 1380, -2, -2);
  expectRow(m.m_dResultTable, 3, {0, 120, 60, 4, 0, 0, 0, 0, 0, 150, 150});
}

TEST(MealEventTest, EarlierEveningMealTakesNothingOfTheNextDay) {
  DeviceBuilder b;
  b.glucose(dayFromToday(-2), 20, 0, 120, 1).glucose(dayFromToday(-1), 0, 10, 150);
  const CMealEventTrnsFrmrRpt m = build(1020, 1380, -2, -2);
  expectRow(m.m_dResultTable, 3, {0, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

}  // namespace
