// The report preference screens and editors as a person uses them: injected clicks and keys in
// the headless application, the report preferences file read back from the temporary root, and
// a picture of each screen kept as an artefact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Application.h"
#include "AutoSaveFileName.h"
#include "AutoSavePath.h"
#include "AutoSavePreferenceView.h"
#include "HeadlessBackend.h"
#include "CReportSettingVO.h"
#include "CalenderComponent.h"
#include "Controller.h"
#include "CreateReportsView.h"
#include "CustomPrintingObject.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetPreferenceView.h"
#include "Graphics.h"
#include "Label.h"
#include "TextField.h"
#include "MyStatusBar.h"
#include "PrintColorView.h"
#include "QuickPrintView.h"
#include "ReportSetView.h"
#include "CommaLocale.h"
#include "ReportConfigTestSupport.h"
#include "TimeFramePreferenceView.h"
#include "UpdateReportObject.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using reportconfigtest::makeReport;
using reportconfigtest::setReports;

namespace {

// The expected wording comes from the configuration by id, so a test fails when a control takes
// the wrong entry and not when the wording is edited.
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
// The one settings object that the screens work on. It outlives a test, which is why
// connectSetUpMeter resets it in SetUp.
CReportSettingVO& settings() { return CReportSettingVO::Instance(); }

class ReportEditorsTest : public ::testing::Test {
 protected:
  // The application is launched first and the meter's data put in afterwards, so the values the
  // tests rely on are the last ones written before a screen opens.
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
    AppHarness::setMeterClock();
    reportconfigtest::connectSetUpMeter("Ada", "Lind");
  }

  std::string prefsPath() const { return app_.root() / "/Applications/Vantrel Obrixa/Reportsettting.mrx"; }
  // Any other count, or a missing file, gives a readable text in place of a record, so the
  // comparison fails with a clear message instead of reading out of range. The index must be below
  // 6. The tests read the time frame at 1, the glucose targets at 3, auto save at 4 and the print
  // choices at 5.
  std::string record(size_t index) const {
    const std::vector<std::string> records = reportconfigtest::preferencesRecords(prefsPath());
    return records.size() == 6 ? records[index] : "<no file of six records>";
  }
  // T must be the view that the tag opens, for example 11 for GlucoseTargetPreferenceView. It
  // throws because the ASSERT macros need a function returning void, and the framework reports the
  // exception as a failure of the test. Once the screen has been left, call it again for a new
  // reference.
  template <class T>
  T& open(int tag) {
    Controller::sharedController().execute(2, tag);
    T* view = AppHarness::currentPiece<T>();
    if (view == nullptr) throw std::runtime_error("the screen did not open");
    return *view;
  }


  AppHarness app_;
};

// The screens that take decimals, for a user whose decimal character is a point or a comma (then
// in a real decimal-comma locale, set the way the toolkit sets it at start).
class ReportEditorsDecimalTest : public vantrel_test::InUsersLocale<ReportEditorsTest> {};
// Runs every TEST_P of the class once for each decimal character. In those tests decimal() gives
// the user's character, and local() turns a number written with a point into that user's form.
INSTANTIATE_TEST_SUITE_P(UsersDecimal, ReportEditorsDecimalTest, vantrel_test::kBothDecimals, vantrel_test::decimalName);

TEST_F(ReportEditorsTest, QuickPrintCheckBoxWritesEachClickToTheFile) {
  QuickPrintView& view = open<QuickPrintView>(16);
  EXPECT_EQ(AppHarness::screenModelName(), "QuickPrintModel");
  EXPECT_EQ(view.header().stringValue(), text(1220));
  EXPECT_EQ(view.checkBoxButton().state(), 0);
  MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>();
  ASSERT_NE(bar, nullptr);
  // Nothing is printed from here: the first button is there but disabled.
  EXPECT_EQ(bar->saveToMeter_button().title(), text(1216));
  EXPECT_FALSE(bar->saveToMeter_button().isEnabled());
  EXPECT_EQ(bar->cancelChanges_button().title(), text(1323));
  app_.writePNG(app_.mainWindow(), "quick-print");

  ASSERT_TRUE(AppHarness::click(view.checkBoxButton()));
  // The record holds the colour choice first and quick print second, so a tick changes the second
  // field alone.
  EXPECT_EQ(record(5), "0\t1\t");
  EXPECT_EQ(settings().isQuickPrint(), 1);
  ASSERT_TRUE(AppHarness::click(view.checkBoxButton()));
  EXPECT_EQ(record(5), "0\t0\t");
  EXPECT_EQ(settings().isQuickPrint(), 0);
}

TEST_F(ReportEditorsTest, PrintColourTilesAreARadioChoiceWrittenAtOnce) {
  PrintColorView& view = open<PrintColorView>(15);
  EXPECT_EQ(view.header().stringValue(), text(1217));
  EXPECT_EQ(view.BnWLabel().stringValue().find("&&"), std::string::npos);
  EXPECT_TRUE(view.selectBnW().reportSelected());
  EXPECT_FALSE(view.selectColored().reportSelected());
  ASSERT_NE(view.selectColored().imageUnselected(), nullptr) << "the tile's picture is in the bundle";

  CustomPrintingObject& dialogChoice = app_.delegate().customPrintObject();
  // The dialog's choice is set to black and white beforehand, so that finding colour after the
  // click proves the tile changed it.
  dialogChoice.selectColour(false);
  ASSERT_TRUE(AppHarness::click(view.selectColored()));
  EXPECT_TRUE(view.selectColored().reportSelected());
  EXPECT_FALSE(view.selectBnW().reportSelected());
  EXPECT_EQ(record(5), "1\t0\t");
  EXPECT_TRUE(dialogChoice.colourSelected()) << "the print dialog's choice follows the tile";
  app_.writePNG(app_.mainWindow(), "print-colour");
  // A click on the chosen tile keeps it chosen and writes again.
  std::remove(prefsPath().c_str());
  ASSERT_TRUE(AppHarness::click(view.selectColored()));
  EXPECT_TRUE(view.selectColored().reportSelected());
  EXPECT_EQ(record(5), "1\t0\t");
  ASSERT_TRUE(AppHarness::click(view.selectBnW()));
  EXPECT_EQ(record(5), "0\t0\t");
  EXPECT_EQ(settings().isColorPrint(), 0);
  EXPECT_FALSE(dialogChoice.colourSelected());
}

