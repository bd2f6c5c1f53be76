// The logbook transformer.
#include <gtest/gtest.h>

#include <cstring>

#include "CLogBookTrnsFrmrRpt.h"
#include "MRXDate.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::expectRow;
using reporttest::reportDate;

namespace {

CLogBookTrnsFrmrRpt build(int fromDay, int toDay) {
  return CLogBookTrnsFrmrRpt(reportDate(fromDay), reportDate(toDay), 70, 140, 60);
}

reporttest::Day shifted(reporttest::Day day, int days) {
  int year = 0, month = 0, date = 0;
  CMRXDate::civilFromDays(CMRXDate::civilDays(day.year, day.month, day.day) + days, year, month, date);
  return {year, month, date};
}

void setTag(stDeviceObject& d, int table, int bit, const char* text) {
  std::strncpy(d.szGetAllNotes_$gettags[table][bit], text, stDeviceObject::kNoteSize);
}

TEST(LogBookTest, F1DayBlocks) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  const CLogBookTrnsFrmrRpt l = build(-2, 0);
  EXPECT_EQ(l.GetTotalDaysWithData(), 2);
  EXPECT_EQ(l.GetTotalWeeksWithData(), 1);
  EXPECT_EQ(l.GetMaxRows(), 2);
  const CReportTable& r = l.m_ppdDayRows;
  expectRow(r, 0, {1, 24, 1});
  expectRow(r, 1, {3, 1, 2024});
  expectRow(r, 9, {100, 0});
  expectRow(r, 11, {200, 0});
  expectRow(r, 26, {150});
  expectRow(r, 35, {45});
  expectRow(r, 51, {45});
  expectRow(r, 60, {4});
  expectRow(r, 76, {4});
  expectRow(r, 85, {2});
  expectRow(r, 101, {2});
  expectRow(r, 124, {9});
  expectRow(r, 126, {9});
  expectRow(r, 151, {0});
  expectRow(r, 152, {3, 2, 2024});
  expectRow(r, 165, {50, 0});
  expectRow(r, 177, {50});
  expectRow(r, 215, {3});
  expectRow(r, 227, {3});
  EXPECT_EQ(r.rowCount(), 303u);
  EXPECT_EQ(l.DayNotes(0), nullptr);
}

TEST(LogBookTest, MmolReadings) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  b.device().nGluUnits_$gunits = 0;
  const CLogBookTrnsFrmrRpt l = build(-2, 0);
  expectRow(l.m_ppdDayRows, 9, {5.6, 0});
  expectRow(l.m_ppdDayRows, 26, {8.35});
  expectRow(l.m_ppdDayRows, 165, {2.8, 0});
}

TEST(LogBookTest, EmptyRange) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  const CLogBookTrnsFrmrRpt l = build(-30, -20);
  EXPECT_EQ(l.GetTotalDaysWithData(), 0);
  EXPECT_EQ(l.GetTotalWeeksWithData(), 1);
  EXPECT_EQ(l.GetMaxRows(), 0);
  expectRow(l.m_ppdDayRows, 0, {1, 24, 1});
  EXPECT_EQ(l.m_ppdDayRows.at(1, 0), 0);
}

