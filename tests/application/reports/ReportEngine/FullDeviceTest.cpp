// A device whose 1014 result slots are all used, one reading a day: every transformer covers the
// whole range without losing the oldest day and without running out of table.
#include <gtest/gtest.h>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CSnapshotTransformer.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::reportDate;

namespace {

// Fills the store with one reading at 8:00 on each of the 1014 days before today, then builds each
// transformer over exactly that range. The tests look mainly at the ends of the lists and tables,
// where a lost day or a short table would show.
constexpr int kDays = 1014;

class FullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Newest first, as a meter sends them; readings 100, 101, 102, 100, ...
    for (int k = 1; k <= kDays; ++k) {
      // The value follows k % 3, so yesterday (k = 1) reads 101 and the oldest day (k = 1014)
      // reads 100. As 1014 is 3 * 338, each value occurs equally often and the mean is exactly
      // 101.
      b.glucose(dayFromToday(-k), 8, 0, 100 + k % 3, 1);
    }
    ASSERT_EQ(b.count(), kDays);
  }
  DeviceBuilder b;
  const CMRXDate first = reportDate(-kDays), last = reportDate(-1);
};

TEST_F(FullDeviceTest, LogbookKeepsEveryDay) {
  const CLogBookTrnsFrmrRpt l(first, last, 70, 140, 60);
  EXPECT_EQ(l.GetTotalDaysWithData(), kDays);
  // 1014 days are 144 full weeks and 6 days, so the started week makes 145.
  EXPECT_EQ(l.GetTotalWeeksWithData(), 145);
  EXPECT_EQ(l.GetMaxRows(), 7);
  const reporttest::Day oldest = dayFromToday(-kDays);
  reporttest::expectRow(l.m_ppdDayRows, 1, {static_cast<double>(oldest.month), static_cast<double>(oldest.day),
                                            static_cast<double>(oldest.year)});
  // Row 0 is a header and each day takes 151 rows, so the last block starts at 1 + 151 * 1013 =
  // 152964. Its date row comes first, which puts hour 8 at offset 9.
  const size_t lastBlock = 1 + 151 * (kDays - 1);
  reporttest::expectRow(l.m_ppdDayRows, lastBlock + 9, {101, 0});
  EXPECT_EQ(l.m_ppdDayRows.rowCount(), lastBlock + 151);
}

TEST_F(FullDeviceTest, DailyStatisticsListsEveryDay) {
  const CDailyStatisticsTrnsFrmrRpt d(first, last);
  ASSERT_EQ(d.GetNumberOfDays(), kDays);
  const reporttest::Day oldest = dayFromToday(-kDays);
  EXPECT_EQ(d.m_ppnDayList.front().day, oldest.day);
  EXPECT_EQ(d.m_ppnDayList.front().month, oldest.month);
  EXPECT_EQ(d.m_ppnDayList.back().day, dayFromToday(-1).day);
}

TEST_F(FullDeviceTest, MealEventsOfEveryDayFitTheTable) {
  const CMealEventTrnsFrmrRpt m(first, last, 300, 660, 70, 180, 90, 180, 60);
  ASSERT_EQ(m.GetNumberOfDaysCount(), kDays);
  const CReportTable& t = m.m_dResultTable;
  // These rows come after two rows for each day: 2 * 1014 + 1 = 2029.
  reporttest::expectRow(t, 2 * kDays + 1, {0, 101});
  reporttest::expectRow(t, 2 * kDays + 2, {101, 0, 0, 0, 0}, 0.01);
  reporttest::expectRow(t, 2 * kDays + 3, {0, 101, 0, 0}, 0.01);
}

TEST_F(FullDeviceTest, SnapshotAndModalDayCountEveryReading) {
  const CSnapshotTransformer s(first, last, 70, 180, 60, 0, 0, 0, 0);
  EXPECT_EQ(s.m_dResultTable.at(0, 10), kDays);
  EXPECT_EQ(s.m_dResultTable.at(0, 12), 0);
  EXPECT_NEAR(s.m_dResultTable.at(0, 5), 101, 0.01);
  EXPECT_EQ(s.m_dResultTable.at(5, 4), 89) << "the last 90 days hold 89 readings (none today)";
  const CModalDayTrnsFrmrRpt m(first, last, 70, 180, 60);
  EXPECT_EQ(m.bucket(4).glucose.size(), static_cast<size_t>(kDays));
  // Readings are listed from row 19, so the last is in row 1032 and row 1033 must hold the closing
  // 0.
  EXPECT_EQ(m.m_dResultTable.at(19 + kDays - 1, 1), 8);
  EXPECT_EQ(m.m_dResultTable.at(19 + kDays, 0), 0);
}

}  // namespace
