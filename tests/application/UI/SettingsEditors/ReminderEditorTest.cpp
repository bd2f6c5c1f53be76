// The reminders editor as a person uses it, against a real devhubd and a simulated meter started
// by the test: reminders added, changed, moved and deleted with clicks and keys, Save to meter and
// Cancel changes, and what reached the meter (the simulator's model) and came back on the next read.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "GlobalVariableClass.h"
#include "MeterEditorRig.h"
#include "MyStatusBar.h"
#include "ReminderComponent.h"
#include "SwitchAccessibility.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
// Looks a label up by its number, so the tests compare with the application's own wording and not
// with a copy of it.
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

// The meter of the default scenario on a 12-hour clock: five reminders on custom texts 1-5 and
// custom texts 6-9 that no reminder uses ("Insulin", "Stretch", "Doctor", "Pharmacy").
class ReminderEditor : public vantrel_test::MeterEditorRig {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    DosaltoMeterModel model;
    if (!vantrel_test::defaultDosaltoMeter(model, AppHarness::kFixedNow, 1, error)) return false;
    model.clockType = 1;
    // The array counts from 0 and the meter's text numbers from 1, so this is text 7.
    model.reminderTexts[6].text = "Stretch";
    // Copied once the model is complete, so the tests compare the meter with exactly what the
    // simulator was given.
    meterAtStart_ = model;
    return vantrel_test::writeDosaltoScenario(path, model);
  }
  ReminderComponent& openReminders() { return open<ReminderComponent>(text(1230)); }
  // The editor must be on screen, as the pointer is used unchecked. It is looked up anew on each
  // call, so it also serves after a save or a new read, when a pointer taken earlier may belong to
  // a screen that is gone.
  static ReminderComponent& editor() { return *AppHarness::currentPiece<ReminderComponent>(); }

  // Opens the list and picks the entry with this text, as a click on it would.
  static void choose(CustomComboBox& box, const std::string& entry) {
    AppHarness::click(box);
    // A fatal assertion in a helper leaves the helper and not the test, so the test's next lines
    // still run after a failure here.
    ASSERT_TRUE(box.isPoppedUp()) << "the list opens";
    for (int i = 0; i < box.numberOfItems(); ++i) {
      if (box.itemAtIndex(i) == entry) {
        box.choose(i);
        return;
      }
    }
    // Closes the list before failing, so that it does not stay open over the controls the test
    // clicks next.
    box.dismiss();
    FAIL() << "no entry " << entry;
  }
  // Types a time into a time field: the hour, the minute and, on a 12-hour field, A or P.
  void typeTime(kit::DatePicker& field, const std::string& hour, const std::string& minute, const std::string& half) {
    AppHarness::click(field);
    // Starts at the hour whichever part the click landed on; the Right keys then step to the
    // minute and the half of the day.
    field.selectPart(kit::DatePicker::Part::Hour);
    AppHarness::typeText(app_.mainWindow(), hour);
    AppHarness::pressKey(app_.mainWindow(), kit::Key::Right);
    AppHarness::typeText(app_.mainWindow(), minute);
    // An empty half ends the entry after the minute, for a field without AM and PM.
    if (half.empty()) return;
    AppHarness::pressKey(app_.mainWindow(), kit::Key::Right);
    AppHarness::typeText(app_.mainWindow(), half);
  }
  static std::vector<std::string> rowTexts() {
    std::vector<std::string> texts;
    for (const auto& row : editor().rows()) texts.push_back(row.text->selectedTitle());
    return texts;
  }
  static std::vector<DosaltoReminder> heldReminders(const DosaltoMeterModel& meter) {
    std::vector<DosaltoReminder> held;
    for (const DosaltoReminder& r : meter.reminders) {
      // Type 0 is an empty slot. The rest keep the meter's order but close up: with slot 2 empty,
      // slot 3 comes back as element 1, so a position in the result is not a slot number.
      if (r.type != 0) held.push_back(r);
    }
    return held;
  }
  static std::string meterText(const DosaltoMeterModel& meter, int index) {
    // Text numbers run from 1 to 12: number 6 reads element 5. A number outside that range gives a
    // readable "(index 13)" for the failure message and never reaches the array.
    return index >= 1 && index <= 12 ? meter.reminderTexts[index - 1].text : "(index " + std::to_string(index) + ")";
  }

  DosaltoMeterModel meterAtStart_;
};

