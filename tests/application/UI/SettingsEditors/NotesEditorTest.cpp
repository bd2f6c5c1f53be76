// The notes editor as a person uses it, against a real devhubd and a simulated meter started by
// the test: notes renamed, added, moved, deleted and switched off with clicks and keys, Save to
// meter, and what reached the meter (the simulator's model) and came back on the next read.
#include <gtest/gtest.h>

#include <optional>
#include <algorithm>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterEditorRig.h"
#include "MyStatusBar.h"
#include "NotesComponent.h"
#include "SwitchAccessibility.h"
#include "TableLanguage.h"

using vantrel::testing::AppHarness;
using vantrel_test::SaveWatcher;

namespace {

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

const std::vector<std::string> kMeterNotes{"Before meal", "After meal", "Fasting", "Exercise", "Sick",
                                           "Stress",      "Alcohol",    "Snack",   "Medication", "Other"};

class NotesEditor : public vantrel_test::MeterEditorRig {
 protected:
  // The logbook entry, then its notes sub-entry.
  NotesComponent& openNotes() {
    navigate(text(1157));
    return open<NotesComponent>(text(1200));
  }
  static NotesComponent& editor() { return *AppHarness::currentPiece<NotesComponent>(); }
  static std::vector<std::string> shown() {
    std::vector<std::string> texts;
    for (const auto& row : editor().rows()) texts.push_back(row.field->stringValue());
    return texts;
  }
  // The meter's notes in the order it offers them.
  std::vector<std::string> meterNotes() {
    const DosaltoMeterModel meter = meterModel();
    std::vector<std::string> notes;
    const auto table = meter.tagTables.find(meter.tagTable);
    if (table == meter.tagTables.end()) return {"(no table " + std::to_string(meter.tagTable) + ")"};
    for (int n : meter.tagOrder) notes.push_back(n >= 1 && n <= 11 ? table->second.tags[n - 1].text : "(tag " + std::to_string(n) + ")");
    return notes;
  }
  void typeInto(CustomTextField& field, const std::string& typed) {
    AppHarness::click(field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), typed);
  }
};

TEST_F(NotesEditor, ARenamedAnEleventhAndAMovedNoteReachTheMeterInTheirOrder) {
  NotesComponent* view = &openNotes();
  EXPECT_EQ(AppHarness::screenModelName(), "NotesComponentScreenModel");
  EXPECT_EQ(shown(), kMeterNotes);
  EXPECT_EQ(view->toggleStatus(), 1);
  EXPECT_FALSE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-opened");

  AppHarness::click(*view->rows()[0].edit);
  EXPECT_EQ(view->editingRow(), 0);
  EXPECT_FALSE(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button().isEnabled()) << "no save while a note is open";
  typeInto(*view->rows()[0].field, "Pre-meal");
  AppHarness::writePNG(app_.mainWindow(), "2-editing");
  AppHarness::click(*view->rows()[0].edit);  // Done
  EXPECT_EQ(view->editingRow(), -1);
  EXPECT_TRUE(state().dirty);

  ASSERT_FALSE(view->addButton()->isHidden()) << "ten notes: room for one more";
  AppHarness::click(*view->addButton());
  ASSERT_NE(view->addPanel(), nullptr);
  AppHarness::typeText(app_.mainWindow(), "Walk");
  AppHarness::writePNG(app_.mainWindow(), "3-adding");
  AppHarness::click(*view->addPanel()->add);
  EXPECT_EQ(view->addPanel(), nullptr);
  EXPECT_TRUE(view->addButton()->isHidden()) << "eleven notes fill the meter";

  AppHarness::click(*view->rows()[2].up);
  std::vector<std::string> expected = kMeterNotes;
  expected[0] = "Pre-meal";
  std::swap(expected[1], expected[2]);
  expected.push_back("Walk");
  EXPECT_EQ(shown(), expected);
  AppHarness::writePNG(app_.mainWindow(), "4-edited");

  saveAndWaitForConnected();
  EXPECT_EQ(meterNotes(), expected);
  replugAndWaitForRead();
  Controller::sharedController().execute(1, NotesComponent::kOwnTag);
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<NotesComponent>() != nullptr; }));
  EXPECT_EQ(shown(), expected) << "the next read shows them";
  AppHarness::writePNG(app_.mainWindow(), "5-read-again");
}

