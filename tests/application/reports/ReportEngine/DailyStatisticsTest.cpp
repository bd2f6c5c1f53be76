// The daily-statistics transformer.
#include <gtest/gtest.h>

#include <cstring>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "ReportDigest.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::expectRow;
using reporttest::reportDate;

namespace {

void setTag(stDeviceObject& d, int table, int bit, const char* text) {
  std::strncpy(d.szGetAllNotes_$gettags[table][bit], text, stDeviceObject::kNoteSize);
}

// A transformer over one day, with that day computed, as the report pages use it.
struct OneDay {
  explicit OneDay(int n) : stats(reportDate(n), reportDate(n)) { stats.GetDailyStatisticsDayAtrributes(reportDate(n)); }
  CDailyStatisticsTrnsFrmrRpt stats;
};

TEST(DailyStatisticsTest, F1Day) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  CDailyStatisticsTrnsFrmrRpt range(reportDate(-2), reportDate(0));
  EXPECT_EQ(range.GetNumberOfDays(), 2);
  EXPECT_FALSE(range.m_bModerateKetone);
  EXPECT_FALSE(range.m_bHighKetone);
  EXPECT_TRUE(range.m_arrRowNotes.empty());

  range.GetDailyStatisticsDayAtrributes(reportDate(-2));
  const CReportTable& t = range.m_ppdDayTable;
  expectRow(t, 0, {0, 24, 2});
  expectRow(t, 1, {0, 350, 70});
  expectRow(t, 2, {4});
  expectRow(t, 3, {450, 480, 555, 1320});
  expectRow(t, 4, {100, 0, 0, 0, 0, 0});
  expectRow(t, 5, {0, 45, 4, 2, 0, 0});
  expectRow(t, 6, {200, 0, 0, 0, 0, 0});
  expectRow(t, 7, {0, 0, 0, 0, 9, 0});
  expectRow(t, 8, {150, 45, 4, 2, 9, 0, 0});
  EXPECT_EQ(range.m_arrRowNotes, std::vector<std::string>(4, " "));
  EXPECT_EQ(range.m_pDayNotes, nullptr);
}

TEST(DailyStatisticsTest, MmolAxesAndReadings) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  b.device().nGluUnits_$gunits = 0;
  const OneDay day(-1);
  expectRow(day.stats.m_ppdDayTable, 1, {0, 19.4, 2.8});
  expectRow(day.stats.m_ppdDayTable, 4, {2.8, 0, 0, 0, 0, 0});
  expectRow(day.stats.m_ppdDayTable, 5, {0, 0, 3, 0, 0, 0});
}