TEST_F(ReportEditorsTest, PrintScreensEnteredFromCreateReportsReadTheFileFirst) {
  for (int tag : {15, 16}) {
    SCOPED_TRACE(tag);
    // Leaving a print screen writes its choice: start from a screen that writes nothing.
    Controller::sharedController().execute(0, 1);
    // File and memory are made to differ: 0 and 0 are written, then both are set to 1 in memory.
    // Finding 0 after the screen opens therefore means that the file was read over the memory.
    settings().setColorPrint(0);
    settings().setQuickPrint(0);
    ASSERT_EQ(UpdateReportObject().reportSettingWrite(), 1);
    // Create reports changed the settings in memory only.
    settings().setColorPrint(1);
    settings().setQuickPrint(1);
    state().setBFromCreateReports(true);
    Controller::sharedController().execute(2, tag);
    EXPECT_EQ(settings().isColorPrint(), 0);
    EXPECT_EQ(settings().isQuickPrint(), 0);
    // Opening the screen uses up the flag, so the reading belongs to this one entry.
    EXPECT_FALSE(state().bFromCreateReports());
  }
}

TEST_F(ReportEditorsTest, TimeFramePreferenceOffersPresetsAndWritesWhenLeft) {
  // A stored custom range is not offered here: it becomes the last two weeks.
  settings().getTimeFrame()->setType(4);
  TimeFramePreferenceView& view = open<TimeFramePreferenceView>(10);
  CalenderComponent& chooser = view.objCalenderComponent();
  EXPECT_EQ(settings().getTimeFrame()->getType(), 1u);
  EXPECT_EQ(chooser.timeFrameComboBox().numberOfItems(), 4);
  EXPECT_EQ(chooser.timeFrameComboBox().selectedTitle(), text(1445));
  // A screen that offers presets alone has no date fields, so this accessor gives null. Code that
  // shares the chooser has to test for that.
  EXPECT_EQ(chooser.timeFieldforStartDate(), nullptr);
  EXPECT_TRUE(chooser.isValidate());
  app_.writePNG(app_.mainWindow(), "time-frame-preference");

  // The entry's position is also the stored type: entry 3 becomes type 3 and the record "3". The
  // choice reaches the file when the next line opens another screen.
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.timeFrameComboBox(), 3));
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(record(1), "3\t");
  const CTimeFrameVO& frame = *settings().getTimeFrame();
  EXPECT_EQ(frame.getType(), 3u);
  // The last four weeks ending on 14 March 2013.
  EXPECT_EQ(frame.getStartDate().Compare(CMRXDate(2, 15, 2013)), 0);
  EXPECT_EQ(frame.getEndDate().Compare(CMRXDate(3, 14, 2013)), 0);
}

TEST_F(ReportEditorsTest, TimeFrameChoiceIsKeptWhenTheMeterIsUnpluggedOnTheScreen) {
  TimeFramePreferenceView& view = open<TimeFramePreferenceView>(10);
  ASSERT_TRUE(AppHarness::clickListEntry(view.objCalenderComponent().timeFrameComboBox(), 2));
  // The meter goes: the shell no longer asks the screen to apply its values.
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  Controller::sharedController().execute(0, 1);
  EXPECT_EQ(record(1), "2\t");
  EXPECT_EQ(settings().getTimeFrame()->getType(), 2u);
  // Compares the pointers and not the dates: the report in the first slot must share the settings'
  // own time frame object.
  EXPECT_EQ(settings().getReportSet()->getReportSet(0)->getTimeFrame(), settings().getTimeFrame())
      << "every report of the set takes the new time frame";
}

TEST_F(ReportEditorsTest, ViewOnScreenOpensTheViewerOnlyWithAReport) {
  QuickPrintView& view = open<QuickPrintView>(16);
  // Set directly and not by a click, because a click would store the choice at once. This way the
  // box and the settings differ, and the settings show whether View on Screen applied the screen.
  view.checkBoxButton().setState(1);
  settings().getReportSet()->setReportSet(nullptr, 0);
  MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(AppHarness::click(bar->cancelChanges_button()));
  EXPECT_EQ(AppHarness::currentPiece<QuickPrintView>(), &view) << "an empty set stays on the screen";
  EXPECT_EQ(settings().isQuickPrint(), 0) << "and applies nothing";

  setReports(settings(), {makeReport(ReportType::Snapshot)});
  // The set now has a report and the box is still ticked, so the same button must this time apply
  // the tick, write it and go on to action 7.
  bar = AppHarness::currentPiece<MyStatusBar>();
  ASSERT_TRUE(AppHarness::click(bar->cancelChanges_button()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 7));
  EXPECT_EQ(settings().isQuickPrint(), 1);
  EXPECT_EQ(record(5), "0\t1\t");
}

TEST_F(ReportEditorsTest, GlucoseTargetsRefuseAMaximumBelowTheMinimumAndKeepTheUserThere) {
  GlucoseTargetPreferenceView& view = open<GlucoseTargetPreferenceView>(11);
  GlucoseTargetView& editor = view.objGlucoseTarget();
  EXPECT_EQ(editor.customTargetMinField().stringValue(), "70");
  EXPECT_EQ(editor.customTargetMaxField().stringValue(), "140");
  // The characters arrive one by one: 1 and 12 lie below the minimum of 70 and are not written,
  // 120 is valid and is. The record holds the range type, minimum, maximum and hypo threshold.
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMaxField(), "120"));
  // Each accepted keystroke that leaves the values valid is written at once.
  EXPECT_EQ(record(3), "0\t70\t120\t60\t");
  // 150 is above the maximum of 120 just entered. It is wrong at every keystroke on the way, since
  // 1 and 15 are below the lower limit, so the file keeps its 70.
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMinField(), "150"));
  EXPECT_FALSE(editor.objAlertView().isHidden());
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1507));
  EXPECT_FALSE(state().bViewCanChange());
  app_.writePNG(app_.mainWindow(), "glucose-max-below-min");
  // Leaving is refused while the values are wrong; nothing wrong reached the file.
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(AppHarness::currentPiece<GlucoseTargetPreferenceView>(), &view);
  EXPECT_EQ(record(3), "0\t70\t120\t60\t");
  // Tab keeps the focus in the wrong field until it is mended.
  AppHarness::pressKey(app_.mainWindow(), kit::Key::Tab);
  // While one field is wrong the others are locked, so the order of the two values can be mended
  // from the wrong field only.
  EXPECT_FALSE(editor.customTargetMaxField().isEditable());
  // Nothing is clicked before this, so 100 lands in the minimum only if the focus really stayed
  // there after Tab. Control-A selects the old 150, so that the typing replaces it.
  kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
  AppHarness::typeText(app_.mainWindow(), "100");
  EXPECT_TRUE(editor.objAlertView().isHidden());
  EXPECT_TRUE(state().bViewCanChange());
  EXPECT_TRUE(editor.customTargetMaxField().isEditable());
  EXPECT_EQ(record(3), "0\t100\t120\t60\t");
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(AppHarness::currentPiece<GlucoseTargetPreferenceView>(), nullptr);
  EXPECT_EQ(record(3), "0\t100\t120\t60\t");
}

