// The left navigation panel: where its labels go, which look as selected after a selection, and
// where a click leads in report mode and in meter mode.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AccessibleName.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "AutoSavePreferenceView.h"
#include "BackUpScreenView.h"
#include "Controller.h"
#include "CreateReportsView.h"
#include "DoseIncreView.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "GlucoseTargetPreferenceView.h"
#include "Image.h"
#include "InsulinSettingView.h"
#include "MeterNavigationID.h"
#include "NavigationController.h"
#include "NotesComponent.h"
#include "PersonalizationView.h"
#include "PrintColorView.h"
#include "Profile.h"
#include "QuickPrintView.h"
#include "ReminderComponent.h"
#include "ReportSetView.h"
#include "ScreenOperations.h"
#include "Settings.h"
#include "TimeFramePreferenceView.h"
#include "UIRenderer.h"
#include "WeeklyPatterns.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

// Whether a view of the class is on the screen shown.
template <class View>
std::function<bool()> shows() {
  return [] { return AppHarness::currentPiece<View>() != nullptr; };
}

class NavigationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
    // The no-meter screen shown first may not be left; the screens here may.
    GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);
  }
  static NavigationController* currentPanel() {
    for (const auto& piece : AppHarness::currentScreen()) {
      if (auto* nav = dynamic_cast<NavigationController*>(piece.get())) return nav;
    }
    return nullptr;
  }
  // A panel of 178 x 646 with three items, margins 20 / 80, gap 10, the second item of two lines.
  static std::shared_ptr<NavigationController> testPanel(std::vector<kit::Point> positions) {
    auto nav = std::make_shared<NavigationController>(kit::Rect(0, 40, 178, 646));
    nav->initialiseWithLabelNames({"One", "Two\nlines", "Three"}, positions, kit::Font::helvetica(13),
                                  kit::Color::rgb(0.28, 0.64, 0.83), 20, 80, 10);
    return nav;
  }
  AppHarness app_;
};

TEST_F(NavigationControllerTest, LabelsStackDownFromTheTopMarginAndSubItemsShowUnderTheSelectedItem) {
  auto nav = testPanel({{0, 0}, {5, 0}, {0, 0}});
  const double lh = nav->LabelHeight();
  EXPECT_NEAR(lh, 2 * kit::Font::helvetica(13).capHeight(), 1e-9);
  EXPECT_GT(lh, 15);
  EXPECT_LT(lh, 22);
  const auto& labels = nav->labelSet();
  ASSERT_EQ(labels.size(), 3u);
  // The first item's top edge lies `gap` above H - top; consecutive labels are `gap` apart.
  EXPECT_EQ(labels[0]->frame(), kit::Rect(20, 646 - 80 + 10 - lh, 158, lh));
  EXPECT_EQ(labels[1]->frame(), kit::Rect(25, labels[0]->frame().y - 10 - 2 * lh, 158, 2 * lh));
  EXPECT_EQ(labels[2]->frame(), kit::Rect(20, labels[1]->frame().y - 10 - lh, 158, lh));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(labels[i]->tag(), i);

  // Sub-items of one, two and three lines, shown only under the selected item.
  nav->addSubStrings("Sub,Two\nline sub,Three\nline\nsub", 0);
  EXPECT_EQ(nav->panel().subviews().size(), 2u + 3u) << "background, separator and the items";
  ASSERT_TRUE(nav->navigationPanelWithTagObjectClicked(0));
  const auto subs = nav->subLevel("One");
  ASSERT_EQ(subs.size(), 3u);
  const double top = labels[0]->frame().y - 10;  // the layout cursor below item 0
  EXPECT_EQ(subs[0]->frame(), kit::Rect(40, top - lh - 10 + 10, 158, lh));
  EXPECT_EQ(subs[1]->frame().height, 2 * lh);
  EXPECT_EQ(subs[2]->frame().height, 3 * lh);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(subs[k]->tag(), 100 + k);
  // The cursor moves s + LH for a one-line sub-item, 2 (s + LH) - 17 for two lines, 2 (s + LH) - 1 for three.
  const double afterOne = top - (10 + lh);
  const double afterTwo = afterOne - (2 * (10 + lh) - 17);
  const double afterThree = afterTwo - (2 * (10 + lh) - 1);
  EXPECT_NEAR(subs[1]->frame().y, afterOne - (10 + lh) - (10 + lh - 12) + 10, 1e-9);
  EXPECT_NEAR(labels[1]->frame().y, afterThree - 2 * lh, 1e-9);
  EXPECT_EQ(nav->selectedTags(), (std::vector<int>{0, 100}));

  // Selecting another item takes the sub-items away.
  ASSERT_TRUE(nav->navigationPanelWithTagObjectClicked(2));
  for (const auto& sub : subs) EXPECT_EQ(sub->superview(), nullptr);
  EXPECT_EQ(nav->selectedTags(), std::vector<int>{2});
  EXPECT_NEAR(labels[1]->frame().y, labels[0]->frame().y - 10 - 2 * lh, 1e-9);
}