// The list box stands 22 points under the list's top in Greek and Finnish, 10 in every other
// language (the table's language code decides), and is drawn whole there: its foot shows its
// border line. The Add button follows the list, under its last row and inside the box.
TEST_F(NotesEditor, TheListBoxStandsLowerInGreekAndFinnishAndIsDrawnWhole) {
  openNotes();
  struct Case {
    const char* table;  // null: the installed table
    double top;
  } cases[] = {{nullptr, 10}, {"EL_EL", 22}, {"FI_FI", 22}, {"TR_TR", 10}, {"DA_DA", 10}, {"PT_PT", 10}};
  // The list's top in the window (y upward), as the screen model places it.
  constexpr double kListTop = 96 + 480;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table ? c.table : "installed table");
    std::optional<vantrel_test::TableLanguage> language;
    if (c.table) {
      language.emplace(c.table);
      ASSERT_TRUE(language->ok());
    }
    Controller::sharedController().execute(1, NotesComponent::kOwnTag);
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<NotesComponent>() != nullptr; }));
    NotesComponent& view = editor();
    ASSERT_EQ(shown(), kMeterNotes);
    app_.mainWindow().snapshot();
    kit::View& listBox = *view.scrollView().superview();
    const kit::Rect box = listBox.convertRectToWindow(listBox.bounds());
    EXPECT_DOUBLE_EQ(kListTop - box.maxY(), c.top);
    EXPECT_DOUBLE_EQ(box.height, 467);
    // Drawn whole: the window shows the box's foot as a darker line than the box and the screen.
    const auto brightness = [&](double y) {
      const kittest::Pixel p = AppHarness::pixelAt(app_.mainWindow(), box.midX(), y);
      return p.r + p.g + p.b;
    };
    const int inside = brightness(box.y + 5), below = brightness(box.y - 3);
    int foot = inside;
    for (double y = box.y - 1; y <= box.y + 1.5; y += 0.5) foot = std::min(foot, brightness(y));
    EXPECT_LT(foot, inside - 60) << "no border line at the box's foot";
    EXPECT_LT(foot, below - 60) << "no border line at the box's foot";
    ASSERT_FALSE(view.addButton()->isHidden());
    const kit::Rect add = view.addButton()->convertRectToWindow(view.addButton()->bounds());
    const kit::Rect list = view.scrollView().convertRectToWindow(view.scrollView().bounds());
    EXPECT_LE(add.maxY(), list.y) << "the Add button overlaps the list";
    EXPECT_GE(add.y, box.y) << "the Add button stands outside the box";
    AppHarness::writePNG(app_.mainWindow(), std::string("notes-") + (c.table ? c.table : "installed"));
  }
}

// A note the meter refused is not taken as held: the editor keeps it, unsaved, and Cancel
// changes brings back the notes the meter holds.
TEST_F(NotesEditor, ANoteTheMeterRefusedIsDroppedByCancelChanges) {
  NotesComponent* view = &openNotes();
  AppHarness::click(*view->addButton());
  ASSERT_NE(view->addPanel(), nullptr);
  AppHarness::typeText(app_.mainWindow(), "Walk");
  AppHarness::click(*view->addPanel()->add);
  std::vector<std::string> edited = kMeterNotes;
  edited.push_back("Walk");
  ASSERT_EQ(shown(), edited);

  // The meter refuses every command of the notes' write.
  const char* const kNoteCommands[] = {"tagsenbl", "settag", "tagorder"};
  for (const char* command : kNoteCommands) meter_->control(std::string("dfault fail:") + command + ":10");
  {
    SaveWatcher watcher;
    pressSave();
    ASSERT_TRUE(waitFor([&] { return !watcher.failureMessages.empty(); })) << server_.log();
    ASSERT_TRUE(waitFor([&] { return !watcher.windowsUp(); }));
  }
  for (const char* command : kNoteCommands) meter_->control(std::string("dfault fail:") + command + ":0");
  EXPECT_EQ(meterNotes(), kMeterNotes) << "nothing reached the meter";
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(shown(), edited) << "the editor keeps the edit, unsaved";
  AppHarness::writePNG(app_.mainWindow(), "1-refused");

  pressCancelChanges();
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(shown(), kMeterNotes) << "the notes the meter holds";
  AppHarness::writePNG(app_.mainWindow(), "2-cancelled");
}