TEST_F(ReportEditorsTest, GlucoseFieldsKeepToTheTypingRulesAndTheLimits) {
  GlucoseTargetPreferenceView& view = open<GlucoseTargetPreferenceView>(11);
  GlucoseTargetView& editor = view.objGlucoseTarget();
  struct Case {
    GlucoseTargetView::Field field;
    std::string typed, shown;
    int message;
  };
  // The rows build on each other in one open editor. The maximum of 160 left by the fourth row is
  // what makes the minimum of 170 wrong by order, although 170 is itself inside the limits.
  // Message 0 stands for no message, and the alert must be hidden exactly then.
  const Case cases[] = {
      {GlucoseTargetView::kMaximum, "1804", "180", 0},     // a fourth digit is put back
      {GlucoseTargetView::kMaximum, "12a", "12", 1507},    // a letter is put back; 12 is below the minimum
      {GlucoseTargetView::kMaximum, "070", "070", 0},      // reads as 70, equal to the minimum
      {GlucoseTargetView::kMaximum, "160", "160", 0},
      {GlucoseTargetView::kMinimum, "60", "60", 1508},
      {GlucoseTargetView::kMinimum, "170", "170", 1507},   // the order is tested first
      {GlucoseTargetView::kMinimum, "80", "80", 0},
      {GlucoseTargetView::kThreshold, "70", "70", 1509},
      {GlucoseTargetView::kThreshold, "65", "65", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Types into the field as a user would, so a refused character is already put back when the
    // shown text is read.
    ASSERT_TRUE(AppHarness::replaceText(editor.field(c.field), c.typed));
    EXPECT_EQ(editor.field(c.field).stringValue(), c.shown);
    EXPECT_EQ(editor.messageId(), c.message);
    EXPECT_EQ(editor.objAlertView().isHidden(), c.message == 0);
  }
}

// Both ends of each limit, just inside and just outside, in each unit. The field typed into
// changes only while the values are valid (a wrong field keeps the focus).
TEST_P(ReportEditorsDecimalTest, GlucoseLimitsTakeBothEndsAndRefuseTheValuesJustBeyond) {
  // The message is 0 for a valid entry. Three other results are checked against it: the data's
  // validity, the hidden alert and the permission to leave the screen.
  struct Case {
    GlucoseTargetView::Field field;
    const char* typed;
    int message;
  };
  using F = GlucoseTargetView;
  // The order of the rows matters. A minimum of 181 gives 1507 and not 1508, because it is above
  // the current maximum and the order is tested before the limits. The last rows leave 70, 180 and
  // 60 behind, the values with which the mmol/L part starts.
  const Case mgdl[] = {
      {F::kThreshold, "69", 0},     {F::kThreshold, "70", 1509},  {F::kThreshold, "0", 1509},
      {F::kThreshold, "1", 0},      {F::kThreshold, "60", 0},     {F::kMinimum, "69", 1508},
      {F::kMinimum, "181", 1507},   {F::kMinimum, "70", 0},       {F::kMaximum, "181", 1508},
      {F::kMaximum, "69", 1507},    {F::kMaximum, "70", 0},       {F::kMaximum, "180", 0},
      {F::kMinimum, "180", 0},      {F::kMinimum, "181", 1507},   {F::kMinimum, "70", 0},
  };
  // The same edges in tenths: the threshold may run from 0.1 to 3.8 and the range from 3.9 to
  // 10.0. Each wrong row is followed by a valid one for the same field before another field is
  // typed into.
  const Case mmol[] = {
      {F::kThreshold, "3.8", 0},    {F::kThreshold, "3.9", 1676}, {F::kThreshold, "0.0", 1676},
      {F::kThreshold, "0.1", 0},    {F::kThreshold, "3.3", 0},    {F::kMinimum, "3.8", 1555},
      {F::kMinimum, "3.9", 0},      {F::kMaximum, "10.1", 1555},  {F::kMaximum, "10.0", 0},
      {F::kMinimum, "10.0", 0},     {F::kMinimum, "3.9", 0},
  };
  // The tables are written with points and changed here to the user's character, so "3.8" is typed
  // as "3,8" in the comma run. A failed ASSERT inside the lambda leaves the lambda alone, and the
  // test goes on after the call.
  const auto run = [](GlucoseTargetView& editor, const Case* begin, const Case* end, char separator) {
    for (const Case* c = begin; c != end; ++c) {
      std::string typed = c->typed;
      std::replace(typed.begin(), typed.end(), '.', separator);
      SCOPED_TRACE(std::to_string(c->field) + ": " + typed);
      ASSERT_TRUE(AppHarness::replaceText(editor.field(c->field), typed));
      EXPECT_EQ(editor.field(c->field).stringValue(), typed);
      EXPECT_EQ(editor.messageId(), c->message);
      EXPECT_EQ(editor.bDataIsValid(), c->message == 0);
      EXPECT_EQ(editor.objAlertView().isHidden(), c->message == 0);
      EXPECT_EQ(state().bViewCanChange(), c->message == 0);
    }
  };
  run(open<GlucoseTargetPreferenceView>(11).objGlucoseTarget(), std::begin(mgdl), std::end(mgdl), '.');

  // The screen is left (it keeps its values) before the meter turns to mmol/L.
  Controller::sharedController().execute(2, 13);
  stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;
  GlucoseTargetView& editor = open<GlucoseTargetPreferenceView>(11).objGlucoseTarget();
  // Makes sure that the editor really opened in mmol/L, where the stored 70 mg/dL shows as 3.9.
  // Without that the whole second table would be meaningless.
  ASSERT_EQ(editor.customTargetMinField().stringValue(), local("3.9"));
  run(editor, std::begin(mmol), std::end(mmol), decimal());
  // The alerts write their limits as the person writes decimals.
  const auto alertFor = [&](GlucoseTargetView::Field field, const std::string& typed, const std::string& valid) {
    EXPECT_TRUE(AppHarness::replaceText(editor.field(field), local(typed)));
    const std::string text = editor.objAlertView().alertMessageLable().stringValue();
    EXPECT_TRUE(AppHarness::replaceText(editor.field(field), local(valid)));
    return text;
  };
  EXPECT_EQ(alertFor(F::kMinimum, "3.8", "3.9"),
            "The target range must lie between " + local("3.9") + " and " + local("10.0") + "\u00a0mmol/L.");
  EXPECT_EQ(alertFor(F::kThreshold, "3.9", "3.3"),
            "The hypo threshold must lie between " + local("0.1") + " and " + local("3.8") + "\u00a0mmol/L.");
  EXPECT_TRUE(editor.bDataIsValid());
  // The file holds the last valid values: 3.9 and 3.3 as shown keep their 70 and 60 mg/dL, 10.0 is 180.
  EXPECT_EQ(record(3), "0\t70\t180\t60\t");
}

TEST_F(ReportEditorsTest, GlucoseThresholdMessageIsFilledAndALowThresholdIsRaisedWhenEditingEnds) {
  GlucoseTargetPreferenceView& view = open<GlucoseTargetPreferenceView>(11);
  GlucoseTargetView& editor = view.objGlucoseTarget();
  ASSERT_TRUE(AppHarness::replaceText(editor.hypoGlycemiaField(), "70"));
  const std::string message = editor.objAlertView().alertMessageLable().stringValue();
  // 69 is the highest threshold accepted, and it has to be filled into the text. A percent sign
  // left over would mean a placeholder that was not replaced.
  EXPECT_NE(message.find("69"), std::string::npos) << message;
  EXPECT_EQ(message.find('%'), std::string::npos) << message;
  // 5 is accepted while typing, since it could be the start of a longer number such as 50. The
  // rise to 20 comes when Tab ends the editing, and the settings must take it as well as the
  // field.
  ASSERT_TRUE(AppHarness::replaceText(editor.hypoGlycemiaField(), "5"));
  EXPECT_TRUE(editor.bDataIsValid());
  AppHarness::pressKey(app_.mainWindow(), kit::Key::Tab);
  EXPECT_EQ(editor.hypoGlycemiaField().stringValue(), "20");
  EXPECT_EQ(settings().getGlucoseTargets()->getHypoThreshold(), 20);
}

TEST_P(ReportEditorsDecimalTest, GlucoseInMmolKeepsTheExactStoredValueWhenShownUnchanged) {
  stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;
  // Set before the screen opens, as the fields are filled then. 100 mg/dL divided by about 18 is
  // 5.55 and shows as 5.6, a value that does not convert back to 100.
  settings().getGlucoseTargets()->setCustomRange(70, 100);
  GlucoseTargetPreferenceView& view = open<GlucoseTargetPreferenceView>(11);
  GlucoseTargetView& editor = view.objGlucoseTarget();
  const std::string shown = editor.customTargetMaxField().stringValue();
  EXPECT_EQ(shown, local("5.6"));
  // Applies the editor with no field touched. The stored 100 must survive, so the shown text may
  // be converted only when it has been changed.
  UpdateReportObject().applyEditor(editor);
  EXPECT_EQ(settings().getGlucoseTargets()->getCustomRangeMax(), 100) << "5.6 converted back would be 101";
  // Keeps the first two characters, the 5 and the user's own decimal character, and changes the
  // last: 5.7 times about 18 is 102.6, stored as 103. The untouched minimum still writes its exact
  // 70.
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMaxField(), shown.substr(0, 2) + "7"));
  EXPECT_EQ(settings().getGlucoseTargets()->getCustomRangeMax(), 103);
  EXPECT_EQ(record(3), "0\t70\t103\t60\t");
  app_.writePNG(app_.mainWindow(), "glucose-mmol");
  // Elsewhere and back: the screen shows what the file holds, as it was typed.
  Controller::sharedController().execute(2, 13);
  GlucoseTargetView& again = open<GlucoseTargetPreferenceView>(11).objGlucoseTarget();
  EXPECT_EQ(again.customTargetMaxField().stringValue(), local("5.7"));
  EXPECT_EQ(again.customTargetMinField().stringValue(), local("3.9"));
}