bool sameReminder(const DosaltoReminder& a, const DosaltoReminder& b) {
  // Compares the text's number and not its wording, and leaves the position out, so a moved
  // reminder still matches its old self.
  return a.type == b.type && a.textIndex == b.textIndex && a.status == b.status && a.hour == b.hour && a.minute == b.minute;
}

// Follows one new reminder all the way: add panel, row in the list, save, the meter's own model,
// and a fresh read back into the editor. The untouched reminders are checked alongside, since a
// save must not disturb them.
TEST_F(ReminderEditor, ANewReminderWalkAtHalfPastOnePmReachesTheMeterAs1330AndComesBack) {
  ReminderComponent* view = &openReminders();
  EXPECT_EQ(AppHarness::screenModelName(), "ReminderComponentScreenModel");
  ASSERT_EQ(view->rows().size(), 5u);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose"}));
  EXPECT_EQ(view->rows()[1].time->text(), "12:30 PM") << "the meter's 12-hour clock";
  // The five texts in use come first, then three further texts, then the entry that opens the
  // new-text field.
  EXPECT_EQ(view->rows()[0].text->items(),
            (std::vector<std::string>{"Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose", text(1582), text(1583),
                                      text(1584), text(1068)}))
      << "the texts no reminder uses are not offered";
  EXPECT_EQ(view->orderCaption().stringValue(), "ORDER");
  // The starting point for the later check: dirty must come from the added reminder and not from
  // opening the editor.
  EXPECT_FALSE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-opened");

  ASSERT_NE(view->addRemindersButton(), nullptr);
  ASSERT_FALSE(view->addRemindersButton()->isHidden());
  AppHarness::click(*view->addRemindersButton());
  // The panel belongs to the view and is gone once Add succeeds or Cancel is clicked, so this
  // pointer must not be used after that.
  const ReminderComponent::AddPanel* panel = view->addPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button().isEnabled()) << "no save while adding";
  EXPECT_FALSE(state().bCanChangeLeftNavigation());
  EXPECT_FALSE(panel->add->isEnabled()) << "a kind and a text are still to be chosen";
  choose(*panel->kind, text(1204));
  choose(*panel->text, text(1068));
  ASSERT_NE(panel->newText, nullptr) << "the new-text entry opens a field over the list";
  // The keys go to the window and not to a chosen control, so this also shows that the new field
  // takes the keyboard by itself.
  AppHarness::typeText(app_.mainWindow(), "Wa,lk");
  EXPECT_EQ(panel->newText->stringValue(), "Walk") << "a comma cannot be typed";
  typeTime(*panel->time, "1", "30", "p");
  EXPECT_EQ(panel->time->text(), "1:30 PM");
  AppHarness::writePNG(app_.mainWindow(), "2-add-panel");
  // Stops here if the button is off; otherwise the click would add nothing and the failures
  // further down would hide the reason.
  ASSERT_TRUE(panel->add->isEnabled());
  AppHarness::click(*panel->add);
  EXPECT_EQ(view->addPanel(), nullptr);
  ASSERT_EQ(view->rows().size(), 6u);
  EXPECT_EQ(view->rows()[5].text->selectedTitle(), "Walk");
  EXPECT_EQ(view->rows()[5].time->text(), "1:30 PM");
  EXPECT_TRUE(state().dirty);
  EXPECT_TRUE(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button().isEnabled());
  AppHarness::writePNG(app_.mainWindow(), "3-added");

  saveAndWaitForConnected();
  const DosaltoMeterModel meter = meterModel();
  const std::vector<DosaltoReminder> held = heldReminders(meter);
  ASSERT_EQ(held.size(), 6u);
  EXPECT_EQ(held[5].type, 1);
  EXPECT_EQ(held[5].status, 1);
  EXPECT_EQ(held[5].hour, 13);
  EXPECT_EQ(held[5].minute, 30);
  EXPECT_EQ(meterText(meter, held[5].textIndex), "Walk");
  // The new reminder went to the end, so the first five must be just as the scenario wrote them.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameReminder(held[i], meterAtStart_.reminders[i])) << "reminder " << i;
  // Text 6 held "Insulin", which no reminder used, so the new text takes its place.
  EXPECT_EQ(held[5].textIndex, 6) << "the first slot no reminder used";
  {
    // The device data is shared between threads and is read under its mutex. The inner block lets
    // the lock go before the replug below starts a new read.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& priv = *state().readMeterData();
    // Builds a vector from the array and its count, so the comparison covers the order of the
    // commands and also catches one too many.
    EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + priv.nNumberOfCommands),
              (std::vector<int>{28, 30, 75}));
  }

  // A new read makes the following checks depend on what the meter stored and not on what the
  // editor still had in memory.
  replugAndWaitForRead();
  Controller::sharedController().execute(1, ReminderComponent::kOwnTag);
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<ReminderComponent>() != nullptr; })) << AppHarness::screenModelName();
  // The pointer from before the replug belongs to the earlier screen, so the editor is fetched
  // again.
  view = &editor();
  ASSERT_EQ(view->rows().size(), 6u);
  EXPECT_EQ(view->rows()[5].text->selectedTitle(), "Walk");
  EXPECT_EQ(view->rows()[5].time->text(), "1:30 PM");
  EXPECT_EQ(view->rows()[5].kind->selectedTitle(), text(1204));
  AppHarness::writePNG(app_.mainWindow(), "4-read-again");
}

