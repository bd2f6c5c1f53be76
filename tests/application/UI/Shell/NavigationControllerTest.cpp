// The left navigation panel: where its labels go, which look as selected after a selection, and
// where a click leads in report mode and in meter mode.
#include <gtest/gtest.h>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "NavigationController.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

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

}  // namespace