// The cast is not checked. It holds because these tests run on the headless backend, whose panel
// handler answers the file dialogs in place of a person.
kit::HeadlessBackend& headless() { return static_cast<kit::HeadlessBackend&>(kit::Application::shared().backend()); }

// Under the editor's box the screen says that a name and ID kept off the reports stay out of the
// file names too: the whole note shows, clear of the box, inside the screen.
TEST_F(ReportEditorsTest, AutoSaveScreenSaysAHiddenNameAndIdStayOutOfTheFileNames) {
  AutoSavePreferenceView& view = open<AutoSavePreferenceView>(14);
  const CustomLabel& note = view.hiddenNameNote();
  EXPECT_EQ(note.stringValue(), text(9808));
  EXPECT_EQ(note.stringValue().find("ID:"), std::string::npos);
  EXPECT_FALSE(note.isHidden());
  // The y axis runs upwards, so the note is under the box when its top edge, maxY, is no higher
  // than the box's y.
  const kit::Rect box = view.objAutoSaveView().frame(), at = note.frame();
  EXPECT_LE(at.maxY(), box.y) << "the note lies under the editor's box";
  EXPECT_GE(at.y, 0);
  EXPECT_LE(at.maxX(), view.bounds().width);
  EXPECT_LE(note.textSize().height, at.height) << "the whole note shows";
  app_.writePNG(app_.mainWindow(), "auto-save-note");
}

TEST_F(ReportEditorsTest, AutoSaveNeedsAFormatAndAFolderChosenInThePanel) {
  AutoSavePreferenceView& view = open<AutoSavePreferenceView>(14);
  AutoSaveView& editor = view.objAutoSaveView();
  EXPECT_EQ(editor.autoSaveCheckBox().state(), 0);
  EXPECT_FALSE(editor.comboBoxInAutoSave().isEnabled());

  // The missing things are named one after the other: with neither format nor folder the alert
  // asks for the format (1752), and once that is chosen it asks for the folder (1753).
  ASSERT_TRUE(AppHarness::click(editor.autoSaveCheckBox()));
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1752));
  EXPECT_FALSE(editor.objAlertView().isHidden());
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(AppHarness::currentPiece<AutoSavePreferenceView>(), &view) << "a ticked box without a format keeps the screen";

  ASSERT_TRUE(AppHarness::clickListEntry(editor.comboBoxInAutoSave(), 1));
  // The meter's patient, today's date: last name, first name, no middle initial.
  EXPECT_EQ(editor.selectedFileFormat().stringValue(), "Lind_Ada__031413.pdf");
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1753));
  EXPECT_FALSE(editor.objAlertView().isHidden());

  // A cancelled panel changes nothing.
  std::vector<kit::FilePanelRequest> asked;
  // Notes each request and answers with a default result, which counts as a cancelled panel. The
  // handler refers to the local list, so it must be replaced before that list goes out of scope.
  headless().setPanelHandler([&](const kit::FilePanelRequest& request) {
    asked.push_back(request);
    return kit::FilePanelResult{};
  });
  ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
  // Stops the test here if no panel was opened, since the next lines read the first request.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].canChooseDirectories);
  EXPECT_FALSE(asked[0].canChooseFiles);
  EXPECT_EQ(asked[0].title, text(1786));
  // A single blank, not an empty text, stands for no folder chosen.
  EXPECT_EQ(editor.selectedPathString(), " ");
  EXPECT_FALSE(editor.objAlertView().isHidden());

  const std::string folder = app_.root() / "/home/reports";
  headless().setPanelHandler([&](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {folder}}; });
  ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
  // The handler refers to the local folder variable and belongs to a backend used beyond this
  // test, so it is taken out as soon as the click is done.
  headless().setPanelHandler(nullptr);
  EXPECT_TRUE(editor.objAlertView().isHidden());
  EXPECT_TRUE(state().bViewCanChange());
  app_.writePNG(app_.mainWindow(), "auto-save");
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(AppHarness::currentPiece<AutoSavePreferenceView>(), nullptr);
  // The fields are the tick, the format, the folder and the sample name, so the file stores the
  // name with the date of the set-up day.
  EXPECT_EQ(record(4), "1\t1\t" + folder + "\tLind_Ada__031413.pdf\t");
}

