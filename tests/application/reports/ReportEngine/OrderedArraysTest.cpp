// The ordered record arrays and the basic statistics.
#include <gtest/gtest.h>

#include <vector>

#include "CBaseTransfrmr.h"
#include "CTransformer.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;

namespace {

// The expected figures for one list of values. The total is a double and is compared as one, while
// the other figures are floats.
struct StatsCase {
  std::vector<float> values;
  double total;
  float average, highest, lowest, deviation;
};

// The deviation divides by the count, not by the count less one: 100 and 200 lie 50 from their
// average of 150, so the result is 50. An empty list gives 0 for every figure. The highest value
// never falls below 0, so -3 and -1 give 0, while their lowest is still -3.
TEST(CTransformerTest, FiguresOfSmallLists) {
  const StatsCase cases[] = {
      {{}, 0, 0, 0, 0, 0},
      {{5}, 5, 5, 5, 5, 0},
      {{100, 200}, 300, 150, 200, 100, 50},
      {{-3, -1}, -4, -2, 0, -3, 1},
      {{100, 200, 50}, 350, 116.666664f, 200, 50, 62.360958f},
      {{7, 7, 7, 7}, 28, 7, 7, 7, 0},
  };
  for (const StatsCase& c : cases) {
    const int n = static_cast<int>(c.values.size());
    SCOPED_TRACE(n);
    EXPECT_DOUBLE_EQ(CTransformer::FindTotal(c.values.data(), n), c.total);
    EXPECT_FLOAT_EQ(CTransformer::FindAverage(c.values.data(), n), c.average);
    EXPECT_FLOAT_EQ(CTransformer::FindHighest(c.values.data(), n), c.highest);
    EXPECT_FLOAT_EQ(CTransformer::FindLowest(c.values.data(), n), c.lowest);
    EXPECT_NEAR(CTransformer::FindStddeviation(c.values.data(), n), c.deviation, 1e-4);
  }
}

// Each test gets its own builder, but the ordered arrays are static members of CBaseTransfrmr and
// outlive a test. A test therefore has to fill the builder and then build the arrays before it
// reads a slot. Records are packed against the end, so kLast is the slot of the newest one.
class OrderedArraysTest : public ::testing::Test {
 protected:
  DeviceBuilder builder;
  static constexpr int kLast = CBaseTransfrmr::kSlots - 1;
  void order() { CBaseTransfrmr::SetOrderedDeviceData(builder.device()); }
};

// Since the arrays are shared, a build without records has to leave zeros in the slots whatever an
// earlier build put there.
TEST_F(OrderedArraysTest, EmptyDeviceGivesEmptySlots) {
  order();
  for (int i = 0; i < CBaseTransfrmr::kSlots; ++i) {
    ASSERT_EQ(CBaseTransfrmr::m_fOrdered_RecordType_$result[i], 0.0f);
    ASSERT_EQ(CBaseTransfrmr::m_fGluValue[i], 0.0f);
    ASSERT_EQ(CBaseTransfrmr::m_fOrdered_Date_$result[i], 0.0f);
    ASSERT_EQ(CBaseTransfrmr::m_lOrdered_DateTimeId[i], 0);
  }
}

// The readings go in as today, five days ago, yesterday and must come out as 110, 120, 130 in the
// last three slots. The zero in the slot before them shows that nothing else was placed.
TEST_F(OrderedArraysTest, RecordsEndUpOldestFirstAfterTheEmptySlots) {
  builder.glucose(dayFromToday(0), 8, 0, 130).glucose(dayFromToday(-5), 8, 0, 110).glucose(dayFromToday(-1), 23, 59, 120);
  order();
  EXPECT_EQ(CBaseTransfrmr::m_fGluValue[kLast - 2], 110.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fGluValue[kLast - 1], 120.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fGluValue[kLast], 130.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_Hour_$result[kLast - 1], 23.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fGluValue[kLast - 3], 0.0f);
}

// Records of the same minute: their order comes from the exchange sort and the run reversal.
TEST_F(OrderedArraysTest, SameMinuteRecordsKeepTheirFixedOrder) {
  struct Case {
    std::vector<int> deviceOrder;  // glucose values in device order; 1xx share one minute
    std::vector<int> expected;     // the last slots, oldest first
  };
  const Case cases[] = {
      // A run that reaches the last slot is left as the sort made it.
      {{101, 102, 103}, {103, 102, 101}},
      {{300, 101, 102, 103}, {103, 102, 101, 300}},
      // A run that closes before the last two slots is reversed.
      {{400, 300, 101, 102, 103}, {101, 102, 103, 300, 400}},
  };
  for (const Case& c : cases) {
    DeviceBuilder fresh;
    for (int value : c.deviceOrder) {
      // Values from 300 up get a minute of their own, 300 at 9:03 and 400 at 9:04, so they sort
      // after the 1xx values, which all fall on 9:00.
      const int minute = value >= 300 ? value / 100 : 0;
      fresh.glucose(dayFromToday(-1), 9, minute, value);
    }
    CBaseTransfrmr::SetOrderedDeviceData(fresh.device());
    const int first = CBaseTransfrmr::kSlots - static_cast<int>(c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(CBaseTransfrmr::m_fGluValue[first + k], static_cast<float>(c.expected[k])) << k;
    }
  }
}

// The records are a minute apart in the order they are added, so slot first + k holds the record
// added as number k and each rule can be checked by position.
TEST_F(OrderedArraysTest, FillRules) {
  const auto day = dayFromToday(-1);
  builder.controlSolution(day, 6, 0, 180)
      .ketone(day, 6, 1, 0)
      .ketone(day, 6, 2, 14)
      .calcDose(day, 6, 3, 10, 4, 101, 2, 3)
      .calcDose(day, 6, 4, 10, 4, -101, 2)
      .calcDose(day, 6, 5, 10, 4, 100, 2)
      .calcDose(day, 6, 6, 10, 4, -100, 2);
  order();
  const int first = CBaseTransfrmr::kSlots - builder.count();
  EXPECT_EQ(CBaseTransfrmr::m_fGluValue[first], 0.0f) << "control solution is no reading";
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_K_$result[first], 0.0f);
  // The marker can be compared exactly: above 16777216 a float holds only even whole numbers, and
  // this one is even.
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_K_$result[first + 1], -19237292.0f) << "no-value ketone keeps its marker";
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_K_$result[first + 2], 14.0f);
  // A correction is kept up to 100 in either direction and becomes 0 beyond that, so 101 and -101
  // are cleared while 100 and -100 stay.
  const float expectedCorrections[] = {0, 0, 100, -100};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(CBaseTransfrmr::m_fOrdered_CorrVal_$result[first + 3 + k], expectedCorrections[k]) << k;
  }
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_OverRideVal_$result[first + 3], 3.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_IOB_$result[first + 3], 2.0f);
  // The device data is only read.
  EXPECT_EQ(builder.device().nCorrVal_$result[3], 101);
  EXPECT_EQ(builder.device().nCorrVal_$result[4], -101);
}