// An item too long for one line in the selected (bold) font breaks where that font breaks it
// whether it is selected or not: no gap under it when it is not, no extra line when it is.
TEST_F(NavigationControllerTest, ALongItemKeepsItsLinesSelectedOrNot) {
  auto nav = std::make_shared<NavigationController>(kit::Rect(0, 40, 178, 646));
  nav->initialiseWithLabelNames({"Paciente", "Configuración del medidor", "Registro diario"}, {{0, 0}, {0, 0}, {0, 0}},
                                kit::Font::helvetica(13), kit::Color::rgb(0.28, 0.64, 0.83), 20, 80, 10);
  const double lh = nav->LabelHeight();
  const auto& labels = nav->labelSet();
  ASSERT_EQ(labels.size(), 3u);
  for (int selected : {0, 1, 2}) {
    SCOPED_TRACE(selected);
    ASSERT_TRUE(nav->navigationPanelWithTagObjectClicked(selected));
    const kit::Label& item = *labels[1];
    EXPECT_EQ(item.stringValue(), "Configuración del\nmedidor");
    EXPECT_EQ(item.frame().height, 2 * lh);
    EXPECT_NEAR(labels[2]->frame().y, item.frame().y - 10 - lh, 1e-9) << "the next item follows without a gap";
    // The text as drawn fills the item's two lines in its font of the moment.
    kit::TextStyle style;
    style.font = item.font();
    const double drawn =
        kit::Graphics::measureText(kit::AttributedString(item.stringValue()), style, item.frame().width - 2 * kit::Label::kTextInset).height;
    const double oneLine = kit::Graphics::measureText(kit::AttributedString("X"), style, 0).height;
    EXPECT_EQ(std::lround(drawn / oneLine), 2) << "selected: " << NavigationController::isSelected(item);
  }
}

TEST_F(NavigationControllerTest, ShiftedLanguagesMoveLabelsLeftAndFewerPositionsThanNamesCountAsZero) {
  GlobalVariableClass::sharedGlobalVariableClass().setIApplicationLanguage(8);
  auto nav = testPanel({{3, 0}});  // one position for three names
  ASSERT_EQ(nav->labelSet().size(), 3u);
  EXPECT_EQ(nav->labelSet()[0]->frame().x, 3 + 20 - 10);
  EXPECT_EQ(nav->labelSet()[0]->frame().width, 158 + 10);
  EXPECT_EQ(nav->labelSet()[1]->frame().x, 20 - 10);
  EXPECT_EQ(nav->labelSet()[2]->frame().x, 20 - 10);
  nav->addSubStrings("Sub", 0);
  nav->navigationPanelWithTagObjectClicked(0);
  EXPECT_EQ(nav->subLevel("One")[0]->frame().x, 20 + 10);
  EXPECT_EQ(nav->subLevel("One")[0]->frame().width, 158);
}