TEST_F(ReportEditorsTest, AutoSaveFileNamesFollowTheFormatAndStayPlainFileNames) {
  // The arguments go first, middle, last name and patient ID, while format 1 writes the last name
  // first.
  const auto name = [](std::string first, std::string middle, std::string last, std::string id) {
    CNameVO n;
    n.setFirstName(first);
    n.setMiddleName(middle);
    n.setLastName(last);
    n.setPatientID(id);
    return n;
  };
  // Works on its own copy and sets the one flag that keeps both name and ID off the reports.
  const auto hidden = [](CNameVO n) {
    n.setHideName(1);
    return n;
  };
  const CMRXDate day(3, 14, 2013);
  struct Case {
    unsigned format;
    CNameVO patient;
    std::string expected;
  };
  // Format 1 is last, first and middle name, 2 the ID, 3 the ID and last name, 4 the serial
  // number, each followed by the date, and 0 gives no name. Empty parts keep their underscores:
  // for Ada alone, an empty last name, Ada and an empty middle name give "_Ada__031413.pdf". When
  // all parts are empty the serial number SN123 steps in.
  const Case cases[] = {
      {1, name("Ada", "", "", ""), "_Ada__031413.pdf"},
      {1, name(text(1529), "", "", ""), "SN123_031413.pdf"},  // the field's hint is no name
      {2, name("Ada", "", "Lind", ""), "SN123_031413.pdf"},
      {2, name("", "", "", text(1530)), "SN123_031413.pdf"},
      {2, name("", "", "", "P-7"), "P-7_031413.pdf"},
      {3, name("", "", "Lind", ""), "_Lind_031413.pdf"},
      {4, name("Ada", "", "Lind", "P-7"), "SN123_031413.pdf"},
      {0, name("Ada", "", "Lind", "P-7"), ""},
      // Name and ID kept off the reports: the initials the pages show where the name goes, no ID.
      {1, hidden(name("Maria", "E", "Lindqvist", "PT-1")), "M E L_031413.pdf"},
      {1, hidden(name("Maria", "", "", "PT-1")), "M_031413.pdf"},
      {1, hidden(name(text(1529), "", "", "PT-1")), "SN123_031413.pdf"},
      {2, hidden(name("Maria", "E", "Lindqvist", "PT-1")), "SN123_031413.pdf"},
      {3, hidden(name("Maria", "E", "Lindqvist", "PT-1")), "M E L_031413.pdf"},
      {3, hidden(name("", "", "", "PT-1")), "SN123_031413.pdf"},
      {4, hidden(name("Maria", "E", "Lindqvist", "PT-1")), "SN123_031413.pdf"},
      {0, hidden(name("Maria", "E", "Lindqvist", "PT-1")), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(AutoSaveFileName::compose(c.format, c.patient, "SN123", day), c.expected);
  }
  // Outside text cannot make a path or a hidden file.
  const std::string unsafe = AutoSaveFileName::compose(2, name("", "", "", "../../etc/x"), "SN123", day);
  EXPECT_EQ(unsafe.find('/'), std::string::npos) << unsafe;
  EXPECT_NE(unsafe.front(), '.') << unsafe;
  EXPECT_NE(unsafe.find("etc_x_031413.pdf"), std::string::npos) << unsafe;
}

TEST_F(ReportEditorsTest, AutoSavedFileCarriesTheDayItIsSavedNotTheDayItWasSetUp) {
  // Set up on 14 March 2013 ...
  AutoSavePreferenceView& view = open<AutoSavePreferenceView>(14);
  AutoSaveView& editor = view.objAutoSaveView();
  ASSERT_TRUE(AppHarness::click(editor.autoSaveCheckBox()));
  ASSERT_TRUE(AppHarness::clickListEntry(editor.comboBoxInAutoSave(), 1));
  headless().setPanelHandler([](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {"/data/reports"}}; });
  ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
  headless().setPanelHandler(nullptr);
  Controller::sharedController().execute(2, 13);
  ASSERT_EQ(record(4), "1\t1\t/data/reports\tLind_Ada__031413.pdf\t");

  // ... and saved on 2 April 2014: the file gets that day's date.
  setWallClockForTesting(AppHarness::kFixedNow + 384 * 86400);
  std::string error;
  // No day is passed, so the date comes from the wall clock moved above. The stored name still
  // carries 031413, and the new date is put in when the path is made.
  EXPECT_EQ(AutoSavePath::filePath(*settings().getAutoSave(), error), "/data/reports/Lind_Ada__040214.pdf") << error;

  // Only a composed name's date is replaced; other names are kept as they are.
  const CMRXDate day(4, 2, 2014);
  // A date is replaced when the name ends in an underscore, six digits and ".pdf". The unchanged
  // rows each miss one of these: no underscore in "report031413.pdf", a letter among the digits in
  // "_0314a3.pdf", another ending in "_031413.txt".
  const std::pair<std::string, std::string> cases[] = {
      {"P-7_031413.pdf", "P-7_040214.pdf"},
      {"_Lind_031413.pdf", "_Lind_040214.pdf"},
      {"SN123_121299.pdf", "SN123_040214.pdf"},
      {"Lindqvist 2024-03-03.pdf", "Lindqvist 2024-03-03.pdf"},
      {"report031413.pdf", "report031413.pdf"},
      {"_0314a3.pdf", "_0314a3.pdf"},
      {"_031413.txt", "_031413.txt"},
      {".pdf", ".pdf"},
      {"", ""},
  };
  for (const auto& [stored, expected] : cases) EXPECT_EQ(AutoSaveFileName::redated(stored, day), expected) << stored;
  // A name given without a format stays as it is, whatever it ends with.
  CAutoSaveVO given;
  given.setPath("/data");
  given.setStrFileNameFormat("Ada_031413.pdf");
  EXPECT_EQ(AutoSavePath::filePath(given, error, day), "/data/Ada_031413.pdf");
}