// Reminders added one after another down a list longer than its view: each new row comes into
// view, and the add panel's lists, low on the screen once the list is long, open inside the window.
TEST_F(ReminderEditor, EachAddedReminderComesIntoViewAndThePanelsListsStayInTheWindow) {
  ReminderComponent& view = openReminders();
  ASSERT_EQ(view.rows().size(), 5u);
  const kit::Rect window = app_.mainWindow().contentRect();
  // n is the number of rows expected after the round: the list starts with five, and four rounds
  // bring it to nine.
  for (size_t n = 6; n <= 9; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(view.addRemindersButton(), nullptr);
    AppHarness::click(*view.addRemindersButton());
    const ReminderComponent::AddPanel* panel = view.addPanel();
    ASSERT_NE(panel, nullptr);
    for (CustomComboBox* list : {panel->kind.get(), panel->text.get()}) {
      AppHarness::click(*list);
      ASSERT_TRUE(list->isPoppedUp());
      const kit::Rect shown = list->popupWindow()->contentRect();
      // The y axis points up: y is the lower edge and maxY() the upper one, so the two checks
      // cover the bottom and the top of the window.
      EXPECT_GE(shown.y, window.y) << "the list runs below the window";
      EXPECT_LE(shown.maxY(), window.maxY());
      // In the round that adds the ninth reminder the list still has eight rows at this point.
      if (n == 9 && list == panel->text.get()) AppHarness::writePNG(app_.mainWindow(), "text-list-open-with-8");
      // choose() below opens the list with a click, so it has to be closed again first.
      list->dismiss();
    }
    choose(*panel->kind, text(1204));
    // Reminders may share a text, so the rounds need no new text and the list can grow past the
    // number of free ones.
    choose(*panel->text, "Breakfast");
    AppHarness::click(*panel->add);
    // Must hold before rows().back() is taken for the new row.
    ASSERT_EQ(view.rows().size(), n);
    // The new row lies inside the part of the list on show.
    const kit::Rect visible = view.scrollView().documentVisibleRect();
    const kit::Rect row = view.rows().back().view->frame();
    EXPECT_GE(row.y, visible.y);
    EXPECT_LE(row.maxY(), visible.maxY()) << "the new row is out of view";
  }
  AppHarness::writePNG(app_.mainWindow(), "nine-reminders");
}

