// The observation rule engine over the transformers of one period.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CRuleEngine.h"
#include "CSnapshotTransformer.h"
#include "ReportTestSupport.h"

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using reporttest::reportDate;

namespace {

using Notes = std::vector<std::string>;

// Builds the transformers of the period as the snapshot's notes box does and runs the rules.
Notes notesFor(int fromDay, int toDay, bool insulinRules, float previous, float low = 70, float high = 180,
               float hypo = 60, bool mealTargets = false) {
  const CMRXDate start = reportDate(fromDay), end = reportDate(toDay);
  // A factor of 0 zeroes the snapshot's four meal targets, which switches its meal counting off.
  // The meal transformer below gets real targets either way.
  const float m = mealTargets ? 1.0f : 0.0f;
  const CSnapshotTransformer snapshot(start, end, low, high, hypo, 70 * m, 130 * m, 90 * m, 180 * m);
  const CModalDayTrnsFrmrRpt modal(start, end, low, high, hypo);
  const CMealEventTrnsFrmrRpt meal(start, end, 660, 900, 70, 130, 90, 180, hypo);
  const CDailyStatisticsTrnsFrmrRpt daily(start, end);
  // Starts with an entry that no expectation lists, so every comparison also shows that
  // ExecuteRules clears the list first.
  Notes notes{"left over"};
  CRuleEngine().ExecuteRules(snapshot, modal, meal, insulinRules, previous, notes, daily);
  return notes;
}

// The correction share compares 2.0 units on one day with 18.0 units over two days: 2 / 9 = 22 %.
// Today is the day without insulin.
TEST(RuleEngineTest, F1Notes) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  EXPECT_EQ(notesFor(-2, 0, true, 0), (Notes{"few 100%", "no insulin 1 day", "corr 22%", "closing"}));
  // With a previous figure of 2.0 the period's 1.5 readings a day are 25 % less; a previous figure
  // of 0 gives no testing note.
  EXPECT_EQ(notesFor(-2, 0, true, 2.0f),
            (Notes{"few 100%", "no insulin 1 day", "corr 22%", "testing 25% less", "closing"}));
  // A legacy meter (switch off) gets no insulin notes.
  EXPECT_EQ(notesFor(-2, 0, false, 0), (Notes{"few 100%", "closing"}));
}

// One day without insulin takes the singular text, more days the plural one.
TEST(RuleEngineTest, DaysWithoutInsulinNoteCountsItsDays) {
  struct Case {
    int fromDay;
    std::string note;
  };
  // F1 has insulin yesterday and the day before, so today always counts and each earlier start
  // adds one more day.
  const Case cases[] = {{-2, "no insulin 1 day"}, {-3, "no insulin 2 days"}, {-4, "no insulin 3 days"}};
  for (const Case& c : cases) {
    DeviceBuilder b;
    reporttest::buildF1(b);
    const Notes notes = notesFor(c.fromDay, 0, true, 0);
    EXPECT_NE(std::find(notes.begin(), notes.end(), c.note), notes.end()) << c.fromDay;
  }
}

// The insulin rules are asked for here, yet the hidden icon alone gives the same list as a meter
// without them.
TEST(RuleEngineTest, HiddenInsulinInformationSkipsTheInsulinRules) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  b.device().nInsCalIconStatus_$inslock = 0;
  EXPECT_EQ(notesFor(-2, 0, true, 0), (Notes{"few 100%", "closing"}));
  EXPECT_EQ(b.device().nStatusInsulinCalculator_$insenbl, 2) << "asking changes nothing";
}

TEST(RuleEngineTest, TestingFrequencyAgainstThePreviousPeriod) {
  struct Case {
    float previous;
    Notes notes;
  };
  // The F1 period has 1.5 readings per day with readings.
  const Case cases[] = {
      {1.0f, {"few 100%", "testing 50% more", "closing"}},
      {1.36f, {"few 100%", "testing 10% more", "closing"}},
      {1.5f, {"few 100%", "closing"}},
      {2.0f, {"few 100%", "testing 25% less", "closing"}},
  };
  // The change is relative to the previous figure: 1.5 / 1.36 is 1.103, hence 10 % more. Equal
  // figures give no note.
  for (const Case& c : cases) {
    DeviceBuilder b;
    reporttest::buildF1(b);
    EXPECT_EQ(notesFor(-2, 0, false, c.previous), c.notes) << c.previous;
  }
}

// The period ends before the first F1 record, so 0 readings against 2.0 make 100 % less, and
// neither the average nor the few-readings note appears.
TEST(RuleEngineTest, EmptyPeriodAgainstAPreviousOne) {
  DeviceBuilder b;
  reporttest::buildF1(b);
  EXPECT_EQ(notesFor(-40, -30, false, 2.0f), (Notes{"testing 100% less", "closing"}));
}

TEST(RuleEngineTest, AverageOutOfRangeSuppressesFewReadings) {
  struct Case {
    int units, reading;
    Notes notes;
  };
  // The target range passed in is wide on purpose: 181 and 109 both lie within 70-250 and still
  // give the average note. Readings are entered in mg/dL for either unit; 117 becomes 6.5 mmol/L.
  for (const Case& c : {Case{1, 181, {"average out", "closing"}}, Case{1, 180, {"few 100%", "closing"}},
                        Case{1, 109, {"average out", "closing"}}, Case{0, 199, {"average out mmol", "closing"}},
                        Case{0, 117, {"few 100%", "closing"}}}) {
    DeviceBuilder b;
    b.device().nGluUnits_$gunits = c.units;
    b.glucose(dayFromToday(-1), 8, 0, c.reading);
    const float low = c.units ? 70.0f : 3.9f, high = c.units ? 250.0f : 13.9f, hypo = c.units ? 60.0f : 3.3f;
    EXPECT_EQ(notesFor(-1, -1, false, 0, low, high, hypo), c.notes) << c.units << " " << c.reading;
  }
}

// Four hypoglycaemia notes and two meal notes fill the list: nothing else, no closing note.
TEST(RuleEngineTest, SixNotesAtMost) {
  DeviceBuilder b;
  const auto day = dayFromToday(-1);
  // Two readings of 50 fall into each of the four parts of the day; 23:00 and 01:00 both count as
  // Night. The one at 07:00 is also marked before meal.
  for (int hour : {7, 8, 11, 12, 17, 18, 23, 1}) {
    b.glucose(day, hour, 0, 50, hour == 7 ? 1 : 0);
  }
  // Before meals, 50 misses the target 70-130 and 100 meets it, so 1 of 2; after meals, 120 lies
  // within 90-180, so 1 of 1.
  b.glucose(day, 7, 30, 100, 1).glucose(day, 9, 0, 120, 2);
  // Ten readings against 2.0 a day and a day without insulin would each give a note in a shorter
  // list, so their absence shows the limit at work.
  const Notes notes = notesFor(-1, -1, true, 2.0f, 70, 180, 60, true);
  EXPECT_EQ(notes, (Notes{"hypo 2 below 60 in Morning", "hypo 2 below 60 in Midday", "hypo 2 below 60 in Evening",
                          "hypo 2 below 60 in Night", "before 50% 1 of 2", "after 100% 1 of 1"}));
}

}  // namespace
