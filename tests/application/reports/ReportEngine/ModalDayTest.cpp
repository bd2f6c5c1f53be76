// The modal-day transformer.
#include <gtest/gtest.h>

#include "CModalDayTrnsFrmrRpt.h"
#include "GlobalVariableClass.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::expectRow;
using reporttest::reportDate;

namespace {

TEST(ModalDayTest, F1MgdlFigures) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  CModalDayTrnsFrmrRpt m(reportDate(-2), reportDate(0), 70, 180, 60);
  const CReportTable& t = m.m_dResultTable;
  expectRow(t, 0, {0, 350, 50});
  expectRow(t, 1, {0, 24, 2});
  // The readings are 100 at 7:30, 200 at 9:15 and 50 at 12:00. Their mean is 350 / 3; the
  // deviation divides by all 3 readings, not by 2: sqrt(11666.67 / 3) = 62.361. Three readings
  // over 2 days make 1.5 a day.
  expectRow(t, 2, {116.6667, 200, 50, 62.3610, 1.5});
  // A column spans two hours, so 7:30 falls in column 3, 9:15 in 4 and 12:00 in 6.
  expectRow(t, 3, {0, 0, 0, 100, 200, 0, 50, 0, 0, 0, 0, 0});
  expectRow(t, 4, {0, 0, 0, 100, 200, 0, 50, 0, 0, 0, 0, 0});
  expectRow(t, 5, {0, 0, 0, 100, 200, 0, 50, 0, 0, 0, 0, 0});
  expectRow(t, 6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectRow(t, 7, {0, 0, 0, 0.5, 0.5, 0, 0.5, 0, 0, 0, 0, 0});
  expectRow(t, 8, {45, 0, 45, 0, 0, 0});
  expectRow(t, 9, {9, 3.5, 2, 9});
  expectRow(t, 10, {50, 39, 11});
  expectRow(t, 11, {9, 0, 0, 0, 9});
  expectRow(t, 12, {0, 4, 3, 0, 0});
  expectRow(t, 13, {0, 2, 0, 0, 0});
  // Each column is the sum of rows 11 to 13, for example 0 + 4 + 2 = 6 in column 1.
  expectRow(t, 14, {9, 6, 3, 0, 9});
  expectRow(t, 15, {0, 0, 0, 0, 0});
  expectRow(t, 16, {120, 120, 120, 120, 120});
  expectRow(t, 17, {0, 0, 0, 0, 0});
  expectRow(t, 18, {0, 0, 0, 0, 0});
  expectRow(t, 19, {100, 7, 30});
  expectRow(t, 20, {200, 9, 15});
  expectRow(t, 21, {50, 12, 0});
  EXPECT_EQ(t.at(22, 0), 0);
  EXPECT_EQ(m.bucket(3).glucose, std::vector<float>{100});
  EXPECT_EQ(m.bucket(4).minute, std::vector<float>{15});
}

TEST(ModalDayTest, F1MmolFigures) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  b.device().nGluUnits_$gunits = 0;
  CModalDayTrnsFrmrRpt m(reportDate(-2), reportDate(0), 3.9f, 10.0f, 3.3f);
  const CReportTable& t = m.m_dResultTable;
  expectRow(t, 0, {0, 19.4, 2.8});
  // The deviation is taken from the readings already rounded to 5.6, 11.1 and 2.8: sqrt(35.66 / 3)
  // = 3.4477. Dividing the mg/dL figure by 18 would give 3.4645 instead.
  expectRow(t, 2, {6.5, 11.1, 2.8, 3.4477, 1.5});
  expectRow(t, 16, {6.7, 6.7, 6.7, 6.7, 6.7});
  expectRow(t, 19, {5.6, 7, 30});
}

