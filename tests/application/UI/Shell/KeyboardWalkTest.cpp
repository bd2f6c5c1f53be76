// Create Reports, its navigation panel and the report viewer used from the keyboard alone, in the
// headless application as a person uses them: Tab reaches every control a mouse can use there,
// in reading order (the header tabs, the navigation, the screen from its top left to its bottom
// right, the status bar), Space and Return use what has the keyboard, the arrows move within the
// navigation list, and Alt with a menu's mnemonic opens that menu of the menu bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "AccessibleName.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "Application.h"
#include "AutoSaveClassView.h"
#include "CReportSettingVO.h"
#include "ComboBox.h"
#include "ControlMap.h"
#include "CreateReportsView.h"
#include "GlobalVariableClass.h"
#include "EventInjector.h"
#include "GlucoseTargetsClassView.h"
#include "HeadlessBackend.h"
#include "KeyboardReach.h"
#include "Menu.h"
#include "MonthCalendar.h"
#include "MyReportImageView.h"
#include "NameConfirmationView.h"
#include "NavigationPanel.h"
#include "PrintController.h"
#include "ReadyToCreateClassView.h"
#include "ReportView.h"
#include "ReportViewerScreenModel.h"
#include "ReportsClassView.h"
#include "ScrollView.h"
#include "TabBarView.h"
#include "TimeFrameClassView.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel::testing::KeyboardReach;

namespace {

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
constexpr int kReportsTabText = 1239;

std::vector<kit::View*> mouseControls(kit::Window& window) { return KeyboardReach::mouseControls(window); }
std::string nameOf(kit::View* view) { return KeyboardReach::nameOf(view); }
std::vector<std::string> namesOf(const std::vector<kit::View*>& views) { return KeyboardReach::namesOf(views); }

class KeyboardWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launchForReports();
    CReportSettingVO::Instance().Reset();
    UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  }

  kit::Window& window() const { return app_.mainWindow(); }
  kit::View* focus() const { return window().firstResponder(); }

  // The Reports tab (by its name in the table in use), from the keyboard: Create Reports comes up.
  CreateReportsView& openCreateReports() {
    if (!tabTo(AppConfig::sharedConfigFile().getValueOfKey(kReportsTabText))) throw std::runtime_error("Tab does not reach the Reports tab");
    space();
    CreateReportsView* view = AppHarness::currentPiece<CreateReportsView>();
    if (view == nullptr) throw std::runtime_error("no create-reports screen");
    return *view;
  }

  static void press(kit::Window& w, kit::Key key, unsigned modifiers = 0) { ASSERT_TRUE(AppHarness::pressKey(w, key, modifiers)); }
  void press(kit::Key key, unsigned modifiers = 0) { press(window(), key, modifiers); }
  void space() { AppHarness::typeText(window(), " "); }

  // Tab from where the keyboard is in `w`, once round: the views it stops at, in order.
  static std::vector<kit::View*> tabRound(kit::Window& w) {
    std::vector<kit::View*> order;
    for (int i = 0; i < 200; ++i) {
      press(w, kit::Key::Tab);
      if (!order.empty() && w.firstResponder() == order.front()) break;
      order.push_back(w.firstResponder());
    }
    return order;
  }
  std::vector<kit::View*> tabRound() { return tabRound(window()); }

  static bool tabTo(kit::Window& w, const std::string& name) { return KeyboardReach::tabTo(w, name); }
  bool tabTo(const std::string& name) { return tabTo(window(), name); }
  static void inModal(std::function<void(kit::Window&)> steps) { KeyboardReach::inModal(std::move(steps)); }

  // Presses `key` (" " or "Return") on what has the keyboard and runs `steps` in the window that
  // opens, as the person in it would: inside its modal run when it runs modal, else once the
  // key is handled. A window still open afterwards is closed with Escape and fails.
  void inPopup(const std::string& key, std::function<void(kit::Window&)> steps) {
    bool ran = false;
    kit::Window* main = &window();
    kit::Application::performOnMainThread([&ran, main, steps = std::move(steps)] {
      kit::Window* popup = kit::Application::shared().modalWindow();
      if (popup == nullptr && kit::Application::shared().keyWindow() != main) popup = kit::Application::shared().keyWindow();
      if (popup == nullptr) return;
      ran = true;
      steps(*popup);
      if (popup->isVisible()) {
        ADD_FAILURE() << "the popup is still open";
        kit::EventInjector::pressKey(*popup, kit::Key::Escape);
      }
    });
    if (key == " ") space(); else press(kit::Key::Return);
    AppHarness::runPending();
    if (!ran) ADD_FAILURE() << "no popup came up";
  }

  // Every control a mouse can use now is among the stops of one round of Tab.
  void expectEveryControlReached(const std::string& where) {
    const std::vector<kit::View*> round = tabRound();
    for (kit::View* control : mouseControls(window())) {
      EXPECT_NE(std::find(round.begin(), round.end(), control), round.end())
          << where << ": Tab never reaches \"" << nameOf(control) << "\"; it stops at " << ::testing::PrintToString(namesOf(round));
    }
  }

  AppHarness app_;
};

