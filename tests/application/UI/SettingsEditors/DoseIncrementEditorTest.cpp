// The dose increment editor as a person uses it, against a real devhubd and a simulated meter
// whose insulin calculator is in use: the access code typed and confirmed, the choice clicked,
// Cancel changes and Save to meter, and what reached the meter (the simulator's model).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "AppSettings.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "DoseIncreView.h"
#include "GlobalVariableClass.h"
#include "MeterEditorRig.h"
#include "MyStatusBar.h"
#include "VantrelPath.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

// The default scenario's meter: its calculator is in use and it rounds to one unit.
class DoseIncrementEditor : public vantrel_test::MeterEditorRig {
 protected:
  // AppSettings is shared by the whole process, so an access code set by one test would still hold
  // in the next. The file goes first, then the reload; the other way round the reload would read
  // the old code again. The result of the removal is ignored, so a test that wrote no file passes
  // here too.
  void TearDown() override {
    std::remove(AppSettings::settingsFilePath().c_str());
    AppSettings::shared().reload();
    MeterEditorRig::TearDown();
  }
  DoseIncreView& openDoseIncrement() {
    Controller::sharedController().execute(1, DoseIncreView::kOwnTag);
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<DoseIncreView>() != nullptr; })) << AppHarness::screenModelName();
    return *AppHarness::currentPiece<DoseIncreView>();
  }
  static MyStatusBar& statusBar() { return *AppHarness::currentPiece<MyStatusBar>(); }
  // A refused code stays in the field, so each try first selects all and deletes it. Backspace is
  // needed for the empty code: typing nothing over a selection would leave the earlier text
  // standing.
  void enterCode(DoseIncreView& view, const std::string& code) {
    AppHarness::click(view.enterPasswordField());
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::pressKey(app_.mainWindow(), kit::Key::Backspace);
    AppHarness::typeText(app_.mainWindow(), code);
    AppHarness::click(view.enterPasswordButton());
  }
};

TEST_F(DoseIncrementEditor, OnlyTheAccessCodeOpensTheChoiceAndHalfAUnitReachesTheMeter) {
  ASSERT_EQ(meterModel().doseIncrement, 1);
  DoseIncreView* view = &openDoseIncrement();
  EXPECT_EQ(AppHarness::screenModelName(), "InsulinCalculatorScreenModal");
  EXPECT_TRUE(view->locked());
  EXPECT_TRUE(view->doseIncrementMatrix().isHidden());
  EXPECT_TRUE(statusBar().saveToMeter_button().isHidden());
  EXPECT_TRUE(statusBar().cancelChanges_button().isHidden());
  EXPECT_TRUE(view->enterCodeErrorLabel().isHidden());
  AppHarness::writePNG(app_.mainWindow(), "1-locked");

  ::testing::internal::CaptureStderr();
  // Each entry misses QWZX7 by one thing: case, a leading blank, a trailing blank, the last
  // character, or everything. Together they show that the comparison is exact, with no trimming or
  // case folding.
  for (const char* wrong : {"qwzx7", " QWZX7", "QWZX7 ", "QWZX", ""}) {
    SCOPED_TRACE(wrong);
    enterCode(*view, wrong);
    EXPECT_TRUE(view->locked());
    EXPECT_FALSE(view->enterCodeErrorLabel().isHidden()) << "the error text shows";
    EXPECT_TRUE(view->doseIncrementMatrix().isHidden());
    EXPECT_EQ(view->enterPasswordField().stringValue(), wrong) << "the typed text stays";
  }
  AppHarness::writePNG(app_.mainWindow(), "2-wrong-code");
  enterCode(*view, "QWZX7");
  // The capture spans the wrong codes and the right one. The search for QWZX finds any of the
  // upper-case entries, whole or cut short; the lower-case one needs its own search.
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("QWZX"), std::string::npos) << "no typed code is logged";
  EXPECT_EQ(logged.find("qwzx"), std::string::npos);
  EXPECT_FALSE(view->locked());
  EXPECT_FALSE(view->doseIncrementMatrix().isHidden());
  EXPECT_TRUE(view->enterCodeErrorLabel().isHidden()) << "the earlier error goes";
  ASSERT_NE(view->unlockedLabel(), nullptr);
  EXPECT_EQ(view->unlockedLabel()->stringValue(), text(2004));
  EXPECT_FALSE(statusBar().saveToMeter_button().isHidden());
  EXPECT_EQ(view->doseIncrementMatrix().selectedIndex(), 0) << "one unit";
  EXPECT_EQ(meterModel().doseIncrement, 1) << "no wrong code changed anything";
  AppHarness::writePNG(app_.mainWindow(), "3-open");

  // Cell order and meter value run opposite ways: cell 0 is one unit, held by the meter as 1, and
  // cell 1 is half a unit, held as 0.
  AppHarness::click(*view->doseIncrementMatrix().cellAtIndex(1));
  EXPECT_TRUE(state().dirty);
  pressCancelChanges();
  EXPECT_EQ(view->doseIncrementMatrix().selectedIndex(), 0) << "Cancel puts back the meter's increment";
  EXPECT_FALSE(state().dirty);
  // The same pointer means that Cancel kept this very view, still unlocked, so no code is typed
  // again before the next click.
  EXPECT_EQ(AppHarness::currentPiece<DoseIncreView>(), view) << "and keeps the choice open";

  AppHarness::click(*view->doseIncrementMatrix().cellAtIndex(1));
  EXPECT_EQ(view->status(), 0);
  saveAndWaitForConnected();
  EXPECT_EQ(meterModel().doseIncrement, 0) << "half a unit";
  // The lock is held while the shared meter data are read, here to the end of the test. Comparing
  // the first nNumberOfCommands entries with {50} checks both the count and the number: the save
  // queued that one command and no other.
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + priv.nNumberOfCommands),
            std::vector<int>{50});
  EXPECT_EQ(server_.log().find("QWZX"), std::string::npos);
}

TEST_F(DoseIncrementEditor, TheAccessCodeIsASettingOfTheInstallation) {
  const std::string file = AppSettings::settingsFilePath();
  // Opening an ofstream creates the file but not its folder, so the path up to its last slash is
  // made first.
  vantrel::makeFolders(file.substr(0, file.rfind('/')));
  // The unnamed stream closes at the end of this statement, so the whole line is on disk before
  // the reload. The line ends in \r\n, yet 7XZWQ alone must open the editor: the ending may not
  // become part of the code.
  std::ofstream(file) << "doseIncrementAccessCode 7XZWQ\r\n";
  AppSettings::shared().reload();
  DoseIncreView& view = openDoseIncrement();
  enterCode(view, "QWZX7");
  EXPECT_TRUE(view.locked()) << "the built-in code no longer opens it";
  enterCode(view, "7XZWQ");
  EXPECT_FALSE(view.locked());
}

}  // namespace