// Makes one edit of each kind (switch, deletion, move, text), cancels them, then saves a single
// later edit. An edit that survived Cancel would show up on the meter in the final loop.
TEST_F(ReminderEditor, CancelChangesDiscardsEveryEditSoALaterSaveWritesOnlyWhatCameAfter) {
  ReminderComponent* view = &openReminders();
  // Each row's switch is called by its row, its state told apart.
  EXPECT_TRUE(vantrel_test::isSwitchNamed(*view->rows()[0].toggle, "Row 1: Reminder", true));
  AppHarness::click(*view->rows()[0].toggle);     // off
  EXPECT_TRUE(vantrel_test::isSwitchNamed(*view->rows()[0].toggle, "Row 1: Reminder", false));
  AppHarness::click(*view->rows()[1].remove);     // marked for deletion
  AppHarness::click(*view->rows()[2].down);       // moved below "Bedtime"
  choose(*view->rows()[4].text, "Lunch");
  // The marked "Lunch" row keeps its place until a save, "Dinner" and "Bedtime" have changed
  // places, and the last row now shows "Lunch" too.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Breakfast", "Lunch", "Bedtime", "Dinner", "Lunch"}));
  EXPECT_EQ(view->rows()[1].remove->title(), text(1313));
  EXPECT_TRUE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-edited");

  pressCancelChanges();
  // This status passes by itself, so it is checked first and then waited out before the editor is
  // looked at.
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusSavingCancelled);
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() != kStatusSavingCancelled; }))
      << "the status bar says so for a moment";
  ASSERT_NE(AppHarness::currentPiece<ReminderComponent>(), nullptr) << AppHarness::screenModelName();
  // Fetched again, as the view from before Cancel may have been replaced.
  view = &editor();
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(view->updatedRecords(), 0);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose"}))
      << "the list is the meter's again";
  EXPECT_EQ(view->rows()[0].toggle->state(), 1);
  // A row marked for deletion has its time field switched off, so an enabled field shows the mark
  // is gone.
  EXPECT_TRUE(view->rows()[1].time->isEnabled()) << "no row stays marked";
  AppHarness::writePNG(app_.mainWindow(), "2-cancelled");

  // One edit after Cancel: only it reaches the meter.
  typeTime(*view->rows()[3].time, "9", "45", "p");
  EXPECT_TRUE(state().dirty);
  saveAndWaitForConnected();
  const std::vector<DosaltoReminder> held = heldReminders(meterModel());
  ASSERT_EQ(held.size(), 5u);
  // Reminder 3 alone may differ: 9:45 PM is 21:45 on the meter. A leftover edit would show here
  // as, say, status 0 in reminder 0 or a changed order.
  for (int i = 0; i < 5; ++i) {
    DosaltoReminder expected = meterAtStart_.reminders[i];
    if (i == 3) expected.hour = 21, expected.minute = 45;
    EXPECT_TRUE(sameReminder(held[i], expected)) << "reminder " << i << " at " << held[i].hour << ":" << held[i].minute;
  }
}