TEST_F(KeyboardWalkTest, TabReachesEveryControlOfCreateReportsInReadingOrder) {
  state().setBGuidedReportCompleted(false);
  openCreateReports();
  AppHarness::writePNG(window(), "create-reports");
  // From a window where nothing has the keyboard, Tab starts at the top left.
  window().makeFirstResponder(nullptr);
  const std::vector<std::string> expected = {
      "Meter", "Reports", "Report preferences", "Guided Set-up", "First name", "Middle initial", "Last name", "Patient ID",
      "Do not show the name and ID on reports. Only the initials are printed.", "Last 2 weeks", "Choose start date",
      "Choose end date", "Snapshot", "Modal Day", "Logbook", "Daily Statistics", "Meal Event Averages", "Meter Settings",
      "Low target", "High target", "Hypo threshold", "Auto-save reports", "Print", "View on Screen"};
  EXPECT_EQ(namesOf(tabRound()), expected);
  expectEveryControlReached("create reports");
  // Shift+Tab goes the same way back.
  ASSERT_TRUE(tabTo("Snapshot"));
  press(kit::Key::Tab, kit::ModifierShift);
  EXPECT_EQ(nameOf(focus()), "Choose end date");
}

TEST_F(KeyboardWalkTest, SpaceAndReturnUseTheTilesTheirPopupsAndTheAutoSaveChoices) {
  CreateReportsView& view = openCreateReports();
  ReportSelectionView& tiles = view.objReportSelectionView();
  // Space on Daily Statistics opens its dates; the popup is walked and closed from the keyboard.
  ASSERT_TRUE(tabTo("Daily Statistics"));
  ASSERT_FALSE(tiles.model().icon(ReportType::DailyStatistics).selected);
  inModal([&](kit::Window& popup) {
    const std::vector<kit::View*> round = tabRound(popup);
    for (kit::View* control : mouseControls(popup)) {
      EXPECT_NE(std::find(round.begin(), round.end(), control), round.end()) << "Tab never reaches \"" << nameOf(control) << "\" in the popup";
    }
    AppHarness::writePNG(popup, "daily-statistics-dates");
    ASSERT_TRUE(tabTo(popup, "Done"));
    press(popup, kit::Key::Return);
  });
  space();
  EXPECT_TRUE(tiles.model().icon(ReportType::DailyStatistics).selected);
  AppHarness::writePNG(window(), "daily-statistics-chosen-from-the-keyboard");
  // The chosen tile's edit control is the next stop; Return opens the dates again, Escape closes them.
  press(kit::Key::Tab);
  EXPECT_EQ(nameOf(focus()), "Edit Daily Statistics");
  bool opened = false;
  inModal([&](kit::Window& popup) {
    opened = true;
    press(popup, kit::Key::Escape);
  });
  press(kit::Key::Return);
  EXPECT_TRUE(opened) << "Return on the edit control opened nothing";
  // Space and Return take a tile off and choose it again.
  ASSERT_TRUE(tabTo("Snapshot"));
  space();
  EXPECT_FALSE(tiles.model().icon(ReportType::Snapshot).selected);
  press(kit::Key::Return);
  EXPECT_TRUE(tiles.model().icon(ReportType::Snapshot).selected);

  // Auto-save ticked with Space: its name format and folder button join the walk and work.
  ASSERT_TRUE(tabTo("Auto-save reports"));
  space();
  expectEveryControlReached("create reports with auto-save");
  ASSERT_TRUE(tabTo("Choose..."));
  auto& headless = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  const size_t panels = headless.panelRequests().size();
  press(kit::Key::Return);
  EXPECT_EQ(headless.panelRequests().size(), panels + 1) << "Return on Choose... opened no folder panel";
}

