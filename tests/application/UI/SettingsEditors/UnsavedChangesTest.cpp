// When leaving a screen asks about unsaved changes, against a real devhubd and a simulated meter
// started by the test: on every meter editor a list, a time field or a popup opened and closed
// unchanged, the value already there chosen again (by mouse or keys), or a keystroke a field
// refuses, leaves the editor clean
// and leaving it asks nothing; another value asks. The report preference screens (report set,
// time frame, glucose targets, auto-save, print colour, quick print) never hold an unsaved
// change: they take every choice at once, their lists, popups and tick boxes included.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "AppSettings.h"
#include "AutoSavePreferenceView.h"
#include "BackUpScreenView.h"
#include "CalenderComponent.h"
#include "CreateReportsView.h"
#include "CropWindowDriver.h"
#include "CustomButton.h"
#include "DoseIncreView.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetPreferenceView.h"
#include "HeadlessBackend.h"
#include "InsulinSettingView.h"
#include "MeterEditorRig.h"
#include "NotesComponent.h"
#include "PersonalizationView.h"
#include "PrintColorView.h"
#include "Profile.h"
#include "QuickPrintView.h"
#include "ReadyToCreateReportsView.h"
#include "ReminderComponent.h"
#include "ReportSetView.h"
#include "Settings.h"
#include "TimeFramePreferenceView.h"
#include "Timer.h"

using vantrel::testing::AppHarness;
using vantrel_test::CropWindowDriver;

