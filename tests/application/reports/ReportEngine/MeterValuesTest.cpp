// Values from a meter that lie outside every meaningful range: the reports ignore or bound them
// and never read or write outside their tables.
#include <gtest/gtest.h>

#include <climits>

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

TEST(MeterValuesTest, ExtremeFieldsDoNotBreakAnyReport) {
  DeviceBuilder b;
  const auto day = dayFromToday(-1);
  b.glucose(day, 8, 0, 120)
      .glucose(day, INT_MAX, INT_MIN, 130, INT_MAX, INT_MAX, INT_MAX)
      .glucose(day, -5, 30, 140, 1, -1, INT_MIN)
      .ketone(day, 9, 0, INT_MAX)
      .calcDose(day, 10, 0, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX)
      .logged(day, 11, 0, INT_MAX, INT_MAX)
      .kind3(day, 12, 0, INT_MIN);
  stDeviceObject& d = b.device();
  // These two records are written directly behind the builder's own, past b.count(). Their dates
  // match no day of the range, so they must add neither a reading nor a day to the figures below.
  d.nRecordType_$result[b.count()] = INT_MAX;
  d.nYear_$result[b.count()] = INT_MAX;
  d.nDate_$result[b.count()] = INT_MAX;
  d.nRecordType_$result[b.count() + 1] = 0;
  d.nYear_$result[b.count() + 1] = INT_MAX;
  d.nMonth_$result[b.count() + 1] = INT_MIN;
  d.nDate_$result[b.count() + 1] = 3;

  // Start and end are the one day the builder filled, hence the day counts of 1 below.
  const CMRXDate start = reportDate(-1), end = reportDate(-1);
  const CSnapshotTransformer snapshot(start, end, 70, 180, 60, 70, 130, 90, 180);
  EXPECT_EQ(snapshot.m_dResultTable.at(0, 10), 3) << "the three readings of the day";
  const CModalDayTrnsFrmrRpt modal(start, end, 70, 180, 60);
  // The average of 120, 130 and 140: the readings at the hours INT_MAX and -5 still count in the
  // range figures.
  EXPECT_EQ(modal.m_dResultTable.at(2, 0), 130);
  const CMealEventTrnsFrmrRpt meal(start, end, 300, 660, 70, 130, 90, 180, 60);
  EXPECT_EQ(meal.GetNumberOfDaysCount(), 1);
  const CLogBookTrnsFrmrRpt logbook(start, end, 70, 180, 60);
  EXPECT_EQ(logbook.GetTotalDaysWithData(), 1);
  EXPECT_EQ(logbook.DayNotes(0), nullptr) << "tag tables outside 1-1024 have no texts";
  CDailyStatisticsTrnsFrmrRpt daily(start, end);
  EXPECT_EQ(daily.GetNumberOfDays(), 1);
  EXPECT_TRUE(daily.m_bHighKetone);
  // The day table is filled for the day given here, so this call has to come before m_ppdDayTable
  // is read.
  daily.GetDailyStatisticsDayAtrributes(start);
  EXPECT_GE(daily.m_ppdDayTable.at(2, 0), 3);
}

}  // namespace