TEST_F(NotesEditor, OpeningAnEditKeepsEarlierChangesAndRefusedTextsLoseNothing) {
  NotesComponent* view = &openNotes();
  view->scrollView().scrollToBottom();  // the last notes lie below the list's fold
  AppHarness::click(*view->rows()[9].remove);
  EXPECT_EQ(view->rows()[9].remove->title(), text(1313));
  EXPECT_FALSE(view->rows()[8].down->isEnabled()) << "nothing below stays";
  ASSERT_TRUE(state().dirty);

  view->scrollView().scrollToTop();
  AppHarness::click(*view->rows()[1].edit);
  EXPECT_TRUE(state().dirty) << "opening an edit keeps the earlier change marked";
  EXPECT_FALSE(state().bApplicationCanCloseInMeterMode());
  typeInto(*view->rows()[1].field, " Late, snack, and more text");
  EXPECT_EQ(view->rows()[1].field->stringValue(), " Late snack and more") << "no comma, at most 20 characters";
  AppHarness::click(*view->rows()[1].edit);  // Done refused: a note does not begin with a blank
  EXPECT_EQ(view->editingRow(), 1) << "the note stays open with its text";
  EXPECT_EQ(view->rows()[1].field->stringValue(), " Late snack and more");
  EXPECT_FALSE(state().bApplicationCanCloseInMeterMode()) << "quitting still waits for the open note";
  AppHarness::click(*view->rows()[1].cancel);
  EXPECT_EQ(view->rows()[1].field->stringValue(), "After meal");
  EXPECT_TRUE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-marked-after-cancel");

  AppHarness::click(*view->addButton());
  EXPECT_TRUE(state().dirty) << "opening the add panel keeps it marked too";
  AppHarness::click(*view->addPanel()->add);
  ASSERT_NE(view->addPanel(), nullptr) << "an empty note adds nothing";
  AppHarness::click(*view->addPanel()->cancel);

  EXPECT_EQ(leaveAnswering(*view, 0, text(1272)).size(), 2u) << "leaving asks; Save";
  EXPECT_EQ(AppHarness::screenModelName(), "SettingsScreenModel");
  std::vector<std::string> expected(kMeterNotes.begin(), kMeterNotes.end() - 1);
  EXPECT_EQ(meterNotes(), expected) << "the deleted note is gone, the others renumbered";
}

TEST_F(NotesEditor, SwitchingNotesOffHoldsTheListAndReachesTheMeter) {
  NotesComponent* view = &openNotes();
  EXPECT_TRUE(vantrel_test::isSwitchNamed(view->toggleButton(), "Notes on the meter", true));
  AppHarness::click(view->toggleButton());
  EXPECT_EQ(view->toggleStatus(), 0);
  EXPECT_TRUE(vantrel_test::isSwitchNamed(view->toggleButton(), "Notes on the meter", false));
  EXPECT_FALSE(view->rows()[0].edit->isEnabled());
  EXPECT_FALSE(view->rows()[3].remove->isEnabled());
  EXPECT_FALSE(view->addButton()->isEnabled());
  AppHarness::writePNG(app_.mainWindow(), "1-off");
  saveAndWaitForConnected();
  const DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.tagsEnabled, 0);
  EXPECT_EQ(meterNotes(), kMeterNotes);
}

}  // namespace