TEST(LogBookTest, HourCellsAndDoses) {
  DeviceBuilder b;
  const auto day = dayFromToday(-1);
  b.glucose(day, 7, 5, 101)
      .glucose(day, 7, 40, 102)
      .glucose(day, 7, 59, 103)
      .glucose(day, 23, 59, 104)
      .glucose(day, 24, 0, 105)
      .glucose(day, 5, 60, 106)
      .calcDose(day, 9, 0, 6, 8, 2, 4)      // meal 8, correction 2, IOB 4: bolus 3, no correction
      .calcDose(day, 10, 0, 6, 0, 127, 0)   // correction 127 without IOB gives nothing
      .calcDose(day, 11, 0, 6, 0, 10, 2, -3)
      .ketone(day, 12, 0, 0);
  const CLogBookTrnsFrmrRpt l = build(-1, -1);
  const CReportTable& r = l.m_ppdDayRows;
  // Day block at row 1: hour h is row 2 + h.
  expectRow(r, 9, {101, 102, 103, 0});
  expectRow(r, 25, {104, 0});
  expectRow(r, 7, {0});
  expectRow(r, 26, {103.5});  // all six readings, also those in no hour row
  expectRow(r, 1 + 51 + 9, {3});
  expectRow(r, 1 + 76 + 10, {0});
  expectRow(r, 1 + 76 + 11, {4});
  expectRow(r, 1 + 100, {4});
  expectRow(r, 1 + 126 + 11, {-1.5});
  expectRow(r, 1 + 150, {-1.5});
  expectRow(l.m_ppdKetoneRows, 14, {65535, 0});
  expectRow(l.m_ppdKetoneRows, 26, {65535});
  EXPECT_EQ(l.GetMaxRows(), 2);
}

TEST(LogBookTest, DayWithDosesOnlyHasABlockButNoTableRow) {
  DeviceBuilder b;
  b.logged(dayFromToday(-1), 8, 0, 0, 4);
  const CLogBookTrnsFrmrRpt l = build(-1, -1);
  EXPECT_EQ(l.GetTotalDaysWithData(), 1);
  EXPECT_EQ(l.GetMaxRows(), 0);
  expectRow(l.m_ppdDayRows, 26, {0});
  expectRow(l.m_ppdDayRows, 1 + 51 + 8, {2});
}

TEST(LogBookTest, WeeksCountFromTheStartDate) {
  DeviceBuilder b;
  b.glucose(dayFromToday(-20 + 13), 8, 0, 100).glucose(dayFromToday(-20 + 14), 8, 0, 100).ketone(dayFromToday(-20 + 14), 9, 0, 5);
  const CLogBookTrnsFrmrRpt l = build(-20, 0);
  EXPECT_EQ(l.GetTotalWeeksWithData(), 3);
  EXPECT_EQ(l.GetMaxRows(), 2);
}

// The meter's clock knows no daylight-saving time: on the days the clocks change (Europe on
// 29 March and 25 October 2026, North America on 8 March and 1 November) each reading stays in
// the hour and on the day the meter gave it, midnight splits the days, and the hour a change
// skips or shows twice holds what the meter put there.
TEST(LogBookTest, DaysOfAChangeOfTheClocksSplitAtTheMetersMidnight) {
  const reporttest::Day changes[] = {{2026, 3, 29}, {2026, 10, 25}, {2026, 3, 8}, {2026, 11, 1}};
  for (const reporttest::Day& day : changes) {
    SCOPED_TRACE(testing::Message() << day.month << "/" << day.day);
    const reporttest::Day before = shifted(day, -1), after = shifted(day, 1);
    DeviceBuilder b;
    b.glucose(before, 23, 59, 101)
        .glucose(day, 0, 0, 102)
        .glucose(day, 1, 30, 103)
        .glucose(day, 2, 30, 104)
        .glucose(day, 2, 45, 105)
        .glucose(day, 3, 30, 106)
        .glucose(day, 23, 59, 107)
        .glucose(after, 0, 0, 108);
    const CLogBookTrnsFrmrRpt l(CMRXDate(before.month, before.day, before.year),
                                CMRXDate(after.month, after.day, after.year), 70, 140, 60);
    ASSERT_EQ(l.GetTotalDaysWithData(), 3);
    const CReportTable& r = l.m_ppdDayRows;
    // Day k's block starts at row 1 + 151 k with its date; hour h is the row after it plus h.
    expectRow(r, 1, {static_cast<double>(before.month), static_cast<double>(before.day), 2026});
    expectRow(r, 2 + 23, {101, 0});
    expectRow(r, 152, {static_cast<double>(day.month), static_cast<double>(day.day), 2026});
    expectRow(r, 153 + 0, {102, 0});
    expectRow(r, 153 + 1, {103, 0});
    expectRow(r, 153 + 2, {104, 105, 0});
    expectRow(r, 153 + 3, {106, 0});
    expectRow(r, 153 + 23, {107, 0});
    expectRow(r, 152 + 25, {(102 + 103 + 104 + 105 + 106 + 107) / 6.0});
    expectRow(r, 303, {static_cast<double>(after.month), static_cast<double>(after.day), 2026});
    expectRow(r, 304 + 0, {108, 0});
  }
}