TEST_F(ReminderEditor, DeletedAndMovedRemindersReachTheMeterAndFreeTheirText) {
  ReminderComponent* view = &openReminders();
  // The last reminder is the only one on "Check glucose" (text 5).
  AppHarness::click(*view->rows()[4].remove);
  // The row below is marked for deletion, so this one counts as the last and has nowhere to move.
  EXPECT_FALSE(view->rows()[3].down->isEnabled()) << "nothing below stays";
  AppHarness::click(*view->rows()[3].remove);
  // The same button marks a row and takes the mark back; the two checks below confirm the row is
  // as before.
  AppHarness::click(*view->rows()[3].remove);  // undo
  EXPECT_EQ(view->rows()[3].remove->title(), "");
  EXPECT_TRUE(view->rows()[3].time->isEnabled());
  // Swaps the first two rows, so this save carries a move and a deletion together.
  AppHarness::click(*view->rows()[0].down);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Lunch", "Breakfast", "Dinner", "Bedtime", "Check glucose"}));
  AppHarness::writePNG(app_.mainWindow(), "1-marked-and-moved");
  saveAndWaitForConnected();
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Lunch", "Breakfast", "Dinner", "Bedtime"})) << "the list shows what was saved";

  const DosaltoMeterModel meter = meterModel();
  const std::vector<DosaltoReminder> held = heldReminders(meter);
  ASSERT_EQ(held.size(), 4u);
  // The first two reminders have changed places but keep their text numbers: the move reorders
  // reminders and leaves the texts in their slots.
  EXPECT_TRUE(sameReminder(held[0], meterAtStart_.reminders[1]));
  EXPECT_TRUE(sameReminder(held[1], meterAtStart_.reminders[0]));
  EXPECT_TRUE(sameReminder(held[2], meterAtStart_.reminders[2]));
  EXPECT_TRUE(sameReminder(held[3], meterAtStart_.reminders[3]));
  // Number 5 is gone with its reminder, and 6 to 9 are missing because no reminder used them.
  // Numbers 10 to 12 stay although no reminder uses them either.
  EXPECT_EQ(meter.reminderOrder, (std::vector<int>{1, 2, 3, 4, 10, 11, 12})) << "the freed text is no longer in the order";
  EXPECT_EQ(meter.reminderTexts[4].text, "");
  AppHarness::writePNG(app_.mainWindow(), "2-saved");
}

// Two ways of changing nothing: a panel that is opened, refused and cancelled leaves the editor
// unedited, and an edit dropped with "Don't save" never reaches the meter.
TEST_F(ReminderEditor, ABlankTextAddsNothingAndLeavingWithEditsAsks) {
  ReminderComponent* view = &openReminders();
  AppHarness::click(*view->addRemindersButton());
  const ReminderComponent::AddPanel* panel = view->addPanel();
  ASSERT_NE(panel, nullptr);
  choose(*panel->kind, text(1061));
  EXPECT_EQ(panel->time->frame().width, 60) << "a timer's duration field";
  EXPECT_FALSE(panel->unit->isHidden());
  choose(*panel->text, text(1068));
  ASSERT_NE(panel->newText, nullptr);
  AppHarness::typeText(app_.mainWindow(), "   ");
  AppHarness::click(*panel->add);
  // Fatal, because the lines below go on using the panel pointer, which is valid only while the
  // panel is open.
  ASSERT_NE(view->addPanel(), nullptr) << "a text of blanks adds nothing; the panel stays";
  EXPECT_EQ(view->rows().size(), 5u);
  // The phrase alone has 21 characters, so the limit of 20 is reached whether or not the blanks
  // typed before are still in the field.
  AppHarness::typeText(app_.mainWindow(), "Run twenty-one chars!");
  EXPECT_EQ(panel->newText->stringValue().size(), 20u) << "a 21st character cannot be typed";
  AppHarness::click(*panel->cancel);
  EXPECT_EQ(view->addPanel(), nullptr);
  EXPECT_EQ(view->rows().size(), 5u);
  EXPECT_FALSE(state().dirty) << "opening and closing the panel changed nothing";
  // The open panel had blocked the navigation; closing it must give it back.
  EXPECT_TRUE(state().bCanChangeLeftNavigation());

  // A real edit, so that leaving has something to ask about.
  AppHarness::click(*view->rows()[2].toggle);
  EXPECT_EQ(leaveAnswering(*view, 1, text(1272)).size(), 2u);
  // Compares the object and not just its type: the same editor must still be there, with its edit.
  EXPECT_EQ(AppHarness::currentPiece<ReminderComponent>(), view) << "Cancel keeps the user and the edit";
  EXPECT_EQ(view->rows()[2].toggle->state(), 0);
  EXPECT_EQ(leaveAnswering(*view, 2, text(1272)).size(), 2u);
  EXPECT_EQ(AppHarness::screenModelName(), "SettingsScreenModel");
  EXPECT_EQ(heldReminders(meterModel())[2].status, 1) << "Don't save wrote nothing";
}