// Every popup of Create Reports opened and closed from the keyboard: Space or Return on a tile,
// on a tile's edit link or on a calendar button opens it; Tab reaches every control in it; Done,
// Escape or a day picked closes it. Each time the keyboard is back on the control that opened
// it, and Tab goes on to the control after that one (not back to the page tabs, where a Space
// meant for the next tile would switch to Meter mode).
TEST_F(KeyboardWalkTest, EveryPopupOfCreateReportsGivesTheKeyboardBackToItsOpener) {
  CreateReportsView& view = openCreateReports();
  ReportSelectionView& tiles = view.objReportSelectionView();
  ASSERT_FALSE(tiles.model().icon(ReportType::DailyStatistics).selected);
  ASSERT_FALSE(tiles.model().icon(ReportType::MealEventAverages).selected);
  enum class Close { Done, Escape, PickADay };
  struct Case {
    const char* opener;
    const char* key;  // " " or "Return"
    Close close;
    const char* next;  // what Tab goes to from the opener afterwards
  };
  const Case cases[] = {
      // A fresh choice of a tile opens its popup; Done keeps the choice and shows its edit link.
      {"Daily Statistics", " ", Close::Done, "Edit Daily Statistics"},
      {"Edit Daily Statistics", "Return", Close::Escape, "Meal Event Averages"},
      {"Edit Daily Statistics", " ", Close::Done, "Meal Event Averages"},
      {"Meal Event Averages", "Return", Close::Done, "Edit Meal Event Averages"},
      {"Edit Meal Event Averages", "Return", Close::Escape, "Meter Settings"},
      {"Edit Meal Event Averages", " ", Close::Done, "Meter Settings"},
      // The time frame's calendars.
      {"Choose start date", "Return", Close::Escape, "Choose end date"},
      {"Choose end date", " ", Close::PickADay, "Snapshot"},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::string how = std::string(c.opener) + " (" + (c.key[0] == ' ' ? "Space" : c.key) + ", " +
                            (c.close == Close::Done ? "Done" : c.close == Close::Escape ? "Escape" : "a day picked") + ")";
    SCOPED_TRACE(how);
    ASSERT_TRUE(tabTo(c.opener));
    kit::View* opener = focus();
    inPopup(c.key, [&](kit::Window& popup) {
      const std::vector<kit::View*> stops = tabRound(popup);
      for (kit::View* control : mouseControls(popup)) {
        EXPECT_NE(std::find(stops.begin(), stops.end(), control), stops.end()) << "Tab never reaches \"" << nameOf(control) << "\" in the popup";
      }
      AppHarness::writePNG(popup, std::to_string(++round) + "-popup");
      if (c.close == Close::Done) {
        ASSERT_TRUE(tabTo(popup, "Done"));
        press(popup, kit::Key::Return);
      } else if (c.close == Close::Escape) {
        press(popup, kit::Key::Escape);
      } else {
        kit::View* calendar = AppHarness::findView<kit::MonthCalendar>(popup.contentView());
        ASSERT_EQ(popup.firstResponder(), calendar) << "the calendar has not the keyboard";
        press(popup, kit::Key::Left);
        press(popup, kit::Key::Return);
      }
    });
    EXPECT_EQ(kit::Application::shared().keyWindow(), &window()) << "the main window has not the keyboard again";
    EXPECT_EQ(focus(), opener) << "the keyboard is on \"" << nameOf(focus()) << "\"";
    press(kit::Key::Tab);
    EXPECT_EQ(nameOf(focus()), c.next);
  }
  // Both reports chosen through their popups stay chosen.
  EXPECT_TRUE(tiles.model().icon(ReportType::DailyStatistics).selected);
  EXPECT_TRUE(tiles.model().icon(ReportType::MealEventAverages).selected);
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  AppHarness::writePNG(window(), "after-every-popup");
}

template <class Step>
bool shows() {
  return AppHarness::currentPiece<Step>() != nullptr;
}