TEST(DailyStatisticsTest, OneReading) {
  DeviceBuilder b;
  b.glucose(dayFromToday(-1), 8, 30, 123);
  const OneDay day(-1);
  const CReportTable& t = day.stats.m_ppdDayTable;
  expectRow(t, 2, {1});
  expectRow(t, 3, {510});
  expectRow(t, 4, {123, 0, 0, 0, 0, 0});
  expectRow(t, 5, {123, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(day.stats.m_arrRowNotes, std::vector<std::string>{" "});
}

TEST(DailyStatisticsTest, RecordsOfOneMinuteShareARow) {
  DeviceBuilder b;
  const auto d = dayFromToday(-1);
  b.glucose(d, 8, 0, 150).calcDose(d, 8, 0, 10, 6, 4, 0, 2, 30).logged(d, 8, 0, 0, 2).kind3(d, 8, 0, 2)
      .logged(d, 21, 0, 1, 20);
  const OneDay day(-1);
  const CReportTable& t = day.stats.m_ppdDayTable;
  expectRow(t, 2, {2});
  expectRow(t, 3, {480, 1260});
  expectRow(t, 4, {150, 30, 5, 2, 0, 1});
  expectRow(t, 5, {0, 0, 0, 0, 10, 0});
  expectRow(t, 6, {150, 30, 5, 2, 10, 1, 0});
}

TEST(DailyStatisticsTest, NotesMakeRowsOfTheirOwn) {
  DeviceBuilder b;
  setTag(b.device(), 4, 0, "Exercise");
  setTag(b.device(), 4, 1, "Twelve chars");
  setTag(b.device(), 4, 2, "Eleven char");
  b.glucose(dayFromToday(-1), 8, 0, 150, 0, 0x7, 4);
  const OneDay day(-1);
  const CReportTable& t = day.stats.m_ppdDayTable;
  expectRow(t, 2, {3});
  expectRow(t, 3, {480, 480, 480});
  expectRow(t, 4, {150, 0, 0, 0, 0, 0});
  expectRow(t, 5, {0, 0, 0, 0, 0, 0});
  expectRow(t, 7, {150, 0, 0, 0, 0, 0, 3});
  // Whole, however long: the page fits them to their cells.
  EXPECT_EQ(day.stats.m_arrRowNotes, (std::vector<std::string>{"Exercise", "Twelve chars", "Eleven char"}));
}

TEST(DailyStatisticsTest, DayWithoutNotesDropsThePreviousDaysNotes) {
  DeviceBuilder b;
  setTag(b.device(), 1, 0, "Sick");
  b.glucose(dayFromToday(-2), 8, 0, 150, 0, 1, 1).glucose(dayFromToday(-1), 8, 0, 150);
  CDailyStatisticsTrnsFrmrRpt range(reportDate(-2), reportDate(-1));
  range.GetDailyStatisticsDayAtrributes(reportDate(-2));
  ASSERT_NE(range.m_pDayNotes, nullptr);
  range.GetDailyStatisticsDayAtrributes(reportDate(-1));
  EXPECT_EQ(range.m_pDayNotes, nullptr);
}

TEST(DailyStatisticsTest, KetoneFlags) {
  struct Case {
    int ketone;
    bool moderate, high;
  };
  for (const Case& c : {Case{9, false, false}, Case{10, true, false}, Case{27, true, false}, Case{28, false, true},
                        Case{0, false, false}, Case{2000000000, false, true}}) {
    DeviceBuilder b;
    b.ketone(dayFromToday(-1), 8, 0, c.ketone);
    CDailyStatisticsTrnsFrmrRpt range(reportDate(-1), reportDate(-1));
    SCOPED_TRACE(c.ketone);
    EXPECT_EQ(range.GetNumberOfDays(), 1);
    EXPECT_EQ(range.m_bModerateKetone, c.moderate);
    EXPECT_EQ(range.m_bHighKetone, c.high);
  }
}

// With the calculator on, every calculator dose carries a carbohydrate value, 0 when it has
// none, and so makes a row; with it off a dose that gives nothing else is no data.
TEST(DailyStatisticsTest, CarbohydrateOfEveryDoseWhenTheCalculatorIsOn) {
  for (int status : {0, 2}) {
    DeviceBuilder b;
    b.device().nStatusInsulinCalculator_$insenbl = status;
    b.calcDose(dayFromToday(-1), 8, 0, 10, 0, 0, 0);
    const OneDay day(-1);
    SCOPED_TRACE(status);
    EXPECT_EQ(day.stats.GetNumberOfDays(), status != 0 ? 1 : 0);
    expectRow(day.stats.m_ppdDayTable, 2, {status != 0 ? 1.0 : 0.0});
  }
}

// A day with more moments than a fixed table would hold.
TEST(DailyStatisticsTest, CrowdedDay) {
  DeviceBuilder b;
  setTag(b.device(), 1, 0, "A");
  setTag(b.device(), 1, 1, "B");
  for (int k = 0; k < 1014; ++k) {
    b.glucose(dayFromToday(-1), (k / 60) % 24, k % 60, 100, 0, k < 40 ? 3 : 0, 1);
  }
  const OneDay day(-1);
  const CReportTable& t = day.stats.m_ppdDayTable;
  // 48 notes a day: the first 24 tagged readings with two notes each, one extra row each.
  EXPECT_EQ(t.at(2, 0), 1014 + 24);
  EXPECT_EQ(day.stats.m_arrRowNotes.size(), 1014u + 24);
  EXPECT_EQ(t.at(3, 1037), 16 * 60 + 53) << "every row time is listed";
  EXPECT_EQ(t.at(4 + 1038, 0), 100) << "the summary after the last row";
  EXPECT_EQ(t.at(4 + 1038, 6), 48);
}

}  // namespace

namespace {

// The table, notes and day flags a report holds, as one number.
uint64_t dayState(const CDailyStatisticsTrnsFrmrRpt& s) {
  reporttest::Digest d;
  d.add(s.m_ppdDayTable);
  d.add(s.m_pDayNotes.get());
  d.add(s.m_bDayModerateKetone);
  d.add(s.m_bDayHighKetone);
  return d.value();
}

// Listing the days of its range leaves a report holding the last day it looked at, computed in
// full (with or without data), and no row texts, as a page may read it before choosing a day.
TEST(DailyStatisticsTest, AReportJustMadeHoldsTheLastDayItLookedAt) {
  for (const bool lastDayHasData : {true, false}) {
    DeviceBuilder b;
    setTag(b.device(), 2, 0, "Walk");
    setTag(b.device(), 2, 1, "Sick");
    b.glucose(dayFromToday(-3), 9, 0, 140, 0, 0b1, 2).ketone(dayFromToday(-2), 7, 0, 30);
    if (lastDayHasData) {
      b.glucose(dayFromToday(-1), 8, 0, 150, 0, 0b11, 2).ketone(dayFromToday(-1), 8, 0, 12);
    } else {
      b.controlSolution(dayFromToday(-1), 8, 0, 120);
    }
    const CDailyStatisticsTrnsFrmrRpt range(reportDate(-3), reportDate(-1));
    SCOPED_TRACE(lastDayHasData);
    EXPECT_EQ(range.GetNumberOfDays(), lastDayHasData ? 3 : 2);
    EXPECT_TRUE(range.m_bHighKetone);
    EXPECT_EQ(range.m_bModerateKetone, lastDayHasData);
    EXPECT_TRUE(range.m_arrRowNotes.empty());
    EXPECT_EQ(range.m_pDayNotes != nullptr, lastDayHasData);
    EXPECT_EQ(range.m_ppdDayTable.at(2, 0), lastDayHasData ? 2 : 0) << "rows of the last day";

    CDailyStatisticsTrnsFrmrRpt chosen(reportDate(-3), reportDate(-1));
    chosen.GetDailyStatisticsDayAtrributes(reportDate(-3));
    chosen.m_bDayModerateKetone = chosen.m_bDayHighKetone = false;
    chosen.GetDailyStatisticsDayAtrributes(reportDate(-1));
    EXPECT_EQ(dayState(range), dayState(chosen));
  }
}

}  // namespace
