// The wait window: its geometry, the bar's value and the picture's place turn by turn in both
// modes, the completion display, Cancel, an abort from outside, and what the bar draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <set>
#include <utility>

#include "AccessibleName.h"
#include "AlertBox.h"
#include "AppBundle.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "Application.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "ProgressBar.h"

using vantrel::testing::AppHarness;

namespace {

class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
  }
  static kit::HeadlessBackend& backend() { return dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend()); }
  AppHarness app_;
};

constexpr double kTolerance = 1e-3;

TEST_F(ProgressBarTest, GeometryOfTheStandardWindow) {
  backend().setScreenVisibleFrame({0, 0, 1440, 878});
  for (int language : {9, 1}) {
    SCOPED_TRACE(language);
    GlobalVariableClass::sharedGlobalVariableClass().setIApplicationLanguage(language);
    ProgressBar bar(kit::Rect(0, 0, 650, 210));
    const double shift = language == 1 ? 20 : 0;  // a two-line header pushes the bar down
    EXPECT_EQ(bar.progressWindow().frame(), kit::Rect(445, 364, 650, 210));
    EXPECT_EQ(bar.progressBox().frame(), kit::Rect(0, 5, 640, 200));
    EXPECT_EQ(bar.objHeaderLabel().frame(), language == 1 ? kit::Rect(20, 140, 600, 40) : kit::Rect(20, 160, 600, 20));
    EXPECT_EQ(bar.middleBox().frame(), kit::Rect(18, 100 - shift, 602, 45));
    EXPECT_EQ(bar.objProgressBarView().frame(), kit::Rect(6.5, 6.5, 589, 32));
    EXPECT_EQ(bar.cancelButton().frame(), kit::Rect(245, 20, 150, 31));
    EXPECT_TRUE(bar.cancelButton().isHidden());
    EXPECT_EQ(bar.butterflyImage().frame().origin(), kit::Point(405, 20));
    EXPECT_NEAR(bar.indeterminateProgressYPositionValue(), language == 1 ? 0.669375 : 0.796875, 1e-6);
    EXPECT_FALSE(bar.progressWindow().isVisible());
  }
  backend().setScreenVisibleFrame({0, 0, 1280, 1024});
}

TEST_F(ProgressBarTest, IndeterminateTurnsFillTheBarIn200TurnsWhileThePictureArches) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  const double rise = bar.indeterminateProgressYPositionValue();
  struct Row {
    int turn;
    double value;
    double x;
    double y;
  };
  // x = 405 + 175 p; the picture climbs for 100 turns, comes down for 100, then the bar restarts.
  const Row rows[] = {
      {1, 0.0, 405, 20 + rise},           {100, 0.495, 405 + 175 * 0.495, 20 + 100 * rise},
      {101, 0.5, 405 + 87.5, 20 + 99 * rise}, {200, 0.995, 405 + 175 * 0.995, 20},
      {201, 1.0, 580, 20 - rise},         {202, 0.005, 405 + 175 * 0.005, 20},
  };
  int turn = 0;
  for (const Row& row : rows) {
    while (turn < row.turn) {
      bar.timerSelector();
      ++turn;
    }
    SCOPED_TRACE(row.turn);
    EXPECT_NEAR(bar.progressValue(), row.value, kTolerance);
    EXPECT_NEAR(bar.butterflyImage().frame().x, row.x, kTolerance);
    EXPECT_NEAR(bar.butterflyImage().frame().y, row.y, kTolerance);
  }
}

TEST_F(ProgressBarTest, DeterminateValuesPlaceThePictureOnItsArch) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.setDeterminate(true);
  const kit::Size picture = bar.butterflyImage().frame().size();
  const double top = bar.middleBox().frame().maxY();
  struct Row {
    float value;
    double bar;
    double x;
    double y;
  };
  const double travel = 650 - 405 - picture.width - 20;
  const Row rows[] = {
      {0, 0, 405, 20},
      {0.25f, 0.25, 405 + travel * 0.25, 20 + (top - picture.height - 20) * 0.5},
      {0.5f, 0.5, 405 + travel * 0.5, top - picture.height},  // the top of the bar frame half way
      {0.97f, 0.97, 405 + travel * 0.97, (top - picture.height) - (top - picture.height - 20) * 0.94},
      {1.7f, 1.0, 650 - picture.width - 20, 20},  // more than done is done
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    bar.setProgressValue(row.value);
    EXPECT_NEAR(bar.progressValue(), row.bar, kTolerance);
    EXPECT_NEAR(bar.butterflyImage().frame().x, row.x, kTolerance);
    EXPECT_NEAR(bar.butterflyImage().frame().y, row.y, kTolerance);
  }
  // The turns of the determinate mode leave the bar to the caller.
  bar.timerSelector();
  EXPECT_NEAR(bar.progressValue(), 1.0, kTolerance);
}