// The guided report set-up from the keyboard alone: Return on Guided Set-up, then on each step
// Tab reaches every control and Return on Next goes on. The time frame step's calendars, opened
// with Return or Space, closed with Escape or a day picked, give the keyboard back to their
// buttons. Exit Setup on the last step leaves the set-up.
TEST_F(KeyboardWalkTest, EveryGuidedReportStepIsUsedFromTheKeyboardAlone) {
  state().setBGuidedReportCompleted(false);
  openCreateReports();
  ASSERT_TRUE(tabTo("Guided Set-up"));
  press(kit::Key::Return);
  struct Step {
    const char* name;
    bool (*shown)();
  };
  const Step steps[] = {{"name", shows<NameConfirmationView>},        {"time frame", shows<TimeFrameClassView>},
                        {"reports", shows<ReportsClassView>},         {"glucose targets", shows<GlucoseTargetsClassView>},
                        {"auto-save", shows<AutoSaveClassView>},      {"ready", shows<ReadyToCreateClassView>}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.shown()) << AppHarness::screenModelName();
    expectEveryControlReached(step.name);
    AppHarness::writePNG(window(), std::string("guided-") + step.name);
    if (step.shown == shows<TimeFrameClassView>) {
      // The last entry of the time frame's list, dates of one's own, opens the calendar buttons.
      kit::ComboBox& frames = AppHarness::currentPiece<TimeFrameClassView>()->newCalenderComponent().timeFrameComboBox();
      for (int i = 0; i < 200 && focus() != &frames; ++i) press(kit::Key::Tab);
      ASSERT_EQ(focus(), &frames) << "Tab never reaches the time frame's list";
      inPopup("Return", [&](kit::Window& list) {
        for (int i = 0; i < frames.numberOfItems(); ++i) press(list, kit::Key::Down);
        press(list, kit::Key::Return);
      });
      ASSERT_EQ(frames.indexOfSelectedItem(), frames.numberOfItems() - 1);
      expectEveryControlReached("time frame of one's own dates");
      // Each calendar shows with the keyboard in it; the keyboard goes back to its button, and Tab on.
      struct Calendar {
        const char* button;
        bool escape;  // else a day is picked with Return
        const char* next;
      };
      for (const Calendar& c : {Calendar{"Choose start date", true, "End date"}, Calendar{"Choose end date", false, "Previous"}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(tabTo(c.button));
        kit::View* opener = focus();
        c.escape ? press(kit::Key::Return) : space();
        ASSERT_NE(dynamic_cast<kit::MonthCalendar*>(focus()), nullptr) << "the calendar has not the keyboard: " << nameOf(focus());
        AppHarness::writePNG(window(), std::string("guided-calendar-") + c.button);
        if (!c.escape) press(kit::Key::Left);
        press(c.escape ? kit::Key::Escape : kit::Key::Return);
        EXPECT_EQ(AppHarness::findView<kit::MonthCalendar>(window().contentView()), nullptr) << "the calendar stays";
        EXPECT_EQ(focus(), opener) << "the keyboard is on \"" << nameOf(focus()) << "\"";
        press(kit::Key::Tab);
        EXPECT_EQ(nameOf(focus()), c.next);
      }
    }
    if (step.shown == shows<ReadyToCreateClassView>) break;
    ASSERT_TRUE(tabTo("Next"));
    press(kit::Key::Return);
  }
  ASSERT_TRUE(tabTo("Exit Setup"));
  press(kit::Key::Return);
  EXPECT_FALSE(shows<ReadyToCreateClassView>()) << "Exit Setup left the set-up on " << AppHarness::screenModelName();
}

TEST_F(KeyboardWalkTest, TheArrowsWalkTheNavigationAndReturnGoesThereKeepingTheKeyboardInTheList) {
  openCreateReports();
  ASSERT_TRUE(tabTo("Report preferences"));  // the navigation list, by its name
  auto* panel = dynamic_cast<NavigationPanel*>(focus());
  ASSERT_NE(panel, nullptr);
  // The ring starts on the screen's own item; the arrows walk every item and stop at the ends.
  auto items = panel->accessibilityElements();
  ASSERT_GE(items.size(), 2u);
  std::vector<std::string> walked;
  for (size_t i = 0; i < items.size() + 1; ++i) {
    for (const auto& item : panel->accessibilityElements()) {
      if (item.focused) walked.push_back(item.name);
    }
    press(kit::Key::Down);
  }
  std::vector<std::string> all;
  for (const auto& item : items) all.push_back(item.name);
  all.push_back(all.back());
  EXPECT_EQ(walked, all);
  AppHarness::writePNG(window(), "navigation-ring-on-the-last-item");
  press(kit::Key::Home);
  EXPECT_TRUE(panel->accessibilityElements().front().focused);
  // Return on Report Set-up goes to that screen, and the keyboard is in its navigation list.
  press(kit::Key::Down);
  ASSERT_EQ(panel->accessibilityElements()[1].name, "Report Set-up");
  press(kit::Key::Return);
  EXPECT_EQ(AppHarness::screenModelName(), "ReportSetModel");
  auto* next = dynamic_cast<NavigationPanel*>(focus());
  ASSERT_NE(next, nullptr) << "the keyboard left the navigation";
  const auto there = next->accessibilityElements();
  auto selected = std::find_if(there.begin(), there.end(), [](const auto& item) { return item.selected; });
  ASSERT_NE(selected, there.end());
  EXPECT_EQ(selected->name, "Report Set-up");
  EXPECT_TRUE(selected->focused);
  expectEveryControlReached("report set-up");
  // Space goes back to Create Reports.
  press(kit::Key::Up);
  while (nameOf(focus()) != "Report preferences") press(kit::Key::Tab);
  press(kit::Key::Up);
  space();
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
}