TEST_F(NavigationControllerTest, SelectionOfItemsAndSubItems) {
  Controller::sharedController().execute(2, 8);  // create reports: the report menu
  NavigationController* nav = currentPanel();
  ASSERT_NE(nav, nullptr);
  ASSERT_EQ(nav->labelSet().size(), 2u);
  EXPECT_EQ(nav->labelSet()[0]->stringValue(), text(1062));
  EXPECT_EQ(nav->selectedTags(), std::vector<int>{0});
  EXPECT_TRUE(NavigationController::isSelected(*nav->labelSet()[0]));
  // The selected look: bold, in the selected blue; the normal look: the menu's font and colour.
  EXPECT_EQ(nav->labelSet()[0]->font(), kit::Font("Helvetica", 13, true));
  EXPECT_EQ(nav->labelSet()[0]->textColor(), kit::Color::rgb(0, 126 / 255.0, 192 / 255.0));
  EXPECT_EQ(nav->labelSet()[1]->font(), kit::Font("Helvetica", 13));
  EXPECT_EQ(nav->labelSet()[1]->textColor(), kit::Color::rgb(71 / 255.0, 162 / 255.0, 211 / 255.0));

  EXPECT_TRUE(nav->navigationPanelWithTagObjectClicked(1));
  EXPECT_EQ(nav->selectedTags(), (std::vector<int>{1, 200}));
  EXPECT_TRUE(nav->navigationPanelWithTagObjectClicked(202));
  EXPECT_EQ(nav->selectedTags(), (std::vector<int>{1, 202}));
  EXPECT_FALSE(nav->navigationPanelWithTagObjectClicked(209)) << "no such sub-item";
  EXPECT_EQ(nav->selectedTags(), std::vector<int>{1});
  EXPECT_FALSE(nav->navigationPanelWithTagObjectClicked(-1)) << "background and separator";
  EXPECT_FALSE(nav->navigationPanelWithTagObjectClicked(7)) << "no such item: nothing stays selected";
  EXPECT_TRUE(nav->selectedTags().empty());

  // Unsaved changes: the click may go on, the selection stays.
  nav->navigationPanelWithTagObjectClicked(0);
  GlobalVariableClass::sharedGlobalVariableClass().dirty = true;
  EXPECT_TRUE(nav->navigationPanelWithTagObjectClicked(1));
  EXPECT_EQ(nav->selectedTags(), std::vector<int>{0});
  GlobalVariableClass::sharedGlobalVariableClass().dirty = false;

  // The meter menu: six items, the insulin settings with their two sub-items.
  Controller::sharedController().execute(1, 7);
  nav = currentPanel();
  ASSERT_NE(nav, nullptr);
  std::vector<std::string> items;
  for (const auto& label : nav->labelSet()) items.push_back(label->stringValue());
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  EXPECT_EQ(items, (std::vector<std::string>{text(1219), text(1272), text(1157), text(1230), gv.wrapLables(text(1102)), text(1030)}));
  EXPECT_EQ(nav->selectedTags(), (std::vector<int>{2, 300}));
  AppHarness::writePNG(app_.mainWindow(), "meter-menu-insulin-settings");
}

// To assistive tools the panel is a list of its items, top first, the current one selected;
// pressing one is a click on it.
TEST_F(NavigationControllerTest, ThePanelIsAListOfItsItemsForAssistiveTools) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  Controller::sharedController().execute(2, 8);
  gv.setIApplicationMode(1);
  NavigationController* nav = currentPanel();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->panel().accessibilityRole(), kit::AccessibilityRole::List);
  auto items = nav->panel().accessibilityElements();
  ASSERT_EQ(items.size(), 2u);
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].role, kit::AccessibilityRole::ListItem) << i;
    EXPECT_EQ(items[i].name, nav->labelSet()[i]->stringValue()) << i;
    EXPECT_EQ(items[i].frame, nav->labelSet()[i]->frame()) << i;
    EXPECT_EQ(items[i].selected, i == 0) << i;
    EXPECT_TRUE(items[i].pressable) << i;
  }
  EXPECT_FALSE(nav->panel().accessibilityPressElement(2)) << "no third item";
  ASSERT_TRUE(nav->panel().accessibilityPressElement(1));
  EXPECT_EQ(Controller::sharedController().lastAction().first, 2);
  items = currentPanel()->panel().accessibilityElements();
  ASSERT_GT(items.size(), 2u) << "the second item's sub-items show";
  EXPECT_FALSE(items[0].selected);
  EXPECT_TRUE(items[1].selected);
}