TEST_F(ProgressBarTest, CompletionShowsItsTextForFiftyTurnsThenEnds) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.setDeterminate(true);
  bar.setHeader("Saving");
  EXPECT_EQ(bar.progressWindow().title(), "Saving") << "the window is announced by its header";
  bar.startProgressBar();
  ASSERT_TRUE(bar.isRunning());
  EXPECT_EQ(kit::Application::shared().modalWindow(), &bar.progressWindow());
  bar.setProgressValue(0.3f);
  bar.setSavingComplete(1);
  for (int turn = 1; turn <= 49; ++turn) bar.timerSelector();
  EXPECT_TRUE(bar.isRunning());
  EXPECT_EQ(bar.objHeaderLabel().stringValue(), AppConfig::sharedConfigFile().getValueOfKey(1251));
  EXPECT_EQ(bar.progressWindow().title(), bar.objHeaderLabel().stringValue()) << "the title follows the header";
  EXPECT_NEAR(bar.progressValue(), 1.0, kTolerance);
  bar.timerSelector();  // the fiftieth turn of the display ends it
  EXPECT_FALSE(bar.isRunning());
  EXPECT_FALSE(bar.progressWindow().isVisible());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
}

// Cancel by a click or by Escape, the window's cancel key.
TEST_F(ProgressBarTest, CancelSetsTheCancelStatusAndEndsTheWindowWithoutDone) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "click");
    GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
    state.setCancelStatus(0);
    ProgressBar bar(kit::Rect(0, 0, 650, 210));
    bar.setCancelButtonAction(nullptr);
    EXPECT_FALSE(bar.cancelButton().isHidden());
    bar.startProgressBar();
    app_.advance(100);  // a few turns
    EXPECT_GT(bar.progressValue(), 0.0);
    if (byKey) {
      kit::EventInjector::pressKey(bar.progressWindow(), kit::Key::Escape);
    } else {
      EXPECT_TRUE(kit::EventInjector::click(bar.cancelButton()));
    }
    EXPECT_EQ(state.cancelStatus(), 1);
    EXPECT_FALSE(bar.isRunning());
    EXPECT_FALSE(bar.progressDone());
    EXPECT_FALSE(bar.progressWindow().isVisible());
  }
}

// Without its Cancel button the window ignores Escape; assistive tools read the bar as a progress
// bar whose value is the filled fraction.
TEST_F(ProgressBarTest, EscapeWithoutCancelKeepsTheWindowAndTheBarTellsItsValue) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.setDeterminate(true);
  bar.startProgressBar();
  bar.setProgressValue(0.25f);
  kit::EventInjector::pressKey(bar.progressWindow(), kit::Key::Escape);
  EXPECT_TRUE(bar.isRunning());
  EXPECT_EQ(bar.objProgressBarView().accessibilityRole(), kit::AccessibilityRole::ProgressBar);
  auto range = bar.objProgressBarView().accessibilityRange();
  ASSERT_TRUE(range);
  EXPECT_NEAR(range->value, 0.25, kTolerance);
  EXPECT_EQ(range->minimum, 0);
  EXPECT_EQ(range->maximum, 1);
  bar.closeProgressBar();
}