TEST_F(KeyboardWalkTest, TheViewerIsUsedFromTheKeyboardAlone) {
  CreateReportsView& view = openCreateReports();
  ReportSelectionView& tiles = view.objReportSelectionView();
  ASSERT_TRUE(AppHarness::click(*tiles.icon(ReportType::ModalDay)));
  ASSERT_TRUE(AppHarness::click(*tiles.icon(ReportType::LogBook)));
  ASSERT_TRUE(tabTo("View on Screen"));
  press(kit::Key::Return);
  PrintController* viewer = ReportViewerScreenModel::currentViewer();
  ASSERT_NE(viewer, nullptr) << "Return on View on Screen opened no viewer";
  ReportViewerComponent& bar = viewer->reportViewer();
  ASSERT_GE(bar.numberofPages(), 3);
  // On the first page Tab reaches every control; the next page arrow turns the page.
  expectEveryControlReached("viewer, first page");
  ASSERT_TRUE(tabTo("Next page"));
  press(kit::Key::Return);
  EXPECT_EQ(bar.pageNo(), 2);
  // On a middle page both arrows work.
  expectEveryControlReached("viewer, second page");
  ASSERT_TRUE(tabTo("Previous page"));
  space();
  EXPECT_EQ(bar.pageNo(), 1);
  // The scrolled page moves with the arrow keys.
  ASSERT_TRUE(tabTo("Report page"));
  kit::ScrollView& pageArea = viewer->reportsContainer();
  const double top = pageArea.documentVisibleRect().y;
  press(kit::Key::PageDown);
  EXPECT_GT(pageArea.documentVisibleRect().y, top);
  press(kit::Key::Home);
  EXPECT_EQ(pageArea.documentVisibleRect().y, top);
  AppHarness::writePNG(window(), "viewer-from-the-keyboard");
  // Close goes back to Create Reports.
  ASSERT_TRUE(tabTo("Close"));
  press(kit::Key::Return);
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
}