TEST_F(ReportEditorsTest, ReportSetStatusBarOffersViewOnScreenButNeverPrint) {
  setReports(settings(), {makeReport(ReportType::Snapshot)});
  ReportSetView& view = open<ReportSetView>(9);
  MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>();
  ASSERT_NE(bar, nullptr);
  CustomButton& print = bar->saveToMeter_button();
  CustomButton& onScreen = bar->cancelChanges_button();
  EXPECT_EQ(bar->status(), kStatusConnectedWithChecks);
  // Both buttons stand on the bar at the connected status.
  EXPECT_TRUE(print.window() == &app_.mainWindow() && onScreen.window() == &app_.mainWindow());
  EXPECT_EQ(print.title(), text(1216));
  EXPECT_EQ(onScreen.title(), text(1323));
  EXPECT_FALSE(print.isEnabled());
  EXPECT_TRUE(onScreen.isEnabled());
  app_.writePNG(app_.mainWindow(), "report-set-status-bar");

  ReportSelectionView& panel = view.objReportSelection();
  // The set emptied: nothing to view either.
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::Snapshot)));
  ASSERT_EQ(settings().getReportSet()->getReportSet(0), nullptr);
  EXPECT_FALSE(onScreen.isEnabled());
  EXPECT_FALSE(print.isEnabled());
  // The click counts as done even though the button is disabled, so its result says nothing about
  // an effect. That the same view is still there is the real check.
  ASSERT_TRUE(AppHarness::click(onScreen));
  EXPECT_EQ(AppHarness::currentPiece<ReportSetView>(), &view);
  // A report again: View on Screen comes back, Print and its menu item stay off.
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::LogBook)));
  EXPECT_TRUE(onScreen.isEnabled());
  EXPECT_FALSE(print.isEnabled());
  // The menu item has its own state in the delegate, apart from the button, so both have to be
  // kept off.
  EXPECT_FALSE(app_.delegate().printEnabled());
  ASSERT_TRUE(AppHarness::click(print));
  EXPECT_EQ(AppHarness::currentPiece<ReportSetView>(), &view) << "Print does nothing here";
  ASSERT_TRUE(AppHarness::click(onScreen));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 7));
}

// The create-reports screen's small editors: the report buttons follow their checks, and their
// entries reach the report settings (not the file) when reports start.
class CreateReportsEditorsTest : public ReportEditorsTest {
 protected:
  // The two small editors are held by pointers that may be null. They are checked here once,
  // because glucose() and autoSave() follow them without a check of their own.
  CreateReportsView& openCreateReports() {
    CreateReportsView& view = open<CreateReportsView>(8);
    if (!view.objGlucoseTargetView() || !view.objAutoSaveView()) throw std::runtime_error("no small editors");
    return view;
  }
  // The container knows its content only as a general view, and the cast is not checked, so it
  // must be the glucose editor that sits in this container.
  static GlucoseTargetView& glucose(CreateReportsView& v) {
    return static_cast<GlucoseTargetView&>(v.objGlucoseTargetView()->moduleView());
  }
  static AutoSaveView& autoSave(CreateReportsView& v) { return static_cast<AutoSaveView&>(v.objAutoSaveView()->moduleView()); }
  // Looks the bar up at each call, so no test keeps one from a screen that is gone. There must be
  // a bar on the screen, since the pointer is not tested.
  static MyStatusBar& bar() { return *AppHarness::currentPiece<MyStatusBar>(); }
  static bool buttonsOn() { return bar().saveToMeter_button().isEnabled() && bar().cancelChanges_button().isEnabled(); }
  // Not the opposite of buttonsOn(): with one button on and the other off both functions are
  // false, so a test of either one also demands that the two buttons agree.
  static bool buttonsOff() { return !bar().saveToMeter_button().isEnabled() && !bar().cancelChanges_button().isEnabled(); }
};

TEST_F(CreateReportsEditorsTest, SmallGlucoseEditorChoosesTheRangeAndHoldsTheButtonsWhileWrong) {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  // With this status at 1 the meter brings its own range, here 80 to 150, and the editor offers
  // the choice between the custom and the meter's range. At 0 there is no such choice.
  u.nStatus_$wktrend = 1;
  u.nTargetRangeLow_$wktrend = 80;
  u.nTargetRangeHigh_$wktrend = 150;
  setReports(settings(), {makeReport(ReportType::Snapshot)});
  CreateReportsView& view = openCreateReports();
  GlucoseTargetView& editor = glucose(view);
  EXPECT_FALSE(editor.bLargeSizeMode());
  EXPECT_EQ(editor.headerLabel()->stringValue(), text(1114));
  ASSERT_NE(editor.myMatrix(), nullptr);
  EXPECT_EQ(editor.myMatrix()->selectedIndex(), 0);
  EXPECT_EQ(editor.myMatrix()->cellAtIndex(0)->title(), " " + text(1069)) << "short: one line, after a blank";
  EXPECT_EQ(editor.myMatrix()->cellAtIndex(1)->title(), text(1176));
  EXPECT_EQ(editor.meterTargetMinLabel().stringValue(), "80-150");
  EXPECT_FALSE(editor.customTargetMinField().isHidden());
  EXPECT_TRUE(buttonsOn());

  // 60 is below the minimum of 70. On this screen the buttons are what holds the user back, so
  // both must go off together with the alert.
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMaxField(), "60"));
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1507));
  EXPECT_FALSE(editor.objAlertView().isHidden());
  EXPECT_TRUE(buttonsOff());
  app_.writePNG(app_.mainWindow(), "create-reports-glucose-wrong");
  ASSERT_TRUE(AppHarness::click(bar().cancelChanges_button()));
  EXPECT_EQ(AppHarness::currentPiece<CreateReportsView>(), &view) << "wrong targets start no reports";
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMaxField(), "170"));
  EXPECT_TRUE(editor.objAlertView().isHidden());
  EXPECT_TRUE(buttonsOn());
  EXPECT_EQ(settings().getGlucoseTargets()->getDefaultRangeType(), 1u) << "set by the small panel";

  // The meter's range: the custom one shows read-only, the type is stored at once.
  ASSERT_TRUE(AppHarness::click(*editor.myMatrix()->cellAtIndex(1)));
  EXPECT_EQ(settings().getGlucoseTargets()->getTargetRangeType(), 1u);
  EXPECT_TRUE(editor.customTargetMinField().isHidden());
  EXPECT_FALSE(editor.customRangeGlucoseValuesLabel()->isHidden());
  EXPECT_EQ(editor.customRangeGlucoseValuesLabel()->stringValue(), "70-170");
  app_.writePNG(app_.mainWindow(), "create-reports-meter-range");
  ASSERT_TRUE(AppHarness::click(bar().cancelChanges_button()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 7));
  const CGlucoseTargetsVO& t = *settings().getGlucoseTargets();
  EXPECT_EQ(t.getCustomRangeMin(), 70);
  EXPECT_EQ(t.getCustomRangeMax(), 170);
  EXPECT_EQ(t.getTargetRangeType(), 1u);
  // A stream on a file that does not exist is not good, and that is how the missing file is
  // recognised.
  EXPECT_FALSE(std::ifstream(prefsPath()).good()) << "the create-reports screen writes no file";

  // Back on the screen the meter's range is still the choice.
  GlucoseTargetView& again = glucose(openCreateReports());
  EXPECT_EQ(again.myMatrix()->selectedIndex(), 1);
  EXPECT_TRUE(again.customTargetMinField().isHidden());
}