// The keyboard and a screen reader always have somewhere to be: the bar itself, named by the
// header, its value a percentage. With Cancel hidden Tab stays on the bar; with Cancel shown Tab
// goes between the two.
TEST_F(ProgressBarTest, TheBarHasTheKeyboardAndIsNamedByTheHeaderWithOrWithoutCancel) {
  for (const bool withCancel : {false, true}) {
    SCOPED_TRACE(withCancel ? "with Cancel" : "without Cancel");
    ProgressBar bar(kit::Rect(0, 0, 650, 210));
    bar.setDeterminate(true);
    bar.setHeader("Reading the meter");
    if (withCancel) bar.setCancelButtonAction([] {});
    bar.startProgressBar();
    bar.setProgressValue(0.5f);
    kit::Window& window = bar.progressWindow();
    ProgressBarView* view = &bar.objProgressBarView();
    EXPECT_EQ(window.firstResponder(), view) << "the bar has the keyboard as the window comes";
    EXPECT_EQ(kit::AccessibleName::of(*view), "Reading the meter");
    EXPECT_EQ(view->accessibilityValue(), "50%");
    ASSERT_TRUE(kit::EventInjector::pressKey(window, kit::Key::Tab));
    EXPECT_EQ(window.firstResponder(), withCancel ? static_cast<kit::View*>(&bar.cancelButton()) : view);
    ASSERT_TRUE(kit::EventInjector::pressKey(window, kit::Key::Tab));
    EXPECT_EQ(window.firstResponder(), view) << "Tab comes back to the bar";
    AppHarness::writePNG(window, withCancel ? "focus-with-cancel" : "focus-without-cancel");
    bar.closeProgressBar();
  }
}

// The percentage a screen reader says follows the typography of the user's language, and a
// sweeping bar's fixed text is in it (the run's locale chooses the table: one run per table).
TEST_F(ProgressBarTest, TheBarsPercentageReadsAsTheUsersLanguageWritesIt) {
  struct Form {
    const char* table;
    const char* text;  // 37.4 % of the way
    const char* sweeping;  // an indeterminate bar
  };
  const Form forms[] = {{"EN_US", "37%", "In progress"},        {"EN_GB", "37%", "In progress"},
                        {"DE_DE", "37\u00a0%", "In Bearbeitung"}, {"FR_FR", "37\u00a0%", "En cours"},
                        {"FR_CA", "37\u00a0%", "En cours"},       {"NL_NL", "37%", "Bezig"},
                        {"IT_IT", "37%", "In corso"},            {"ES_ES", "37\u00a0%", "En curso"},
                        {"ES_US", "37\u00a0%", "En curso"},      {"DA_DA", "37\u00a0%", "I gang"},
                        {"EL_EL", "37%", "Σε εξέλιξη"},           {"FI_FI", "37\u00a0%", "Käynnissä"},
                        {"NO_NO", "37\u00a0%", "Pågår"},          {"PL_PL", "37%", "W toku"},
                        {"PT_BR", "37%", "Em andamento"},          {"PT_PT", "37%", "Em curso"},
                        {"SV_SE", "37\u00a0%", "Pågår"},          {"TR_TR", "%37", "Devam ediyor"}};
  // The table the program chose, as it chose it.
  const std::string lang = AppBundle::resourcePath() + "/lang/";
  const std::string table = AppConfig::chooseStringTable(AppConfig::preferredLanguage(), AppConfig::currentCountry(),
                                                         [&](const std::string& name) { return std::filesystem::exists(lang + name + ".xml"); });
  const Form* form = std::find_if(std::begin(forms), std::end(forms), [&](const Form& f) { return table == f.table + std::string("_App_Strings"); });
  ASSERT_NE(form, std::end(forms)) << "no form known for " << table;
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.setDeterminate(true);
  bar.setProgressValue(0.374f);
  EXPECT_EQ(bar.objProgressBarView().accessibilityValue(), form->text) << table;
  bar.setDeterminate(false);
  EXPECT_EQ(bar.objProgressBarView().accessibilityValue(), form->sweeping) << table;
}

// A sweeping bar measures nothing: while its fill runs to and fro a screen reader reads it as
// indeterminate with a fixed text, not as a figure that jumps about; the window's own mode
// decides, from its first turn and when a caller switches it.
TEST_F(ProgressBarTest, AnIndeterminateBarReadsAFixedTextWhileItSweeps) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.setHeader("Reading the meter");
  bar.startProgressBar();
  const ProgressBarView& view = bar.objProgressBarView();
  std::set<float> fills;
  for (int turn = 0; turn < 60; ++turn) {
    bar.timerSelector();
    fills.insert(bar.progressValue());
    auto range = view.accessibilityRange();
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->indeterminate) << "turn " << turn;
    EXPECT_EQ(view.accessibilityValue(), "In progress") << "turn " << turn;
  }
  EXPECT_GT(fills.size(), 50u) << "the fill sweeps";
  EXPECT_EQ(kit::AccessibleName::of(bar.objProgressBarView()), "Reading the meter");
  // Once measured, it reads its percentage again; sweeping again, the fixed text.
  for (const auto& [determinate, read] : {std::pair<bool, const char*>{true, "40%"}, {false, "In progress"}}) {
    bar.setDeterminate(determinate);
    bar.setProgressValue(0.4f);
    EXPECT_EQ(view.accessibilityRange()->indeterminate, !determinate);
    EXPECT_EQ(view.accessibilityValue(), read);
  }
  bar.closeProgressBar();
}