// With the icon status at 0, correction, override, insulin on board and carbohydrates read 0, but
// the meal insulin of 4 remains. The build also reports calculator status 0 in its own static
// member and leaves the 2 in the device data alone.
TEST_F(OrderedArraysTest, HiddenInsulinInformationClearsTheCalculatorColumnsOnly) {
  builder.device().nInsCalIconStatus_$inslock = 0;
  builder.calcDose(dayFromToday(-1), 6, 0, 10, 4, 6, 2, 3, 40);
  order();
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_CorrVal_$result[kLast], 0.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_OverRideVal_$result[kLast], 0.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_IOB_$result[kLast], 0.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_GB_$result[kLast], 0.0f);
  EXPECT_EQ(CBaseTransfrmr::m_fOrdered_MealInsulin_$result[kLast], 4.0f);
  EXPECT_EQ(CBaseTransfrmr::m_nStatusInsCalc, 0);
  EXPECT_EQ(builder.device().nStatusInsulinCalculator_$insenbl, 2) << "the device data keeps its status";
}

// The column is filled only for calculator status 2 together with food entry 0 or 1. Status 1, or
// food entry 2, gives 0 although the record carries 45.
TEST_F(OrderedArraysTest, CarbohydrateColumnByCalculatorAndFoodEntry) {
  struct Case {
    int status, food, expected;
  };
  for (const Case& c : {Case{2, 0, 45}, Case{2, 1, 45}, Case{1, 0, 0}, Case{2, 2, 0}}) {
    DeviceBuilder fresh;
    fresh.device().nStatusInsulinCalculator_$insenbl = c.status;
    fresh.device().nCalculateFoodEnter_$calfdent = c.food;
    fresh.calcDose(dayFromToday(-1), 6, 0, 10, 4, 0, 0, 0, 45);
    // The same 45 is put in this field too, so both food settings that fill the column expect one
    // number.
    fresh.device().nInsulinStyleData[0] = 45;
    CBaseTransfrmr::SetOrderedDeviceData(fresh.device());
    EXPECT_EQ(CBaseTransfrmr::m_fOrdered_GB_$result[kLast], static_cast<float>(c.expected))
        << c.status << "/" << c.food;
  }
}

// The device data stays in mg/dL and the build divides by about 18 and rounds to one decimal: 100
// gives 5.56 and so 5.6, 50 gives 2.8 and 350 gives 19.4.
TEST_F(OrderedArraysTest, MmolMeterReadsOneDecimalValuesMadeFromTheDeviceData) {
  builder.device().nGluUnits_$gunits = 0;
  builder.glucose(dayFromToday(-1), 8, 0, 100).glucose(dayFromToday(-1), 9, 0, 50).glucose(dayFromToday(-1), 10, 0, 350);
  order();
  EXPECT_FLOAT_EQ(CBaseTransfrmr::m_fGluValue[kLast - 2], 5.6f);
  EXPECT_FLOAT_EQ(CBaseTransfrmr::m_fGluValue[kLast - 1], 2.8f);
  EXPECT_FLOAT_EQ(CBaseTransfrmr::m_fGluValue[kLast], 19.4f);
}

}  // namespace