TEST(ModalDayTest, BucketsAndPeriodsAtTheirEdges) {
  DeviceBuilder b;
  const auto day = dayFromToday(-1);
  // Hour 24 goes into the last bucket with 23:30, not into the first bucket or a thirteenth. All
  // four readings, the one at minute 60 too, enter the average: 460 / 4 = 115.
  b.glucose(day, 23, 30, 100)
      .glucose(day, 24, 0, 110)
      .glucose(day, 5, 60, 120)
      .glucose(day, 6, 0, 130)
      .logged(day, 24, 0, 1, 10)
      .calcDose(day, 12, 0, 2, 2, 0, 0, 0, 551)
      .calcDose(day, 13, 0, 2, 2, 0, 0, 0, 550);
  CModalDayTrnsFrmrRpt m(reportDate(-1), reportDate(-1), 70, 180, 60);
  const CReportTable& t = m.m_dResultTable;
  EXPECT_EQ(m.bucket(11).glucose, (std::vector<float>{100, 110}));
  EXPECT_EQ(m.bucket(3).glucose, std::vector<float>{130});
  EXPECT_TRUE(m.bucket(2).glucose.empty()) << "minute 60 is in no bucket";
  EXPECT_EQ(t.at(2, 0), 115) << "but in the range figures";
  // 550 is the largest carbohydrate amount that counts; the 551 at noon is left out.
  expectRow(t, 8, {550, 0, 0, 550, 0, 0});
  EXPECT_EQ(t.at(9, 0), 5) << "long-acting at hour 24 counts per day";
  expectRow(t, 11, {0, 0, 0, 0, 0});
}