// Create Reports on a meter in mmol/L for a user whose decimal character is a point or a comma
// (then in a real decimal-comma locale): the typed targets are checked on their values, the
// reports take them in mg/dL, and the screen shows them as typed when it is opened again.
class CreateReportsDecimalTest : public vantrel_test::InUsersLocale<CreateReportsEditorsTest> {};
INSTANTIATE_TEST_SUITE_P(UsersDecimal, CreateReportsDecimalTest, vantrel_test::kBothDecimals, vantrel_test::decimalName);

TEST_P(CreateReportsDecimalTest, TargetsTypedInMmolAreCheckedOnTheirValuesAndTakenForTheReports) {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nGluUnits_$gunits = 0;
  // No range from the meter, so the custom fields are the ones in use whatever was chosen before.
  u.nStatus_$wktrend = 0;
  setReports(settings(), {makeReport(ReportType::Snapshot)});
  GlucoseTargetView* editor = &glucose(openCreateReports());
  // The starting values of 70 and 140 mg/dL, divided by about 18 and rounded to one decimal.
  EXPECT_EQ(editor->customTargetMinField().stringValue(), local("3.9"));
  EXPECT_EQ(editor->customTargetMaxField().stringValue(), local("7.8"));

  // 10.5 can be typed, and is above 10.0: the message, and no reports start.
  ASSERT_TRUE(AppHarness::replaceText(editor->customTargetMaxField(), local("10.5")));
  EXPECT_EQ(editor->customTargetMaxField().stringValue(), local("10.5"));
  EXPECT_EQ(editor->messageId(), 1555);
  EXPECT_TRUE(buttonsOff());
  app_.writePNG(app_.mainWindow(), "create-reports-10.5");
  // The maximum is mended before the minimum is touched, because a wrong field keeps the focus.
  // After that 5.5 to 8.0 is a valid range.
  ASSERT_TRUE(AppHarness::replaceText(editor->customTargetMaxField(), local("8.0")));
  ASSERT_TRUE(AppHarness::replaceText(editor->customTargetMinField(), local("5.5")));
  // The other decimal character is no decimal character of this user's: dropped as typed.
  ASSERT_TRUE(AppHarness::replaceText(editor->hypoGlycemiaField(), decimal() == ',' ? "3.3" : "3,3"));
  EXPECT_EQ(editor->hypoGlycemiaField().stringValue(), "33");
  EXPECT_EQ(editor->messageId(), 1676);
  ASSERT_TRUE(AppHarness::replaceText(editor->hypoGlycemiaField(), local("3.0")));
  EXPECT_EQ(editor->messageId(), 0);
  EXPECT_TRUE(buttonsOn());
  app_.writePNG(app_.mainWindow(), "create-reports-typed");

  ASSERT_TRUE(AppHarness::click(bar().cancelChanges_button()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 7));
  const CGlucoseTargetsVO& t = *settings().getGlucoseTargets();
  // One mmol/L is about 18 mg/dL: 5.5 gives 99, 8.0 gives 144 and 3.0 gives 54, each stored as a
  // whole number.
  EXPECT_EQ(t.getCustomRangeMin(), 99) << "5.5 mmol/L";
  EXPECT_EQ(t.getCustomRangeMax(), 144) << "8.0 mmol/L";
  EXPECT_EQ(t.getHypoThreshold(), 54) << "3.0 mmol/L";

  // Opening the screen again builds new editors, so the pointer is taken anew. The values now come
  // from the settings in mg/dL and must convert back to what was typed.
  editor = &glucose(openCreateReports());
  EXPECT_EQ(editor->customTargetMinField().stringValue(), local("5.5"));
  EXPECT_EQ(editor->customTargetMaxField().stringValue(), local("8.0"));
  EXPECT_EQ(editor->hypoGlycemiaField().stringValue(), local("3.0"));
}

TEST_F(CreateReportsEditorsTest, SmallGlucoseEditorWithoutTheWeeklyPatternOffersTheCustomRangeOnly) {
  stDeviceObject::sharedDevObj().nStatus_$wktrend = 0;
  // Stores the meter's range although the meter has none to give. Opening the screen must turn the
  // choice back to the custom range, or the reports would use a range that does not exist.
  settings().getGlucoseTargets()->setTargetRangeType(1);
  GlucoseTargetView& editor = glucose(openCreateReports());
  EXPECT_EQ(editor.myMatrix(), nullptr);
  EXPECT_NE(AppHarness::labelWithText(app_.mainWindow().contentView(), text(1283)), nullptr);
  EXPECT_EQ(settings().getGlucoseTargets()->getTargetRangeType(), 0u);
  EXPECT_FALSE(editor.customTargetMaxField().isHidden());
}

