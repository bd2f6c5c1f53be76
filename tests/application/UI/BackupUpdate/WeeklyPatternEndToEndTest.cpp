// The weekly pattern editor as a person uses it, against a real devhubd and a simulated meter:
// the range typed in the meter's unit (keys the rules refuse are dropped as typed), a range
// outside the limits or upside down held with its inline alert and never saved while the pattern
// is on, and what the meter holds after a save (read back from the simulator).
#include <gtest/gtest.h>

#include <string>

#include "AlertBox.h"
#include "CommaLocale.h"
#include "EventInjector.h"
#include "MeterScreensEndToEnd.h"
#include "SwitchAccessibility.h"
#include "Timer.h"
#include "WeeklyPatternRules.h"
#include "WeeklyPatterns.h"

using namespace meter_screens_test;

namespace {

class WeeklyPatternEndToEnd : public MeterScreensEndToEnd {
 protected:
  WeeklyPatterns& openWeeklyPattern() {
    navigate(text(1102));
    navigate(text(1325));
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<WeeklyPatterns>() != nullptr; }))
        << AppHarness::screenModelName();
    return *AppHarness::currentPiece<WeeklyPatterns>();
  }
  // Types `typed` over the field's text, key by key; the field's text afterwards.
  std::string typeInto(CustomTextField& field, const std::string& typed) {
    AppHarness::click(field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), typed);
    return field.stringValue();
  }
  // Goes for the patient entry and answers an unsaved-changes question with Save; its texts.
  std::vector<std::string> leaveAnsweringSave(WeeklyPatterns& editor) {
    std::vector<std::string> asked;
    std::shared_ptr<kit::Timer> answer = kit::Timer::scheduled(
        0.05, true,
        [&](kit::Timer& t) {
          AlertBox* alert = editor.alert();
          if (alert == nullptr || !alert->isOpen()) return;
          asked = {alert->alertMessageLabel()->stringValue(), alert->customMessageLabel()->stringValue()};
          AppHarness::click(*alert->firstButton());
          t.invalidate();
        },
        kit::CommonRunLoopModes);
    navigate(text(1219));
    answer->invalidate();
    return asked;
  }
  void switchOn(WeeklyPatterns& editor) {
    if (editor.toggleStatus() == 0) AppHarness::click(editor.onOffButton());
    ASSERT_EQ(editor.toggleStatus(), 1);
    EXPECT_TRUE(vantrel_test::isSwitchNamed(editor.onOffButton(), "Weekly pattern messages", true));
  }
};

// A meter in mmol/L, for a user whose decimal character is a point (en_US) or a comma: then the
// process is in a real decimal-comma locale, set the way the toolkit sets it when it starts.
class MmolWeeklyPattern : public vantrel_test::InUsersLocale<WeeklyPatternEndToEnd> {
 protected:
  void adjust(DosaltoMeterModel& meter) override {
    meter.glucoseUnits = 0;
    meter.weeklyTrend[0] = 0;
    meter.weeklyTrend[1] = 70;
    meter.weeklyTrend[2] = 180;
  }
};