TEST_F(NavigationControllerTest, ClicksLeadToTheirScreensInBothModes) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  Controller::sharedController().execute(2, 8);
  gv.setIApplicationMode(1);
  NavigationController* nav = currentPanel();
  ASSERT_TRUE(nav->navigationPanelWithTagObjectClicked(1));  // shows the sub-items
  nav = currentPanel();
  // A click on sub-item 203 (auto-save preferences) through the window.
  kit::Label* autoSave = nullptr;
  for (const auto& sub : nav->subLevel(nav->labelNames()[1])) {
    if (sub->tag() == 203) autoSave = sub.get();
  }
  ASSERT_NE(autoSave, nullptr);
  ASSERT_TRUE(AppHarness::click(*autoSave));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 14));
  EXPECT_EQ(currentPanel()->selectedTags(), (std::vector<int>{1, 203}));

  // Meter mode: the profile screen's panel; a click on Reminders.
  gv.setIApplicationMode(0);
  MeterNavigationID::sharedManager().setActionTagID(5);
  Controller::sharedController().execute(1, 5);
  ASSERT_TRUE(AppHarness::click(*currentPanel()->labelSet()[3]));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, 9));
  EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), 9);
  EXPECT_EQ(NavigationController::repeatBlock(), 9);

  // The item of the pending screen: nothing happens.
  const int changes = Controller::sharedController().executedCount();
  ASSERT_TRUE(AppHarness::click(*currentPanel()->labelSet()[3]));
  EXPECT_EQ(Controller::sharedController().executedCount(), changes);

  // A click on the panel's background does nothing.
  kit::Rect panel = currentPanel()->panel().frame();
  ASSERT_TRUE(AppHarness::click(app_.mainWindow(), {panel.x + 5, panel.y + 5}));
  EXPECT_EQ(Controller::sharedController().executedCount(), changes);

  // A screen that refuses to be left: the click changes neither selection nor screen.
  gv.setBViewCanChange(false);
  const std::vector<int> selected = currentPanel()->selectedTags();
  ASSERT_TRUE(AppHarness::click(*currentPanel()->labelSet()[0]));
  EXPECT_EQ(Controller::sharedController().executedCount(), changes);
  EXPECT_EQ(currentPanel()->selectedTags(), selected);
  gv.setBViewCanChange(true);

  // Another item: its screen.
  ASSERT_TRUE(AppHarness::click(*currentPanel()->labelSet()[5]));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, 13));
}

// Pictures are decoded once for the run: screens shown and drawn again decode none.
TEST_F(NavigationControllerTest, ScreensShownAgainDecodeNoPicture) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  // Create reports, auto-save preferences, the meter's profile and reminders.
  const std::pair<int, int> screens[] = {{2, 8}, {2, 14}, {1, 5}, {1, 9}};
  const auto showEach = [&] {
    for (const auto& [category, tag] : screens) {
      gv.setIApplicationMode(category == 2 ? 1 : 0);
      if (category == 1) MeterNavigationID::sharedManager().setActionTagID(tag);
      Controller::sharedController().execute(category, tag);
      AppHarness::runPending();
      EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(category, tag));
      app_.mainWindow().snapshot();
    }
  };
  showEach();
  const int decoded = kit::Image::filesDecoded();
  showEach();
  showEach();
  EXPECT_EQ(kit::Image::filesDecoded(), decoded);
}

// After an editor, the Meter menu leaves no screen pending: a save on the screen it shows does
// not jump back to the editor, and the editor's item leads there again.
TEST_F(NavigationControllerTest, MeterMenuLeavesNoScreenPending) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  // A set-up meter in step with the computer: the Meter menu shows the ready-to-use screen.
  const auto meterReady = [] {
    stDeviceObject& meter = stDeviceObject::sharedDevObj();
    meter.m_nIsDeviceConnected = 1;
    meter.nFrstStrtUpSeq_$frststrt = 1;
    AppHarness::setMeterClock();
  };
  gv.setIApplicationMode(0);
  Controller::sharedController().execute(1, 5);
  ASSERT_TRUE(AppHarness::click(*currentPanel()->labelSet()[3]));
  ASSERT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, 9));
  const std::string reminders = AppHarness::screenModelName();

  meterReady();
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  EXPECT_EQ(AppHarness::screenModelName(), "MeterReadyToUseScreenModel");
  EXPECT_EQ(MeterNavigationID::sharedManager().executeID(), 1);
  EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), -1);

  ScreenOperations::saveToMeter_buttonAction();
  EXPECT_NE(Controller::sharedController().lastAction(), std::make_pair(1, 9)) << "the old editor came back";
  EXPECT_NE(AppHarness::screenModelName(), reminders);

  meterReady();
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  ASSERT_NE(currentPanel(), nullptr);
  ASSERT_TRUE(AppHarness::click(*currentPanel()->labelSet()[3]));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, 9));
  EXPECT_EQ(AppHarness::screenModelName(), reminders);
}