TEST(ModalDayTest, CalculatorSettingsByPeriod) {
  struct Case {
    int corsetup, status, corrEntry, lowSingle, highSingle, byTime;
    std::vector<double> ratio, target, high, factor;
  };
  // Columns 0 and 4 both show element 4 of a setting made by time of day, since the night lies at
  // both ends of the axis; columns 1 to 3 show their own element. Element 0 is the single value,
  // repeated in all five columns. So the ratios 10 to 14 give 14, 11, 12, 13, 14.
  const Case cases[] = {
      // Grams ratio by time of day; single range 70-180; single correction factor.
      {1, 2, 1, 70, 180, 0, {14, 11, 12, 13, 14}, {70, 70, 70, 70, 70}, {180, 180, 180, 180, 180}, {40, 40, 40, 40, 40}},
      // A single range outside 70..180 leaves the target rows alone.
      {1, 2, 1, 65, 180, 0, {14, 11, 12, 13, 14}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {40, 40, 40, 40, 40}},
      // By time of day the range is taken whatever its values.
      {0, 1, 0, 65, 180, 1, {0, 0, 0, 0, 0}, {64, 61, 62, 63, 64}, {194, 191, 192, 193, 194}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DeviceBuilder b;
    stDeviceObject& d = b.device();
    d.nCorrectionSetUpStatus_$corsetup = c.corsetup;
    d.nStatusInsulinCalculator_$insenbl = c.status;
    d.nCorrEntry_$corentry = c.corrEntry;
    d.nSetCarbRatioByTimeDay_$carbgm = 1;
    d.nSettrgtTypeByTimeDay_$bgtgrng = c.byTime;
    for (int k = 0; k < 5; ++k) {
      d.nCarbRatioPerGrams_$carbgm[k] = 10 + k;
      d.nTargetRatioLowRange_$bgtgrng[k] = k == 0 ? c.lowSingle : 60 + k;
      d.nTargetRatioHighRange_$bgtgrng[k] = k == 0 ? c.highSingle : 190 + k;
      d.nDropRatio_$bgdrop[k] = 40;
    }
    CModalDayTrnsFrmrRpt m(reportDate(-1), reportDate(-1), 70, 180, 60);
    const CReportTable& t = m.m_dResultTable;
    for (int col = 0; col < 5; ++col) {
      SCOPED_TRACE(col);
      EXPECT_EQ(t.at(15, col), c.ratio[col]);
      EXPECT_EQ(t.at(16, col), c.target[col]);
      EXPECT_EQ(t.at(17, col), c.high[col]);
      EXPECT_EQ(t.at(18, col), c.factor[col]);
    }
  }
}

class ModalDayNotesTest : public ::testing::Test {
 protected:
  // The language sits in a singleton that outlives the test; a left-over 18 would reorder the
  // notes of later tests.
  void TearDown() override { GlobalVariableClass::sharedGlobalVariableClass().setIRealApplicationLanguage(0); }
  DeviceBuilder b;
};

TEST_F(ModalDayNotesTest, HypoglycaemiaVariabilityAndHighReadingsByPeriod) {
  const auto day = dayFromToday(-1);
  // Two readings below 60 make the Morning note, while the single 40 in the Evening makes none.
  // That 40 and the 300 give the variability note. Both Midday readings exceed 180, hence 100%; in
  // the Evening it is one of two, which is not enough.
  b.glucose(day, 7, 0, 50).glucose(day, 8, 0, 55).glucose(day, 12, 0, 200).glucose(day, 13, 0, 250)
      .glucose(day, 17, 0, 40).glucose(day, 18, 0, 300);
  CModalDayTrnsFrmrRpt m(reportDate(-1), reportDate(-1), 70, 180, 60);
  std::vector<std::string> notes;
  m.GetRule1NotesInfo(notes);
  EXPECT_EQ(notes, std::vector<std::string>{"hypo 2 below 60 in Morning"});
  notes.clear();
  m.GetRule6NotesInfo(notes);
  EXPECT_EQ(notes, std::vector<std::string>{"varies in Evening"});
  notes.clear();
  m.GetRule7NotesInfo(notes);
  EXPECT_EQ(notes, std::vector<std::string>{"high Midday 100% of 70-180 Midday"});
}

TEST_F(ModalDayNotesTest, LanguageEighteenNamesThePeriodFirst) {
  // The fixed words of the note stay in place and only the arguments change order: period, count,
  // limit.
  GlobalVariableClass::sharedGlobalVariableClass().setIRealApplicationLanguage(18);
  b.glucose(dayFromToday(-1), 23, 0, 50).glucose(dayFromToday(-1), 1, 0, 50);
  CModalDayTrnsFrmrRpt m(reportDate(-1), reportDate(-1), 70, 180, 60);
  std::vector<std::string> notes;
  m.GetRule1NotesInfo(notes);
  EXPECT_EQ(notes, std::vector<std::string>{"hypo Night below 2 in 60"});
}

TEST_F(ModalDayNotesTest, MmolNotesWriteTheLimitsWithOneDecimal) {
  b.device().nGluUnits_$gunits = 0;
  b.glucose(dayFromToday(-1), 23, 0, 50).glucose(dayFromToday(-1), 1, 0, 250);
  CModalDayTrnsFrmrRpt m(reportDate(-1), reportDate(-1), 3.9f, 10.0f, 3.3f);
  std::vector<std::string> notes;
  m.GetRule7NotesInfo(notes);
  EXPECT_TRUE(notes.empty()) << "50 % above is not more than half";
  DeviceBuilder again;
  again.device().nGluUnits_$gunits = 0;
  // Only the two 40s count as low, so the 50 of the first builder is gone. Two of four readings
  // are high, again just half, so rule 7 adds nothing; it also leaves the note of rule 1 in the
  // vector.
  again.glucose(dayFromToday(-1), 23, 0, 250).glucose(dayFromToday(-1), 1, 0, 250).glucose(dayFromToday(-1), 2, 0, 40)
      .glucose(dayFromToday(-1), 3, 0, 40);
  CModalDayTrnsFrmrRpt n(reportDate(-1), reportDate(-1), 3.9f, 10.0f, 3.3f);
  n.GetRule1NotesInfo(notes);
  n.GetRule7NotesInfo(notes);
  EXPECT_EQ(notes, (std::vector<std::string>{"hypo 2 below 3.3 in Night"}));
}

TEST(ModalDayTest, EmptyRangeKeepsAxesAndSettings) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  CModalDayTrnsFrmrRpt m(reportDate(-40), reportDate(-30), 70, 180, 60);
  const CReportTable& t = m.m_dResultTable;
  expectRow(t, 0, {0, 350, 50});
  for (int row = 2; row <= 14; ++row) {
    for (int col = 0; col < 12; ++col) {
      // Comparing with 0 also catches an average divided by zero readings, because NaN equals
      // nothing.
      ASSERT_EQ(t.at(row, col), 0) << row << "," << col;
    }
  }
  expectRow(t, 16, {120, 120, 120, 120, 120});
  EXPECT_EQ(t.at(19, 0), 0);
  std::vector<std::string> notes;
  m.GetRule1NotesInfo(notes);
  m.GetRule6NotesInfo(notes);
  m.GetRule7NotesInfo(notes);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