// The texts of the small glucose editor, each in the font it is drawn in: none cut by its
// frame, none running into another text or a field, in either unit and either range choice.
TEST_F(CreateReportsEditorsTest, SmallGlucoseEditorTextsFitInEitherUnit) {
  struct Case {
    const char* name;
    int units, weekly;
    bool meterRange;
  };
  // Units 1 is mg/dL and 0 mmol/L. A case with meterRange needs weekly at 1, since the cell it
  // clicks exists only then. The last case offers both ranges and leaves the custom one chosen.
  const Case cases[] = {
      {"mgdl-custom", 1, 0, false}, {"mgdl-meter", 1, 1, true}, {"mmol-custom", 0, 0, false},
      {"mmol-meter", 0, 1, true},   {"mmol-both", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stDeviceObject& u = stDeviceObject::sharedDevObj();
    u.nGluUnits_$gunits = c.units;
    u.nStatus_$wktrend = c.weekly;
    u.nTargetRangeLow_$wktrend = 72;
    u.nTargetRangeHigh_$wktrend = 180;
    settings().getGlucoseTargets()->setCustomRange(72, 180);
    // A case with the meter's range leaves type 1 behind in the shared settings, so each case
    // starts again from the custom range.
    settings().getGlucoseTargets()->setTargetRangeType(0);
    GlucoseTargetView& editor = glucose(openCreateReports());
    if (c.meterRange) {
      ASSERT_NE(editor.myMatrix(), nullptr);
      ASSERT_TRUE(AppHarness::click(*editor.myMatrix()->cellAtIndex(1)));
    }
    app_.writePNG(app_.mainWindow(), std::string("glucose-targets-") + c.name);
    // Where each visible text or field shows, in window coordinates.
    struct Shown {
      std::string what;
      kit::Rect box;
    };
    std::vector<Shown> shown;
    // The texts sit at different depths of the view tree, so their frames can be compared only
    // after all of them are turned into window coordinates.
    const kit::Rect panel = editor.convertRectToWindow(editor.bounds());
    AppHarness::visit(editor, [&](kit::View& v) {
      // The editor keeps the controls of both range choices and hides those not in use. A hidden
      // one may share its place with a visible one, so it is left out.
      if (v.isHiddenOrHasHiddenAncestor()) return;
      const kit::Rect frame = v.convertRectToWindow(v.bounds());
      if (auto* field = dynamic_cast<kit::TextField*>(&v)) {
        shown.push_back({"field " + field->stringValue(), frame});
      } else if (auto* label = dynamic_cast<kit::Label*>(&v); label && !label->stringValue().empty()) {
        if (!panel.contains(frame.origin())) return;  // placed off the panel: never seen
        kit::TextStyle style;
        style.font = label->font();
        // The width of the text in its own font plus the label's inset on the left and on the
        // right. The half point allowed below keeps rounding from failing a text that fits.
        const double needed =
            kit::Graphics::measureText(kit::AttributedString(label->stringValue()), style, 0).width + 2 * kit::Label::kTextInset;
        EXPECT_LE(needed, frame.width + 0.5) << "\"" << label->stringValue() << "\" is cut by its frame";
        // Takes the text's own width and not the whole frame, because label frames are often wider
        // than their text: a text of 80 points in a frame of 200 counts as 80 from the left edge.
        shown.push_back({"label " + label->stringValue(), {frame.x, frame.y, std::min(needed, frame.width), frame.height}});
      }
    });
    for (size_t i = 0; i < shown.size(); ++i) {
      // Starting after i compares each pair once and no text with itself.
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const kit::Rect& a = shown[i].box;
        const kit::Rect& b = shown[j].box;
        // The comparisons are strict, so boxes that only touch do not count: one ending at 100 and
        // the next starting at 100 are fine.
        const bool cross = a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
        EXPECT_FALSE(cross) << shown[i].what << " runs into " << shown[j].what;
      }
    }
  }
}

TEST_F(CreateReportsEditorsTest, SmallAutoSaveEditorHoldsTheButtonsUntilItHasAFormatAndAFolder) {
  setReports(settings(), {makeReport(ReportType::Snapshot)});
  CreateReportsView& view = openCreateReports();
  AutoSaveView& editor = autoSave(view);
  EXPECT_FALSE(editor.bLargeSizeMode());
  EXPECT_TRUE(buttonsOn());
  EXPECT_FALSE(editor.comboBoxInAutoSave().isEnabled());

  // The tick alone makes the entry incomplete, so the buttons go off here and stay off after the
  // format is chosen, until the folder is there too.
  ASSERT_TRUE(AppHarness::click(editor.autoSaveCheckBox()));
  EXPECT_EQ(settings().getAutoSave()->isEnabled(), 1) << "stored at once";
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1752));
  EXPECT_TRUE(buttonsOff());
  // On the preference screen the same gap keeps the user there. Here the check must pass, and the
  // two buttons alone stop the reports.
  EXPECT_TRUE(editor.validateData(true)) << "the small editor never holds the screen";
  ASSERT_TRUE(AppHarness::clickListEntry(editor.comboBoxInAutoSave(), 3));
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1753));
  EXPECT_TRUE(buttonsOff());
  headless().setPanelHandler([](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {"/data/reports"}}; });
  ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
  headless().setPanelHandler(nullptr);
  EXPECT_TRUE(editor.objAlertView().isHidden());
  EXPECT_TRUE(buttonsOn());
  // Patient ID and last name, the meter's patient has no ID.
  EXPECT_EQ(editor.selectedFileFormat().stringValue(), "_Lind_031413.pdf");

  // The name typed beside it changes the sample at once; the format stays.
  NameModule& name = view.objNameController().nameModule();
  // The ID goes in front of the last name in format 3, so typing P7 turns "_Lind_031413.pdf" into
  // "P7_Lind_031413.pdf" without a click in the auto save editor.
  ASSERT_TRUE(AppHarness::replaceText(name.patientIDTextfield(), "P7"));
  EXPECT_EQ(editor.selectedFileFormat().stringValue(), "P7_Lind_031413.pdf");
  EXPECT_EQ(editor.comboBoxInAutoSave().indexOfSelectedItem(), 3);
  app_.writePNG(app_.mainWindow(), "create-reports-auto-save");

  ASSERT_TRUE(AppHarness::click(bar().cancelChanges_button()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 7));
  const CAutoSaveVO& saved = *settings().getAutoSave();
  EXPECT_EQ(saved.getFileNameFormat(), 3u);
  EXPECT_EQ(saved.getPath(), "/data/reports");
  // The stored name must be the sample as last shown, with the ID that was typed after the format
  // had been chosen.
  EXPECT_EQ(saved.getStrFileNameFormat(), "P7_Lind_031413.pdf");
  // The settings refer to the editor while it is open. That reference has to be null once the
  // screen is gone, or later code would follow it to a view that no longer exists.
  EXPECT_EQ(saved.getAuto(), nullptr) << "the editor that went is forgotten";
}

}  // namespace