TEST_P(MmolWeeklyPattern, ARangeTypedInMmolReachesTheMeterInMgdlAndShowsAsTypedWhenOpenedAgain) {
  WeeklyPatterns* editor = &openWeeklyPattern();
  EXPECT_EQ(editor->labelmgdl().stringValue(), text(1537));
  EXPECT_EQ(editor->targetRangeBegin().stringValue(), local("3.9"));
  EXPECT_EQ(editor->targetRangeEnd().stringValue(), local("10.0"));
  EXPECT_FALSE(editor->targetRangeBegin().isEnabled()) << "the range is off with the pattern";
  EXPECT_FALSE(anyMissingText(AppHarness::labelTexts(app_.mainWindow().contentView())));
  AppHarness::writePNG(app_.mainWindow(), "1-off");
  switchOn(*editor);
  EXPECT_TRUE(editor->targetRangeBegin().isEnabled());

  EXPECT_EQ(typeInto(editor->targetRangeBegin(), local("1.23")), local("1.2")) << "a second decimal digit is refused";
  EXPECT_EQ(typeInto(editor->targetRangeBegin(), "123"), "12") << "a third digit before the decimal character is refused";
  EXPECT_EQ(typeInto(editor->targetRangeBegin(), local("5.x5")), local("5.5"));
  // The other decimal character is no decimal character of this user's: refused like a letter.
  const std::string other = decimal() == ',' ? "5.5" : "5,5";
  EXPECT_EQ(typeInto(editor->targetRangeEnd(), other), "55");

  // 10.5 can be typed, and is above the limit: held with its alert, never saved.
  EXPECT_EQ(typeInto(editor->targetRangeEnd(), local("10.5")), local("10.5"));
  pressSave();
  EXPECT_FALSE(editor->objAlertView().isHidden()) << "10.5 is above 10.0";
  EXPECT_EQ(editor->objAlertView().alertMessageLable().stringValue(),
            "The target range must lie between " + local("3.9") + " and " + local("10.0") + "\xC2\xA0mmol/L.")
      << "the limits as this person writes decimals";
  EXPECT_TRUE(state().dirty) << "nothing saved";
  AppHarness::writePNG(app_.mainWindow(), "2-refused");
  EXPECT_EQ(meterModel().weeklyTrend[2], 180);

  EXPECT_EQ(typeInto(editor->targetRangeEnd(), local("8.0")), local("8.0"));
  AppHarness::writePNG(app_.mainWindow(), "3-typed");
  pressSave();
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
  EXPECT_FALSE(state().dirty);
  const DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.weeklyTrend[0], 1);
  EXPECT_EQ(meter.weeklyTrend[1], 99) << "5.5 mmol/L";
  EXPECT_EQ(meter.weeklyTrend[2], 144) << "8.0 mmol/L";

  // Elsewhere and back: the screen shows what the meter took, as it was typed.
  navigate(text(1219));
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<WeeklyPatterns>() == nullptr; }));
  editor = &openWeeklyPattern();
  EXPECT_EQ(editor->targetRangeBegin().stringValue(), local("5.5"));
  EXPECT_EQ(editor->targetRangeEnd().stringValue(), local("8.0"));
  AppHarness::writePNG(app_.mainWindow(), "4-opened-again");
}

INSTANTIATE_TEST_SUITE_P(UsersDecimal, MmolWeeklyPattern, vantrel_test::kBothDecimals, vantrel_test::decimalName);

TEST_F(WeeklyPatternEndToEnd, ARangeThatFailsItsCheckIsHeldAndNeverSavedWhileThePatternIsOn) {
  const DosaltoMeterModel before = meterModel();
  WeeklyPatterns& editor = openWeeklyPattern();
  switchOn(editor);
  EXPECT_EQ(editor.labelmgdl().stringValue(), text(1180));
  EXPECT_EQ(typeInto(editor.targetRangeBegin(), "1000"), "100") << "a fourth digit is refused";

  struct Case {
    const char* low;
    const char* high;
    int message;
  };
  for (const Case& c : {Case{"69", "140", WeeklyPatternRules::kOutsideMgdlMessage},
                        Case{"80", "181", WeeklyPatternRules::kOutsideMgdlMessage},
                        Case{"120", "100", WeeklyPatternRules::kLowAboveHighMessage}}) {
    SCOPED_TRACE(std::string(c.low) + "-" + c.high);
    typeInto(editor.targetRangeBegin(), c.low);
    typeInto(editor.targetRangeEnd(), c.high);
    pressSave();
    EXPECT_FALSE(editor.objAlertView().isHidden());
    EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(c.message));
    EXPECT_TRUE(state().dirty) << "nothing saved";
    // Leaving is held too, before any question: the editor stays.
    EXPECT_TRUE(leaveAnsweringSave(editor).empty());
    EXPECT_EQ(AppHarness::currentPiece<WeeklyPatterns>(), &editor);
    EXPECT_FALSE(editor.objAlertView().isHidden());
  }
  AppHarness::writePNG(app_.mainWindow(), "held");
  const DosaltoMeterModel held = meterModel();
  EXPECT_EQ(held.weeklyTrend[1], before.weeklyTrend[1]);
  EXPECT_EQ(held.weeklyTrend[2], before.weeklyTrend[2]);

  // Off, the invalid range does not hold the user: the switch is saved, the targets stay.
  AppHarness::click(editor.onOffButton());
  EXPECT_TRUE(vantrel_test::isSwitchNamed(editor.onOffButton(), "Weekly pattern messages", false));
  pressSave();
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
  const DosaltoMeterModel after = meterModel();
  EXPECT_EQ(after.weeklyTrend[0], 0);
  EXPECT_EQ(after.weeklyTrend[1], before.weeklyTrend[1]);
  EXPECT_EQ(after.weeklyTrend[2], before.weeklyTrend[2]);
}

}  // namespace