// Each press that changes the screen from the keyboard leaves the keyboard on the new screen: on
// the first control there, after the page tabs, that Tab reaches and a screen reader names (the
// navigation list where the screen has one). The guided set-up left at once and gone through,
// with a step back, started again from the reports home; the viewer from it and from Create
// Reports, left with Modify and Close.
TEST_F(KeyboardWalkTest, EveryPressThatChangesTheScreenLeavesTheKeyboardOnTheNewScreensFirstControl) {
  state().setBGuidedReportCompleted(false);
  openCreateReports();
  // The first stop of the Tab order outside the header that assistive tools see and name.
  const auto firstOfScreen = [&]() -> kit::View* {
    TabBarView* header = AppHarness::findView<TabBarView>(window().contentView());
    for (kit::View* v : window().keyViewLoop()) {
      const bool seen = v->accessibilityRole() != kit::AccessibilityRole::None && !kit::AccessibleName::of(*v).empty();
      if (seen && (header == nullptr || !v->isDescendantOf(header))) return v;
    }
    return nullptr;
  };
  const auto viewerShows = [] { return ReportViewerScreenModel::currentViewer() != nullptr; };
  struct Press {
    const char* control;    // what Return is pressed on
    const char* screen;     // the screen model it leads to ("viewer" for the report viewer)
    const char* landing;    // what has the keyboard then
  };
  const Press presses[] = {
      {"Guided Set-up", "NameConfirmationScreenModel", "First name"},
      {"Exit Setup", "ReportHomeModel", "Report preferences"},
      {"Guided Set-up", "NameConfirmationScreenModel", "First name"},
      {"Next", "TimeframeScreenModel", "Time frame of the reports"},
      {"Previous", "NameConfirmationScreenModel", "First name"},
      {"Next", "TimeframeScreenModel", "Time frame of the reports"},
      {"Next", "ReportsScreenModel", "Snapshot"},
      {"Next", "GlucoseTargetsScreenModel", "Low target"},
      {"Next", "AutoSaveScreenModel", "Save the reports automatically as PDF files"},
      {"Next", "ReadyToCreateScreenModel", "Previous"},
      {"View on Screen", "viewer", "Report shown"},
      {"Modify", "CreateReportsModel", "Report preferences"},
      {"View on Screen", "viewer", "Report shown"},
      {"Close", "CreateReportsModel", "Report preferences"},
  };
  int shot = 0;
  for (const Press& p : presses) {
    SCOPED_TRACE(std::string(p.control) + " -> " + p.screen);
    ASSERT_TRUE(tabTo(p.control)) << "Tab does not reach " << p.control << " on " << AppHarness::screenModelName();
    press(kit::Key::Return);
    ASSERT_EQ(std::string(p.screen) == "viewer" ? (viewerShows() ? "viewer" : "no viewer") : AppHarness::screenModelName(), p.screen);
    kit::View* landed = focus();
    ASSERT_NE(landed, nullptr) << "the keyboard is nowhere";
    EXPECT_EQ(kit::AccessibleName::of(*landed), p.landing);
    EXPECT_EQ(landed, firstOfScreen()) << "the first control is \"" << nameOf(firstOfScreen()) << "\"";
    AppHarness::writePNG(window(), std::to_string(++shot) + "-after-" + p.control);
  }
}

// The menu bar's mnemonics are the letters the string table marks ("&View"): Alt and that letter
// open that menu (in English Alt+V opens View, not the program's own menu, whose name also starts
// with V), within each menu no two items share a letter, and no two items of a menu mark the same
// one. Run once per shipped table.
TEST_F(KeyboardWalkTest, AltAndAMenusMarkedLetterOpensThatMenu) {
  openCreateReports();
  ASSERT_TRUE(window().showsMenuBar());
  auto& headless = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  for (int id : {1461, 1459, 1462}) {  // View, File, Help
    kit::MenuItem marked("");
    marked.setMarkedTitle(AppConfig::sharedConfigFile().getValueOfKey(id));
    ASSERT_FALSE(marked.mnemonic().empty()) << "the table marks no letter in " << marked.title();
    const size_t before = headless.openedMenus().size();
    ASSERT_TRUE(kit::EventInjector::pressCharacter(window(), marked.mnemonic(), kit::ModifierAlt));
    ASSERT_EQ(headless.openedMenus().size(), before + 1) << "Alt+" << marked.mnemonic() << " opened nothing";
    EXPECT_EQ(headless.openedMenus().back(), marked.title()) << "Alt+" << marked.mnemonic();
  }
  kit::Menu* bar = kit::Application::shared().mainMenu();
  ASSERT_NE(bar, nullptr);
  std::vector<kit::Menu*> menus = {bar};
  for (const auto& item : bar->items()) {
    if (item->submenu()) menus.push_back(item->submenu());
  }
  for (kit::Menu* menu : menus) {
    std::set<std::string> letters;
    const std::vector<size_t> offsets = menu->mnemonicOffsets();
    for (size_t i = 0; i < offsets.size(); ++i) {
      const auto& item = menu->items()[i];
      if (item->isHidden() || item->isSeparator()) continue;
      ASSERT_NE(offsets[i], std::string::npos) << item->title() << " has no letter";
      // The letter the table marks is the one the item gets: no other item of the menu marks it.
      if (!item->mnemonic().empty()) {
        EXPECT_EQ(offsets[i], item->mnemonicOffset()) << "the table's letter of " << item->title() << " clashes";
      }
      kit::MenuItem shown("");
      shown.setMarkedTitle(item->title().substr(0, offsets[i]) + "&" + item->title().substr(offsets[i]));
      EXPECT_TRUE(letters.insert(shown.mnemonic()).second) << "\"" << shown.mnemonic() << "\" twice in " << menu->title();
    }
  }
}

}  // namespace