namespace {

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

template <class T>
T& piece() {
  T* found = AppHarness::currentPiece<T>();
  if (found == nullptr) throw std::runtime_error("the screen is not on display");
  return *found;
}

// One way a person uses a control of a screen, and whether it changes the value shown.
struct Use {
  std::string what;
  std::function<void()> act;
  bool changes;
};

// A screen: the navigation entries that lead to it (string ids, an item then its sub-item), the
// value its uses act on as it shows it, and the uses.
struct Screen {
  const char* name;
  std::vector<int> entries;
  std::function<std::string()> shown;
  std::vector<Use> uses;
};

// The list `box` opened and closed unchanged, its item shown chosen again, and another item
// chosen, each by mouse and by keys.
std::vector<Use> listUses(const std::function<kit::ComboBox&()>& box) {
  const auto open = [box] {
    kit::ComboBox& list = box();
    AppHarness::click(list);
    if (list.popupWindow() == nullptr) throw std::runtime_error("the list did not open");
    return list.popupWindow();
  };
  const auto openByKeys = [box] {
    kit::ComboBox& list = box();
    list.window()->makeFirstResponder(&list);
    kit::EventInjector::pressKey(*list.window(), kit::Key::Down);
    if (list.popupWindow() == nullptr) throw std::runtime_error("Down did not open the list");
    return list.popupWindow();
  };
  // Another item than the one shown: the one above it, or the second when the first shows.
  const auto other = [box] { return box().indexOfSelectedItem() == 0 ? 1 : box().indexOfSelectedItem() - 1; };
  return {
      {"opened with Down and closed with Escape", [=] { kit::EventInjector::pressKey(*openByKeys(), kit::Key::Escape); }, false},
      {"opened and closed by clicks on the box", [=] { open(), AppHarness::click(box()); }, false},
      {"opened and closed by a click beside it", [=] { open(), AppHarness::click(*box().window(), {2, 2}); }, false},
      {"the item shown clicked", [=] { AppHarness::clickListEntry(box(), box().indexOfSelectedItem()); }, false},
      {"the item shown taken with Return", [=] { kit::EventInjector::pressKey(*openByKeys(), kit::Key::Return); }, false},
      {"another item clicked", [=] { AppHarness::clickListEntry(box(), other()); }, true},
      {"another item taken with an arrow and Return",
       [=] {
         const bool up = other() < box().indexOfSelectedItem();
         kit::Window* list = openByKeys();
         kit::EventInjector::pressKey(*list, up ? kit::Key::Up : kit::Key::Down);
         kit::EventInjector::pressKey(*list, kit::Key::Return);
       },
       true},
  };
}

// The radio button of `matrix` that is on clicked again, and the other one clicked.
std::vector<Use> radioUses(const std::function<kit::RadioMatrix&()>& matrix) {
  return {
      {"the choice made clicked", [=] { AppHarness::click(*matrix().selectedCell()); }, false},
      {"the other choice clicked", [=] { AppHarness::click(*matrix().cellAtIndex(matrix().selectedIndex() == 0 ? 1 : 0)); }, true},
  };
}

// The time field `field` gone through by keys and left unchanged, and its hour stepped up.
std::vector<Use> timeUses(const std::function<kit::DatePicker&()>& field) {
  const auto focused = [field]() -> kit::DatePicker& {
    kit::DatePicker& time = field();
    time.window()->makeFirstResponder(&time);
    return time;
  };
  return {
      {"clicked and its parts gone through with the arrows", [=] {
         AppHarness::click(field());
         for (kit::Key key : {kit::Key::Right, kit::Key::Left}) kit::EventInjector::pressKey(*focused().window(), key);
       }, false},
      {"its hour stepped up with Up", [=] {
         focused().selectPart(kit::DatePicker::Part::Hour);
         kit::EventInjector::pressKey(*field().window(), kit::Key::Up);
       }, true},
  };
}

// The tick box `box` clicked: always a change of what it shows.
std::vector<Use> tickUses(const std::function<kit::CheckBox&()>& box) {
  return {{"the tick box clicked", [=] { AppHarness::click(box()); }, true}};
}

std::string number(int value) { return std::to_string(value); }

// The navigation's entries and the question's Don't Save (string ids).
constexpr int kMeterSettings = 1272, kLogbook = 1157, kInsulin = 1141, kNotes = 1200, kReminders = 1230,
              kPersonalization = 1102, kDoseIncrement = 1086, kBackup = 1030, kProfile = 1219;
constexpr int kCreateReports = 1062, kReportSetUp = 1236, kTimeFrame = 1307, kPrintColour = 1217, kReportSet = 1238,
              kGlucoseTargets = 1113, kAutoSave = 1018, kQuickPrint = 1220;
constexpr int kDontSave = 1084;

class UnsavedChanges : public vantrel_test::MeterEditorRig {
 protected:
  // Clicks the navigation entry `target` and answers an unsaved-changes question with Don't
  // Save; whether one was asked (a picture of it is kept as `picture`).
  bool leaveFor(const std::string& target, const std::string& picture) {
    bool asked = false;
    std::shared_ptr<kit::Timer> answer = kit::Timer::scheduled(
        0.05, true,
        [&](kit::Timer& t) {
          for (kit::Window* window : AppHarness::visibleWindows()) {
            auto* dontSave = AppHarness::findView<CustomButton>(window->contentView(),
                                                                [](CustomButton& b) { return b.title() == text(kDontSave); });
            if (dontSave == nullptr) continue;
            asked = true;
            AppHarness::writePNG(*window, picture);
            AppHarness::click(*dontSave);
            t.invalidate();
            return;
          }
        },
        kit::CommonRunLoopModes);
    navigate(target);
    answer->invalidate();
    return asked;
  }

  // Types `typed` at the end of the profile's first name.
  void typeIntoFirstName(const std::string& typed) {
    AppHarness::click(piece<Profile>().nameModule().firstNameTextfield());
    kit::EventInjector::pressKey(app_.mainWindow(), kit::Key::End);
    AppHarness::typeText(app_.mainWindow(), typed);
  }