// An alert that comes while the window runs (a damaged file told during a read) shows alone: the
// window steps aside and comes back once the alert is answered, unless it ended meanwhile: closed,
// or its session aborted from outside (the meter watch) with its next turn not come yet.
TEST_F(ProgressBarTest, AnAlertDuringTheWindowShowsAloneAndTheWindowComesBackAfterIt) {
  enum class End { None, Closed, Aborted };
  struct Case {
    const char* what;
    End end;
  };
  for (const Case& c : {Case{"the window still runs", End::None}, Case{"the window ends under the alert", End::Closed},
                        Case{"the window's session is aborted as the alert comes", End::Aborted}}) {
    SCOPED_TRACE(c.what);
    ProgressBar bar(kit::Rect(0, 0, 650, 210));
    bar.setHeader("Reading the meter");
    bar.startProgressBar();
    if (c.end == End::Aborted) kit::Application::shared().abortModal();
    AlertBox alert(kit::Rect(0, 0, 400, 150));
    alert.createMyAlertBoxWithButton(1, "Some settings could not be read", "", "OK", "", "", false);
    alert.beginAlertBox();
    EXPECT_TRUE(alert.alertWindow()->isVisible());
    EXPECT_FALSE(bar.progressWindow().isVisible()) << "nothing shows behind the alert";
    if (c.end != End::Aborted) {
      EXPECT_TRUE(bar.isRunning());
      app_.advance(10);
      EXPECT_FALSE(bar.progressWindow().isVisible()) << "the turns leave it where it is";
    }
    if (c.end == End::Closed) bar.closeProgressBar();
    EXPECT_EQ(bar.ended(), c.end != End::None);
    ASSERT_TRUE(AppHarness::click(*alert.firstButton()));
    EXPECT_FALSE(alert.alertWindow()->isVisible());
    EXPECT_EQ(bar.progressWindow().isVisible(), c.end == End::None);
    bar.closeProgressBar();
  }
}

TEST_F(ProgressBarTest, AnAbortedSessionEndsAtTheNextTurnAndTurnsRunInsideOtherModalLoops) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.startProgressBar();
  app_.advance(40);
  const float before = bar.progressValue();
  kit::Application::shared().abortModal();  // the meter watch closing the modal window
  app_.advance(40);
  EXPECT_FALSE(bar.isRunning());
  EXPECT_FALSE(bar.progressWindow().isVisible());
  EXPECT_GE(bar.progressValue(), before);
}

TEST_F(ProgressBarTest, AnEmptyBarDrawsOnlyItsOutline) {
  ProgressBar bar(kit::Rect(0, 0, 650, 210));
  bar.setDeterminate(true);
  bar.objHeaderLabel().setStringValue("Reading the meter");
  bar.startProgressBar();
  kit::Window& window = bar.progressWindow();
  // The bar's middle in window coordinates: panel (0, 5) + bar frame (18, 100) + bar (6.5, 6.5).
  const double x = 24.5 + 589 / 2.0, y = 111.5 + 16;
  const kittest::Pixel empty = AppHarness::pixelAt(window, x, y);
  EXPECT_TRUE(empty.near({255, 255, 255, 255}, 8)) << empty;
  // The outline of an empty bar is the stroke at its left end.
  const kittest::Pixel outline = AppHarness::pixelAt(window, 25, y);
  EXPECT_GT(outline.r - outline.b, 50) << outline;  // orange over white
  AppHarness::writePNG(window, "empty");
  bar.setProgressValue(0.6f);
  const kittest::Pixel filled = AppHarness::pixelAt(window, x, y);
  EXPECT_GT(filled.r, 180);
  EXPECT_LT(filled.b, 140);
  AppHarness::writePNG(window, "sixty-percent");
  bar.closeProgressBar();
}

}  // namespace