// Every item and sub-item of both menus, clicked through the window from a screen where it is
// shown and is not the screen already asked for: the action dispatched, the screen's model, the
// view that opens and the items that show selected.
TEST_F(NavigationControllerTest, EveryItemOfBothMenusOpensItsScreen) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  struct Row {
    int mode;       // 0 meter, 1 report
    int startTag;   // the screen the click starts from
    int clicked;    // the label's tag
    int action;     // the screen tag dispatched
    const char* screenModel;
    std::function<bool()> opened;
    std::vector<int> selected;
  };
  const Row rows[] = {
      {0, 13, 0, 5, "ProfileScreenModel", shows<Profile>(), {0}},
      {0, 13, 1, 6, "SettingsScreenModel", shows<Settings>(), {1}},
      {0, 13, 2, 7, "InsulinSettingScreenModel", shows<InsulinSettingView>(), {2, 300}},
      {0, 8, 300, 7, "InsulinSettingScreenModel", shows<InsulinSettingView>(), {2, 300}},
      {0, 7, 301, 8, "NotesComponentScreenModel", shows<NotesComponent>(), {2, 301}},
      {0, 13, 3, 9, "ReminderComponentScreenModel", shows<ReminderComponent>(), {3}},
      {0, 13, 4, 14, "PersonalizationScreenModel", shows<PersonalizationView>(), {4, 500}},
      {0, 11, 500, 14, "PersonalizationScreenModel", shows<PersonalizationView>(), {4, 500}},
      {0, 14, 501, 11, "WeeklyPatternScreenModel", shows<WeeklyPatterns>(), {4, 501}},
      {0, 14, 502, 12, "InsulinCalculatorScreenModal", shows<DoseIncreView>(), {4, 502}},
      {0, 5, 5, 13, "BackUpScreenViewModel", shows<BackUpScreenView>(), {5}},
      {1, 9, 0, 8, "CreateReportsModel", shows<CreateReportsView>(), {0}},
      {1, 8, 1, 9, "ReportSetModel", shows<ReportSetView>(), {1, 200}},
      {1, 10, 200, 9, "ReportSetModel", shows<ReportSetView>(), {1, 200}},
      {1, 9, 201, 10, "TimeFramePreferenceModel", shows<TimeFramePreferenceView>(), {1, 201}},
      {1, 9, 202, 11, "GlucoseTargetPreferenceModel", shows<GlucoseTargetPreferenceView>(), {1, 202}},
      {1, 9, 203, 14, "AutoSavePreferenceModel", shows<AutoSavePreferenceView>(), {1, 203}},
      {1, 9, 204, 15, "PrintColorModel", shows<PrintColorView>(), {1, 204}},
      {1, 9, 205, 16, "QuickPrintModel", shows<QuickPrintView>(), {1, 205}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode) + ", from screen " + std::to_string(row.startTag) + ", item " +
                 std::to_string(row.clicked));
    gv.setBViewCanChange(true);
    gv.setIApplicationMode(row.mode);
    const int category = row.mode == 0 ? 1 : 2;
    if (row.mode == 0) MeterNavigationID::sharedManager().setActionTagID(row.startTag);
    Controller::sharedController().execute(category, row.startTag);
    NavigationController* nav = currentPanel();
    ASSERT_NE(nav, nullptr);
    kit::Label* label = nullptr;
    if (row.clicked < 100) {
      ASSERT_LT(row.clicked, static_cast<int>(nav->labelSet().size()));
      label = nav->labelSet()[row.clicked].get();
    } else {
      for (const auto& sub : nav->subLevel(nav->labelNames()[row.clicked / 100 - 1])) {
        if (sub->tag() == row.clicked) label = sub.get();
      }
    }
    ASSERT_NE(label, nullptr) << "the item is not shown";
    ASSERT_NE(label->superview(), nullptr) << "the item is not on the panel";
    ASSERT_TRUE(AppHarness::click(*label));
    EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(category, row.action));
    EXPECT_EQ(AppHarness::screenModelName(), row.screenModel);
    EXPECT_TRUE(row.opened()) << "another view opened: " << AppHarness::screenModelName();
    ASSERT_NE(currentPanel(), nullptr);
    EXPECT_EQ(currentPanel()->selectedTags(), row.selected);
    // Screen readers call the list after the mode: "Meter screens", "Report preferences".
    EXPECT_EQ(kit::AccessibleName::of(currentPanel()->panel()), text(row.mode == 0 ? 9565 : 9566));
  }
}

}  // namespace