  // Opens each screen, uses it each way and leaves it for the navigation entry `destination` (its
  // screen of class Destination): the value changes only with a change, and leaving asks only
  // then when `asksOnChange`.
  template <class Destination>
  void expectAskedOnlyAfterChanges(const std::vector<Screen>& screens, int destination, bool asksOnChange) {
    for (const Screen& screen : screens) {
      for (const Use& use : screen.uses) {
        SCOPED_TRACE(std::string(screen.name) + ": " + use.what);
        for (int entry : screen.entries) ASSERT_NO_FATAL_FAILURE(navigate(text(entry)));
        ASSERT_FALSE(state().dirty) << "opened clean";
        const std::string before = screen.shown();
        use.act();
        EXPECT_EQ(screen.shown() != before, use.changes) << "shown before: " << before << ", after: " << screen.shown();
        EXPECT_EQ(state().dirty, use.changes && asksOnChange);
        std::string picture = std::string(screen.name) + "-" + use.what;
        for (char& c : picture) {
          if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
        }
        AppHarness::writePNG(app_.mainWindow(), picture);
        EXPECT_EQ(leaveFor(text(destination), picture + "-question"), use.changes && asksOnChange);
        EXPECT_NE(AppHarness::currentPiece<Destination>(), nullptr) << "left for " << text(destination);
        EXPECT_FALSE(state().dirty);
        AppHarness::writePNG(app_.mainWindow(), picture + "-left");
      }
    }
  }
};

TEST_F(UnsavedChanges, MeterEditorsAskOnlyWhenAValueDiffersFromWhatTheyShowed) {
  const auto settings = [] { return &piece<Settings>(); };
  const auto reminders = [] { return &piece<ReminderComponent>(); };
  const auto reminderTime = [=] { return reminders()->rows()[0].time.get(); };
  const auto dose = [] { return &piece<DoseIncreView>(); };
  const auto pictures = [] { return &piece<PersonalizationView>(); };
  std::vector<Screen> screens = {
      {"meter language", {kMeterSettings}, [=] { return settings()->myLanguageComboBox()->selectedTitle(); },
       listUses([=]() -> kit::ComboBox& { return *settings()->myLanguageComboBox(); })},
      {"clock type", {kMeterSettings}, [=] { return number(settings()->radioStatus()); },
       radioUses([=]() -> kit::RadioMatrix& { return *settings()->myMatrix(); })},
      {"reminder sound", {kMeterSettings}, [=] { return number(settings()->onOffMatrixforReminderSound()->selectedIndex()); },
       radioUses([=]() -> kit::RadioMatrix& { return *settings()->onOffMatrixforReminderSound(); })},
      {"key sound", {kMeterSettings}, [=] { return number(settings()->onOffMatrixforButtonSound()->selectedIndex()); },
       radioUses([=]() -> kit::RadioMatrix& { return *settings()->onOffMatrixforButtonSound(); })},
      {"first name", {kProfile}, [] { return piece<Profile>().nameModule().firstNameTextfield().stringValue(); },
       {{"a digit, which the name refuses, typed", [this] { typeIntoFirstName("3"); }, false},
        {"a letter typed", [this] { typeIntoFirstName("a"); }, true}}},
      {"reminder time", {kReminders}, [=] { return number(reminderTime()->hour()) + ":" + number(reminderTime()->minute()); },
       timeUses([=]() -> kit::DatePicker& { return *reminderTime(); })},
      {"reminder text", {kReminders}, [=] { return reminders()->rows()[0].text->selectedTitle(); },
       listUses([=]() -> kit::ComboBox& { return *reminders()->rows()[0].text; })},
      {"reminder kind", {kReminders}, [=] { return reminders()->rows()[1].kind->selectedTitle(); },
       listUses([=]() -> kit::ComboBox& { return *reminders()->rows()[1].kind; })},
      {"dose increment", {kPersonalization, kDoseIncrement}, [=] { return number(dose()->status()); },
       radioUses([=, this]() -> kit::RadioMatrix& {
         // The choice shows once the access code is typed and confirmed.
         if (dose()->locked()) {
           AppHarness::click(dose()->enterPasswordField());
           AppHarness::typeText(app_.mainWindow(), AppSettings::shared().doseIncrementAccessCode());
           AppHarness::click(dose()->enterPasswordButton());
         }
         return dose()->doseIncrementMatrix();
       })},
      {"insulin types", {kLogbook, kInsulin},
       [] { return number(piece<InsulinSettingView>().insulinRapid().state()) + number(piece<InsulinSettingView>().insulinLongStatus()); },
       {{"the rapid-acting box, which stays ticked, clicked", [] { AppHarness::click(piece<InsulinSettingView>().insulinRapid()); }, false},
        {"the long-acting box clicked", [] { AppHarness::click(piece<InsulinSettingView>().insulinLong()); }, true}}},
      {"note", {kLogbook, kNotes}, [] { return piece<NotesComponent>().model().text(1); },
       {{"opened with Edit and closed with Done unchanged",
         [] {
           AppHarness::click(*piece<NotesComponent>().rows()[1].edit);
           AppHarness::click(*piece<NotesComponent>().rows()[1].edit);
         },
         false},
        {"opened with Edit, a letter typed and closed with Done",
         [this] {
           AppHarness::click(*piece<NotesComponent>().rows()[1].edit);
           AppHarness::typeText(app_.mainWindow(), "X");
           AppHarness::click(*piece<NotesComponent>().rows()[1].edit);
         },
         true}}},
      {"picture", {kPersonalization}, [=] { return number(pictures()->iSelectedIconIndex()); },
       {{"the picture chosen clicked", [=] { AppHarness::click(pictures()->tile(pictures()->iSelectedIconIndex())); }, false},
        {"My Picture's crop window opened and cancelled",
         [=] {
           CropWindowDriver driver([=] { return pictures()->cropViewController(); },
                                   {{"cancel", nullptr, [](CropViewController& crop) { AppHarness::click(crop.cancelButton()); }}});
           AppHarness::click(pictures()->tile(PersonalizationView::kMyPictureTheme));
           EXPECT_EQ(driver.done(), std::vector<std::string>{"cancel"});
         },
         false},
        {"another picture clicked", [=] { AppHarness::click(pictures()->tile(pictures()->iSelectedIconIndex() == 3 ? 4 : 3)); }, true}}},
  };
  expectAskedOnlyAfterChanges<BackUpScreenView>(screens, kBackup, true);
}

// Escape on the question is its Cancel in every language (the suite runs once more for a table
// of each region): the person stays on the Patient screen with the name she typed, and Save to
// Meter then takes it to the meter.
TEST_F(UnsavedChanges, EscapeOnTheQuestionKeepsTheTypedNameForSaveToMeter) {
  if (const char* table = std::getenv("VANTREL_TEST_TABLE")) {
    ASSERT_EQ(text(1000), table) << "the run's string table";
  }
  Profile& profile = open<Profile>(text(kProfile));
  const std::string before = meterModel().firstName;
  CustomTextField& first = profile.nameModule().firstNameTextfield();
  AppHarness::click(first);
  kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
  AppHarness::typeText(app_.mainWindow(), "Ingrid");
  ASSERT_EQ(first.stringValue(), "Ingrid");
  ASSERT_NE(before, "Ingrid");
  ASSERT_TRUE(state().dirty);

  const std::vector<std::string> asked =
      answeringWithKey(profile, kit::Key::Escape, [this] { navigate(text(kReminders)); });
  EXPECT_EQ(asked, (std::vector<std::string>{text(1082), text(1348)})) << "the question was not asked";
  EXPECT_EQ(AppHarness::currentPiece<Profile>(), &profile) << "Escape left the Patient screen for " << AppHarness::screenModelName();
  EXPECT_EQ(AppHarness::currentPiece<ReminderComponent>(), nullptr);
  EXPECT_EQ(first.stringValue(), "Ingrid");
  EXPECT_TRUE(state().dirty) << "the change is still to be saved";
  EXPECT_EQ(meterModel().firstName, before) << "nothing went to the meter yet";
  AppHarness::writePNG(app_.mainWindow(), "escape-kept-the-name");

  ASSERT_NO_FATAL_FAILURE(saveAndWaitForConnected());
  EXPECT_EQ(meterModel().firstName, "Ingrid");
}

TEST_F(UnsavedChanges, ReportPreferenceScreensNeverHoldAnUnsavedChange) {
  // Report mode opens on the reports home, whose button leads to Create Reports and its navigation.
  ASSERT_TRUE(app_.delegate().menus().reportMenuItem()->performAction());
  AppHarness::click(piece<ReadyToCreateReportsView>().createReports_button());
  const auto frames = [] { return &piece<TimeFramePreferenceView>().objCalenderComponent().timeFrameComboBox(); };
  const auto colours = [] { return &piece<PrintColorView>(); };
  const auto reportSet = [] { return &piece<ReportSetView>().objReportSelection(); };
  const auto selection = [=] {
    std::string shown;
    for (unsigned type = kFirstReportType; type < kFirstReportType + ReportSelectionModel::kIcons; ++type) {
      const MyReportImageView* icon = reportSet()->icon(static_cast<ReportType>(type));
      shown += icon == nullptr ? "-" : number(icon->reportSelected());
    }
    return shown;
  };
  const auto autoSave = [] { return &piece<AutoSavePreferenceView>().objAutoSaveView(); };
  const auto weekly = [] { return &piece<GlucoseTargetPreferenceView>().objGlucoseTarget().useWeeklyMessagesTargetRange(); };
  const auto quickPrint = [] { return &piece<QuickPrintView>().checkBoxButton(); };
  // The auto-save list is open to a choice once the box is ticked with a format and a folder: the
  // third format, so that both of the list's other choices keep a format.
  ASSERT_NO_FATAL_FAILURE(navigate(text(kReportSetUp)));
  ASSERT_NO_FATAL_FAILURE(navigate(text(kAutoSave)));
  AppHarness::click(autoSave()->autoSaveCheckBox());
  ASSERT_TRUE(AppHarness::clickListEntry(autoSave()->comboBoxInAutoSave(), 3));
  auto& headless = static_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  headless.setPanelHandler([this](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {app_.root() / "/home"}}; });
  AppHarness::click(autoSave()->chooseButton());
  headless.setPanelHandler(nullptr);
  ASSERT_TRUE(state().bViewCanChange()) << "auto-save set up";
  std::vector<Screen> screens = {
      {"report set", {kReportSetUp, kReportSet}, selection,
       {{"the meal-event targets opened and closed with Escape",
         [=] {
           // Kept by the task too: without a popup it runs after this use.
           auto shown = std::make_shared<bool>(false);
           kit::Application::performOnMainThread([shown] {
             kit::Window* popup = kit::Application::shared().modalWindow();
             if (popup == nullptr) return;
             *shown = true;
             AppHarness::writePNG(*popup, "meal-event-targets");
             kit::EventInjector::pressKey(*popup, kit::Key::Escape);
           });
           AppHarness::click(*reportSet()->icon(ReportType::MealEventAverages));
           EXPECT_TRUE(*shown) << "the targets' popup ran";
           EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
         },
         false},
        {"a report clicked", [=] { AppHarness::click(*reportSet()->icon(ReportType::LogBook)); }, true}}},
      {"auto-save format", {kReportSetUp, kAutoSave}, [=] { return autoSave()->comboBoxInAutoSave().selectedTitle(); },
       listUses([=]() -> kit::ComboBox& { return autoSave()->comboBoxInAutoSave(); })},
      {"auto-save", {kReportSetUp, kAutoSave}, [=] { return number(autoSave()->autoSaveCheckBox().state()); },
       tickUses([=]() -> kit::CheckBox& { return autoSave()->autoSaveCheckBox(); })},
      {"weekly pattern targets", {kReportSetUp, kGlucoseTargets}, [=] { return number(weekly()->state()); },
       tickUses([=]() -> kit::CheckBox& { return *weekly(); })},
      {"quick print", {kReportSetUp, kQuickPrint}, [=] { return number(quickPrint()->state()); },
       tickUses([=]() -> kit::CheckBox& { return *quickPrint(); })},
      {"time frame", {kReportSetUp, kTimeFrame}, [=] { return frames()->selectedTitle(); }, listUses([=]() -> kit::ComboBox& { return *frames(); })},
      {"print colour", {kReportSetUp, kPrintColour}, [=] { return number(colours()->selectColored().reportSelected()); },
       {{"the colour chosen clicked",
         [=] { AppHarness::click(colours()->selectColored().reportSelected() ? colours()->selectColored() : colours()->selectBnW()); },
         false},
        {"the other colour clicked",
         [=] { AppHarness::click(colours()->selectColored().reportSelected() ? colours()->selectBnW() : colours()->selectColored()); },
         true}}},
  };
  expectAskedOnlyAfterChanges<CreateReportsView>(screens, kCreateReports, false);
}

}  // namespace
