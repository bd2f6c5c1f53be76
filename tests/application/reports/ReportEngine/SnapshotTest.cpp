// The snapshot transformer.
#include <gtest/gtest.h>

#include "CSnapshotTransformer.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::expectRow;

namespace {

CMRXDate date(int n) {
  const reporttest::Day d = dayFromToday(n);
  // CMRXDate takes the month first, unlike Day, which starts with the year.
  return CMRXDate(d.month, d.day, d.year);
}

TEST(SnapshotTest, F1MgdlFigures) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  CSnapshotTransformer s(date(-2), date(0), 70, 180, 60, 0, 0, 0, 0);
  const CReportTable& t = s.m_dResultTable;
  // One reading of three lies above the target and one below, 33 % each; the share in between is
  // the remainder, 34. The deviation 62.361 divides by the 3 readings, not by 2, and 1.5 is 3
  // readings over the 2 days that have any.
  expectRow(t, 0, {33, 34, 33, 58.3333, 62.3610, 116.6667, 116.6667, 200, 50, 62.3610, 3, 1.5, 1, 1, 0});
  expectRow(t, 1, {0, 350, 70});
  expectRow(t, 2, {1, 90, 15});
  expectRow(t, 3, {117, 0, 0, 0, 0, 0});
  expectRow(t, 4, {116.6667, 200, 50, 62.3610, 3, 1.5, 28, 1});
  expectRow(t, 5, {116.6667, 200, 50, 62.3610, 3, 1.5, 88, 1});
  // All insulin is 18.0 units over 2 days, 9 a day; meal and logged rapid-acting doses are 7.0
  // units, 3.5 a day. Long-acting makes 50 % and correction 11 %, which leaves 39 for the
  // remainder.
  expectRow(t, 6, {9, 3.5, 2, 9, 45, 39, 50, 11});
  EXPECT_EQ(s.GetDaysWithOutInsulin(), 1);
  // The figures do not change the device data.
  EXPECT_EQ(b.device().nStatusInsulinCalculator_$insenbl, 2);
}

TEST(SnapshotTest, F1MmolFigures) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  b.device().nGluUnits_$gunits = 0;
  CSnapshotTransformer s(date(-2), date(0), 3.9f, 10.0f, 3.3f, 0, 0, 0, 0);
  const CReportTable& t = s.m_dResultTable;
  // Readings are rounded to a tenth before the statistics: 5.6, 11.1 and 2.8 give a mean of 6.5
  // and a deviation of 3.4477. Dividing the mg/dL deviation by 18 would give 3.4645 instead.
  expectRow(t, 0, {33, 34, 33, 3.25, 3.4477, 6.5, 6.5, 11.1, 2.8, 3.4477, 3, 1.5, 1, 1, 0});
  expectRow(t, 1, {0, 19.4, 3.9});
  expectRow(t, 3, {6.5, 0, 0, 0, 0, 0});
  expectRow(t, 4, {6.5, 11.1, 2.8, 3.4477, 3, 1.5, 28, 1});
}

TEST(SnapshotTest, EmptyRangeKeepsTheTrendRows) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  CSnapshotTransformer s(date(-30), date(-20), 70, 180, 60, 0, 0, 0, 0);
  const CReportTable& t = s.m_dResultTable;
  expectRow(t, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0});
  expectRow(t, 6, {0, 0, 0, 0, 0, 0, 0, 0});
  // Both end days count, so -30 to -20 is 11 days.
  EXPECT_EQ(s.GetDaysWithOutInsulin(), 11);
  // The trend counts back from today and not from the chosen range, so the F1 mean is still there,
  // rounded to 117.
  expectRow(t, 3, {117});
}

// Shares rounded half up can add up to more than 100: the remainder never goes below 0.
TEST(SnapshotTest, RemainderSharesNeverNegative) {
  DeviceBuilder b;
  const auto day = dayFromToday(-1);
  b.glucose(day, 6, 0, 250);
  for (int k = 0; k < 7; ++k) {
    b.glucose(day, 7, k, 50);
  }
  // Long-acting 12.5 % and correction 87.5 % of all insulin.
  b.logged(day, 8, 0, 1, 2).calcDose(day, 9, 0, 14, 0, 14, 0);
  // One reading of 8 is 12.5 %, rounded to 13, and seven are 87.5 %, rounded to 88. Together they
  // make 101, so the plain remainder would be -1. The insulin, 1.0 and 7.0 units, repeats the same
  // split in row 6.
  CSnapshotTransformer s(date(-1), date(-1), 70, 180, 60, 0, 0, 0, 0);
  expectRow(s.m_dResultTable, 0, {13, 0, 88});
  expectRow(s.m_dResultTable, 6, {8, 0, 7, 1, 0, 0, 13, 88});
}