// Custom texts on the meter that no reminder uses ("Insulin", "Stretch", "Doctor", "Pharmacy") are
// not offered, and a save clears them on the meter and leaves them out of the text order; so is a
// text the user leaves to no reminder. Each save, not only the first, writes that.
TEST_F(ReminderEditor, TextsNoReminderUsesAreNeitherOfferedNorKeptAfterASave) {
  ReminderComponent* view = &openReminders();
  const std::vector<std::string> inUse{"Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose"};
  for (const char* unused : {"Insulin", "Stretch", "Doctor", "Pharmacy"}) {
    const std::vector<std::string> offered = view->rows()[0].text->items();
    EXPECT_EQ(std::find(offered.begin(), offered.end(), unused), offered.end()) << unused << " is offered";
  }
  // Takes the first nine texts, the ones a user can word; numbers 10 to 12 are left out.
  const auto customTexts = [](const DosaltoMeterModel& meter) {
    std::vector<std::string> texts;
    for (int i = 0; i < 9; ++i) texts.push_back(meter.reminderTexts[i].text);
    return texts;
  };
  // Any edit would do: it gives the save something to write, and the unused texts are cleared
  // along with it.
  AppHarness::click(*view->rows()[0].toggle);
  saveAndWaitForConnected();
  DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(customTexts(meter), (std::vector<std::string>{"Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose", "", "", "", ""}));
  EXPECT_EQ(meter.reminderOrder, (std::vector<int>{1, 2, 3, 4, 5, 10, 11, 12}));
  EXPECT_EQ(heldReminders(meter)[0].status, 0);

  // "Dinner" is left to no reminder: the next save clears it too.
  view = &editor();
  // This row was the one reminder on "Dinner", so moving it to another text leaves that text
  // without a user.
  choose(*view->rows()[2].text, text(1582));
  saveAndWaitForConnected();
  meter = meterModel();
  // The cleared text leaves a gap and the later ones do not move up: "Bedtime" stays number 4, so
  // the reminders that point to it remain right.
  EXPECT_EQ(customTexts(meter), (std::vector<std::string>{"Breakfast", "Lunch", "", "Bedtime", "Check glucose", "", "", "", ""}));
  EXPECT_EQ(meter.reminderOrder, (std::vector<int>{1, 2, 4, 5, 10, 11, 12}));
  // The text chosen from the list is stored as number 10, outside the nine custom ones.
  EXPECT_EQ(heldReminders(meter)[2].textIndex, 10);
  AppHarness::writePNG(app_.mainWindow(), "saved-twice");

  replugAndWaitForRead();
  Controller::sharedController().execute(1, ReminderComponent::kOwnTag);
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<ReminderComponent>() != nullptr; })) << AppHarness::screenModelName();
  // After a new read "Dinner" is no longer offered either, so the clearing reached the meter and
  // was not just a change in the editor's list.
  EXPECT_EQ(editor().rows()[0].text->items(),
            (std::vector<std::string>{"Breakfast", "Lunch", "Bedtime", "Check glucose", text(1582), text(1583), text(1584),
                                      text(1068)}))
      << "read again from the meter";
}

}  // namespace