// A reading names its tag table by index: index t is row t of the device data's tag tables.
TEST(LogBookTest, NotesOfTheReadingsTagTable) {
  DeviceBuilder b;
  stDeviceObject& d = b.device();
  setTag(d, 0, 0, "Exercise");
  setTag(d, 0, 3, "Sick");
  setTag(d, 1, 0, "Other table");
  setTag(d, 1023, 10, "Last");
  const auto day = dayFromToday(-1);
  b.glucose(day, 8, 15, 100, 0, 0x9, 0)
      .glucose(day, 9, 0, 100, 0, 0x1, 1024)     // past the last table
      .glucose(day, 9, 1, 100, 0, 0x1, -7)
      .glucose(day, 9, 2, 100, 0, 0x400, 1023)
      .glucose(day, 9, 3, 100, 0, 0x3, 1);
  const CLogBookTrnsFrmrRpt l = build(-1, -1);
  const stNotesData* notes = l.DayNotes(0);
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(notes->noteCount, 4);
  EXPECT_EQ(notes->noteText[0], "Exercise");
  EXPECT_EQ(notes->noteText[1], "Sick");
  EXPECT_EQ(notes->noteTime[1], 495);
  EXPECT_EQ(notes->noteText[2], "Last");
  EXPECT_EQ(notes->noteText[3], "Other table");
  EXPECT_EQ(notes->noteTime[3], 543);
}

TEST(LogBookTest, AtMostFortyEightNotesADay) {
  DeviceBuilder b;
  setTag(b.device(), 1, 0, "A");
  for (int k = 0; k < 50; ++k) {
    b.glucose(dayFromToday(-1), 8, k, 100, 0, 1, 1);
  }
  const CLogBookTrnsFrmrRpt l = build(-1, -1);
  ASSERT_NE(l.DayNotes(0), nullptr);
  EXPECT_EQ(l.DayNotes(0)->noteCount, 48);
}

// More readings in one hour than a fixed cell would hold, and notes past the 90th day.
TEST(LogBookTest, CrowdedHourAndLongRanges) {
  DeviceBuilder b;
  setTag(b.device(), 1, 0, "A");
  for (int k = 0; k < 200; ++k) {
    b.glucose(dayFromToday(-1), 8, k % 60, 100 + k % 3);
  }
  for (int k = 0; k < 120; ++k) {
    b.glucose(dayFromToday(-300 + k), 8, 0, 120, 0, 1, 1);
  }
  const CLogBookTrnsFrmrRpt l = build(-300, -1);
  EXPECT_EQ(l.GetTotalDaysWithData(), 121);
  const size_t last = 1 + 151 * 120;
  // Hour 8 of the last day: 200 readings and the end element.
  ASSERT_EQ(l.m_ppdDayRows.rowWidth(last + 9), 201u);
  for (size_t k = 0; k < 200; ++k) {
    ASSERT_GE(l.m_ppdDayRows.at(last + 9, k), 100) << k;
  }
  EXPECT_EQ(l.m_ppdDayRows.at(last + 9, 200), 0);
  ASSERT_NE(l.DayNotes(119), nullptr);
  EXPECT_EQ(l.DayNotes(119)->noteText[0], "A");
}

}  // namespace