TEST(SnapshotTest, ReadingBoundaries) {
  struct Case {
    int mgdl;
    float threshold;
    double readings, above, below, hypo;
  };
  // Target 70-180; a hypoglycaemia threshold of 80 lies above the lower target on purpose, one
  // of 60 below it: a reading on the threshold is no hypoglycaemia.
  const Case cases[] = {
      {600, 80, 1, 100, 0, 0}, {601, 80, 0, 0, 0, 0}, {180, 80, 1, 0, 0, 0},  {70, 80, 1, 0, 0, 0},
      {75, 80, 1, 0, 0, 0},    {69, 80, 1, 0, 100, 1}, {60, 60, 1, 0, 100, 0}, {59, 60, 1, 0, 100, 1},
  };
  // A reading of 600 counts and 601 is dropped. With a threshold of 80, 75 is no hypoglycaemia
  // because it is within the target, while 69 is: a reading must lie below both limits.
  for (const Case& c : cases) {
    DeviceBuilder b;
    b.glucose(dayFromToday(-1), 8, 0, c.mgdl);
    CSnapshotTransformer s(date(-1), date(-1), 70, 180, c.threshold, 0, 0, 0, 0);
    SCOPED_TRACE(testing::Message() << c.mgdl << " with threshold " << c.threshold);
    EXPECT_EQ(s.m_dResultTable.at(0, 10), c.readings);
    EXPECT_EQ(s.m_dResultTable.at(0, 0), c.above);
    EXPECT_EQ(s.m_dResultTable.at(0, 2), c.below);
    EXPECT_EQ(s.m_dResultTable.at(0, 13), c.hypo);
  }
}

TEST(SnapshotTest, TrendPeriodsCountBackFromToday) {
  DeviceBuilder b;
  // The days come in pairs around a period's edge: -14 and -15, -29 and -30, -89 and -90. Today
  // counts as a day, so -14 is the last of 15 days and -89 the last of 90.
  b.glucose(dayFromToday(-14), 8, 0, 100)
      .glucose(dayFromToday(-15), 8, 0, 200)
      .glucose(dayFromToday(-29), 8, 0, 201)
      .glucose(dayFromToday(-30), 8, 0, 300)
      .glucose(dayFromToday(-89), 8, 0, 400)
      .glucose(dayFromToday(-90), 8, 0, 500);
  CSnapshotTransformer s(date(0), date(0), 70, 180, 60, 0, 0, 0, 0);
  // The second period averages 200 and 201 to 200.5, which rounds up to 201.
  expectRow(s.m_dResultTable, 3, {100, 201, 300, 0, 0, 400});
  // The 30-day row holds the readings 100, 200 and 201, and 27 of its days have none.
  expectRow(s.m_dResultTable, 4, {167, 201, 100, 47.3, 3, 1, 27, 0}, 0.1);
  EXPECT_EQ(s.m_dResultTable.at(5, 4), 5) << "a reading 90 days back is outside the trend";
}

TEST(SnapshotTest, MealReadingNotes) {
  struct Case {
    int before, beforeInTarget, after, afterInTarget;
    std::vector<std::string> notes;
  };
  // The note's percentage is cut, not rounded up: 1 of 8 is 12.5 % and reads 12. With none in
  // target, as in 0 of 2, there is no note.
  const Case cases[] = {
      {3, 1, 2, 1, {"before 33% 1 of 3", "after 50% 1 of 2"}},
      {8, 1, 0, 0, {"before 12% 1 of 8"}},
      {2, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    DeviceBuilder b;
    const auto day = dayFromToday(-1);
    int minute = 0;
    // 100 lies within the target before meals and 200 above it; in the next loop 150 and 250 do
    // the same for after meals.
    for (int k = 0; k < c.before; ++k) b.glucose(day, 7, minute++, k < c.beforeInTarget ? 100 : 200, 1);
    for (int k = 0; k < c.after; ++k) b.glucose(day, 9, minute++, k < c.afterInTarget ? 150 : 250, 2);
    CSnapshotTransformer s(date(-1), date(-1), 70, 180, 60, 70, 130, 90, 180);
    std::vector<std::string> notes;
    s.GetRule2and3NotesInfo(notes);
    EXPECT_EQ(notes, c.notes);
  }
  // Meal targets 0 switch meal counting off.
  DeviceBuilder b;
  b.glucose(dayFromToday(-1), 7, 0, 100, 1);
  CSnapshotTransformer s(date(-1), date(-1), 70, 180, 60, 0, 0, 0, 0);
  std::vector<std::string> notes;
  s.GetRule2and3NotesInfo(notes);
  EXPECT_TRUE(notes.empty());
}

TEST(SnapshotTest, InsulinNotes) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  // An override of -2 half units turns a meal dose of 4 into a total of 2, which adds 1.0 unit to
  // F1's 18.0.
  b.calcDose(dayFromToday(-1), 18, 0, 2, 4, 0, 0, -2);
  CSnapshotTransformer s(date(-2), date(0), 70, 180, 60, 0, 0, 0, 0);
  std::vector<std::string> notes;
  s.GetRule9NotesInfo(notes);
  s.GetRule10NotesInfo(notes);
  // All insulin 19 over 2 days, correction 2 on 1 day: 2 / 9.5 = 21 %, above the 20 % mark.
  EXPECT_EQ(notes, (std::vector<std::string>{"corr 21%", "overrides 1"}));
  // Six entries make a full list, the same limit the rule engine keeps, so neither call may add to
  // it.
  std::vector<std::string> full(6, "x");
  s.GetRule9NotesInfo(full);
  s.GetRule10NotesInfo(full);
  EXPECT_EQ(full.size(), 6u);
}

}  // namespace
