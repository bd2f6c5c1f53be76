// The meal-event target popup: first values, typing rules and range checks in both units.
#include "AppConfig.h"
#include "AppConfiguration.h"
#include "MealEventTargetsModel.h"
#include "ReportConfigTestSupport.h"

namespace reportconfigtest {
namespace {

using M = MealEventTargetsModel;

// Each test builds a fresh model from the fixture's settings and the shared configuration, types
// into it through the same call that applies the typing rules, and reads all four fields back as
// text. Comparing text rather than numbers also pins the rounding and the number of decimals in
// each unit.
class MealEventTargetsModelTest : public ReportConfigTest {
 protected:
  // The fields are filled from settings_ as it stands at this call, so a test that wants targets
  // from a meal report must call setReports first.
  M model(bool mmol) {
    M made(mmol, '.');
    made.createControlsForGlucoseTarget(*settings_, AppConfiguration::sharedConfigFile());
    return made;
  }
  // Drops the returned text; a test that checks what the call hands back has to call
  // controlTextDidChange itself.
  static void enter(M& m, M::Field field, const std::string& text) { m.controlTextDidChange(field, text); }
  // Before-meal pair first, then after-meal, minimum ahead of maximum: the expected lists and the
  // Case rows below use the same order.
  static std::vector<std::string> texts(const M& m) {
    return {m.text(M::BeforeMealMin), m.text(M::BeforeMealMax), m.text(M::AfterMealMin), m.text(M::AfterMealMax)};
  }
};

TEST_F(MealEventTargetsModelTest, FirstValuesFromTheMealReportOrTheConfiguration) {
  // The configuration's after-meal minimum (90 mg/dL) lies below what the popup accepts: it
  // starts at the lowest accepted value (100 mg/dL, shown as 5.6 mmol/L), so that Done takes the
  // defaults as they stand.
  EXPECT_EQ(texts(model(false)), (std::vector<std::string>{"70", "130", "100", "180"}));
  // One mmol/L is about 18 mg/dL, so 130 becomes 7.22 and shows as 7.2, which is exactly the upper
  // limit in that unit.
  EXPECT_EQ(texts(model(true)), (std::vector<std::string>{"3.9", "7.2", "5.6", "10.0"}));
  for (bool mmol : {false, true}) {
    M m = model(mmol);
    EXPECT_TRUE(m.editButtonForGlucoseTargetAction()) << "the defaults can be confirmed, mmol " << mmol;
  }
  auto meal = makeReport(ReportType::MealEventAverages);
  // The fraction shows that mg/dL is rounded, not cut: 100.7 gives 101. In mmol/L it is about
  // 5.59, shown as 5.6.
  meal->setBeforeMealTargets(80, 100.7);
  meal->setAfterMealGlucoseTargets(110, 170);
  // The meal report comes second, so looking at the first report alone would not find these
  // targets.
  setReports(*settings_, {makeReport(ReportType::Snapshot), meal});
  EXPECT_EQ(texts(model(false)), (std::vector<std::string>{"80", "101", "110", "170"}));
  EXPECT_EQ(texts(model(true)), (std::vector<std::string>{"4.4", "5.6", "6.1", "9.4"}));
}

TEST_F(MealEventTargetsModelTest, TypingRulesPutBackTheLastAcceptedText) {
  M m = model(false);
  EXPECT_EQ(m.controlTextDidChange(M::BeforeMealMax, "1300"), "130");  // a fourth digit
  EXPECT_EQ(m.text(M::BeforeMealMax), "130");
  // 17 is far below the after-meal range, yet the text stays: typing rules judge the form only, or
  // nobody could type 170 digit by digit.
  enter(m, M::AfterMealMax, "17");
  EXPECT_EQ(m.text(M::AfterMealMax), "17");
  enter(m, M::AfterMealMax, "17a");
  EXPECT_EQ(m.text(M::AfterMealMax), "17");  // its own last accepted text
  // A lone zero empties the field instead of bringing back the earlier 100; the leading point
  // below does the same.
  enter(m, M::AfterMealMin, "0");
  EXPECT_EQ(m.text(M::AfterMealMin), "");
  M mmol = model(true);
  // A second decimal is refused, which leaves the first value, 180 mg/dL shown as 10.0.
  enter(mmol, M::AfterMealMax, "10.05");
  EXPECT_EQ(mmol.text(M::AfterMealMax), "10.0");
  enter(mmol, M::BeforeMealMin, ".5");
  EXPECT_EQ(mmol.text(M::BeforeMealMin), "");
  enter(mmol, M::BeforeMealMin, "3,9");
  EXPECT_EQ(mmol.text(M::BeforeMealMin), "3.9");
}

TEST_F(MealEventTargetsModelTest, RangeChecksInOrderTheLastFailureIsShown) {
  struct Case {
    bool mmol;
    std::vector<std::string> values;
    int message;  // 0: valid
    // Kept apart from message because a later order error (1507) can replace the range message
    // while the range error still disables the tab. An order error alone, as with 120 and 90,
    // leaves the tab enabled.
    bool rangeError;
  } cases[] = {
      {false, {"70", "130", "100", "180"}, 0, false},
      {false, {"70", "131", "100", "180"}, 1585, true},
      {false, {"120", "90", "100", "180"}, 1507, false},
      {false, {"70", "130", "90", "200"}, 1587, true},
      {false, {"70", "131", "180", "100"}, 1507, true},   // a range error, then an order error
      {true, {"3.9", "7.2", "5.5", "10.0"}, 0, false},
      {true, {"3.8", "7.2", "5.5", "10.0"}, 1586, true},
      {true, {"3.9", "7.2", "5.4", "10.0"}, 1588, true},
      {true, {"3.9", "7.2", "5.5", "10.1"}, 1588, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0] + " " + c.values[1] + " " + c.values[2] + " " + c.values[3]);
    M m = model(c.mmol);
    // The cast relies on the Field values running from 0 to 3 in the order of the row.
    for (int field = 0; field < 4; ++field) enter(m, static_cast<M::Field>(field), c.values[static_cast<size_t>(field)]);
    EXPECT_EQ(m.validateEntries(), c.message == 0);
    if (c.message) { EXPECT_EQ(m.messageId(), c.message); }
    EXPECT_EQ(m.bTabEnabled(), !c.rangeError);
    EXPECT_EQ(m.editButtonForGlucoseTargetAction(), c.message == 0);
    EXPECT_EQ(m.stripShown(), c.message != 0);
  }
  M m = model(true);
  // validateEntries is not called here: typing alone must make the message available.
  enter(m, M::AfterMealMin, "5.4");
  EXPECT_EQ(m.messageText(AppConfig::sharedConfigFile()), "After-meal targets must be between 5.5 and 10.0\u00a0mmol/L.");
}

// Each end of each range, with the value just inside and just outside, the other fields valid; a
// range whose two ends are equal passes.
TEST_F(MealEventTargetsModelTest, BothEndsOfEachRangeAreInsideAndTheNextValuesOutside) {
  // The steps are 1 mg/dL and 0.1 mmol/L. A minimum of 131 over a maximum of 130 breaks both rules
  // but reports 1507, since the order check comes after the range check.
  struct Case {
    bool mmol;
    std::vector<std::string> values;
    int message;  // 0: valid; the last failing check's message otherwise
  } cases[] = {
      {false, {"69", "130", "100", "180"}, 1585},  {false, {"70", "70", "100", "180"}, 0},
      {false, {"130", "130", "100", "180"}, 0},    {false, {"70", "131", "100", "180"}, 1585},
      {false, {"131", "130", "100", "180"}, 1507}, {false, {"70", "69", "100", "180"}, 1507},
      {false, {"70", "130", "99", "180"}, 1587},   {false, {"70", "130", "100", "100"}, 0},
      {false, {"70", "130", "180", "180"}, 0},     {false, {"70", "130", "100", "181"}, 1587},
      {true, {"3.8", "7.2", "5.5", "10.0"}, 1586}, {true, {"3.9", "3.9", "5.5", "10.0"}, 0},
      {true, {"7.2", "7.2", "5.5", "10.0"}, 0},    {true, {"3.9", "7.3", "5.5", "10.0"}, 1586},
      {true, {"3.9", "7.2", "5.4", "10.0"}, 1588}, {true, {"3.9", "7.2", "5.5", "5.5"}, 0},
      {true, {"3.9", "7.2", "10.0", "10.0"}, 0},   {true, {"3.9", "7.2", "5.5", "10.1"}, 1588},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0] + " " + c.values[1] + " " + c.values[2] + " " + c.values[3]);
    M m = model(c.mmol);
    for (int field = 0; field < 4; ++field) enter(m, static_cast<M::Field>(field), c.values[static_cast<size_t>(field)]);
    // Confirms that out-of-range values survive typing, so the refusal below comes from validation
    // and not from a text that was put back.
    EXPECT_EQ(texts(m), c.values) << "typed as shown";
    EXPECT_EQ(m.validateEntries(), c.message == 0);
    if (c.message) { EXPECT_EQ(m.messageId(), c.message); }
    EXPECT_EQ(m.editButtonForGlucoseTargetAction(), c.message == 0);
  }
}

TEST_F(MealEventTargetsModelTest, ARangeErrorKeepsTheFocusInItsFieldUntilFixed) {
  M m = model(false);
  enter(m, M::AfterMealMin, "100");
  enter(m, M::BeforeMealMax, "13");
  // Leaving the field with 13 in it, a half-typed 130, is what sets the lock.
  m.controlTextDidEndEditing(M::BeforeMealMax);
  EXPECT_TRUE(m.stripShown());
  EXPECT_EQ(m.lockedField(), M::BeforeMealMax);
  EXPECT_FALSE(m.editButtonForGlucoseTargetAction());
  // Typing the valid value must release the lock by itself, with no second end of editing.
  enter(m, M::BeforeMealMax, "130");
  EXPECT_FALSE(m.lockedField());
  EXPECT_TRUE(m.editButtonForGlucoseTargetAction());
  EXPECT_FALSE(m.stripShown());
  EXPECT_FLOAT_EQ(m.floatValue(M::BeforeMealMax), 130);
}

}  // namespace
}  // namespace reportconfigtest
