// The names screen readers get for a window's controls, by the kit's rules alone: fields, date
// fields and drop-down lists by their labels, radio buttons with their group's name, picture
// tiles by their captions; a name a screen gives wins, and signs between fields name nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AccessibleName.h"
#include "Button.h"
#include "ComboBox.h"
#include "DatePicker.h"
#include "Label.h"
#include "RadioMatrix.h"
#include "TextField.h"
#include "View.h"

using namespace kit;

namespace {

// A settings box as the meter screens lay one out (y upwards): a heading and labelled rows, two
// on/off groups under their labels, a date field with its caption under it, and limits
// separated by a dash.
struct SettingsBox {
  std::shared_ptr<View> box = std::make_shared<View>(Rect(0, 0, 600, 400));
  std::shared_ptr<TextField> name, lowLimit, highLimit;
  std::shared_ptr<ComboBox> language, unlabelled, timeFrame;
  std::shared_ptr<RadioMatrix> reminder, button;
  std::shared_ptr<DatePicker> time;
  std::shared_ptr<Button> tile;

  template <typename T>
  std::shared_ptr<T> add(std::shared_ptr<T> view) {
    box->addSubview(view);
    return view;
  }
  void label(const Rect& frame, const std::string& text) { add(std::make_shared<Label>(frame, text)); }

  SettingsBox() {
    label({10, 360, 120, 20}, "Patient name:");
    name = add(std::make_shared<TextField>(Rect(140, 358, 150, 24), "Maria"));
    label({10, 320, 120, 20}, "Meter language");
    language = add(std::make_shared<ComboBox>(Rect(140, 316, 150, 26)));
    language->addItems({"English (UK)", "Deutsch"});
    language->selectItemAtIndex(0);
    unlabelled = add(std::make_shared<ComboBox>(Rect(400, 316, 150, 26)));
    unlabelled->addItems({"Snapshot", "Logbook"});
    unlabelled->selectItemAtIndex(0);
    // Two groups under their labels, each with its own "On" and "Off".
    label({10, 270, 100, 20}, "Reminder sound");
    label({110, 270, 100, 20}, "Button sound");
    reminder = add(std::make_shared<RadioMatrix>(Point{10, 220}, 2, 1, Size{100, 22}));
    button = add(std::make_shared<RadioMatrix>(Point{110, 220}, 2, 1, Size{100, 22}));
    for (auto& group : {reminder, button}) {
      group->setCellTitle(0, " On");
      group->setCellTitle(1, " Off");
    }
    // A time field with its caption right under it.
    time = add(std::make_shared<DatePicker>(Rect(300, 230, 110, 26), DatePicker::ClockStyle::TwentyFourHour));
    label({300, 204, 110, 20}, "Start time");
    // A row: caption, lower limit, a dash, upper limit.
    label({10, 150, 100, 20}, "Before meal");
    lowLimit = add(std::make_shared<TextField>(Rect(120, 148, 50, 24), "70"));
    label({175, 150, 15, 20}, "-");
    highLimit = add(std::make_shared<TextField>(Rect(195, 148, 50, 24), "130"));
    // A label whose frame, wider than its text, reaches under the list it names.
    label({10, 100, 140, 20}, "Time frame:");
    timeFrame = add(std::make_shared<ComboBox>(Rect(130, 96, 150, 26)));
    timeFrame->addItems({"Last 2 weeks", "Last 4 weeks"});
    timeFrame->selectItemAtIndex(0);
    // A picture tile without a title, its caption under it.
    tile = add(std::make_shared<Button>(Rect(400, 60, 90, 70), "", ButtonType::Toggle));
    label({400, 36, 90, 20}, "Modal Day");
  }
};

std::string nameOf(View& view) { return AccessibleName::of(view); }

TEST(AccessibleName, ControlsAreCalledByTheirLabelsNotByWhatTheyHold) {
  SettingsBox s;
  struct Case {
    const char* what;
    View* view;
    std::string name;
  };
  for (const Case& c : {Case{"a field: its label, without the colon", s.name.get(), "Patient name"},
                        Case{"a drop-down list: its label, not its value", s.language.get(), "Meter language"},
                        Case{"a drop-down list without a label: its value", s.unlabelled.get(), "Snapshot"},
                        Case{"a drop-down list under its label's blank end: the label", s.timeFrame.get(), "Time frame"},
                        Case{"a radio group: the label above it", s.reminder.get(), "Reminder sound"},
                        Case{"the other group: its own label", s.button.get(), "Button sound"},
                        Case{"a radio button: its group's name and its title", s.reminder->cellAtIndex(1), "Reminder sound: Off"},
                        Case{"the other group's button", s.button->cellAtIndex(1), "Button sound: Off"},
                        Case{"a time field: its caption under it", s.time.get(), "Start time"},
                        Case{"a limit: the row's caption", s.lowLimit.get(), "Before meal"},
                        Case{"a picture tile: its caption", s.tile.get(), "Modal Day"}}) {
    EXPECT_EQ(nameOf(*c.view), c.name) << c.what;
  }
  // The dash between the limits is no name: the field after it is not called "-".
  EXPECT_NE(nameOf(*s.highLimit), "-");
}

TEST(AccessibleName, ANameTheScreenGivesWinsAndTheGroupFormIsTheLanguages) {
  SettingsBox s;
  s.highLimit->setAccessibilityLabel("Before meal: upper limit");
  s.unlabelled->setAccessibilityLabel("Report shown");
  EXPECT_EQ(nameOf(*s.highLimit), "Before meal: upper limit");
  EXPECT_EQ(nameOf(*s.unlabelled), "Report shown");
  // A group named by the screen passes its name on to its buttons.
  s.button->setAccessibilityLabel("Keys");
  EXPECT_EQ(nameOf(*s.button->cellAtIndex(0)), "Keys: On");

  AccessibleName::setGroupFormat("%@ : %@");
  EXPECT_EQ(nameOf(*s.reminder->cellAtIndex(0)), "Reminder sound : On");
  // A form that would lose a part is not taken.
  AccessibleName::setGroupFormat("%@");
  EXPECT_EQ(nameOf(*s.reminder->cellAtIndex(0)), "Reminder sound : On");
  AccessibleName::setGroupFormat("%@: %@");
  EXPECT_EQ(nameOf(*s.reminder->cellAtIndex(0)), "Reminder sound: On");
}

// The rows of a list, alike but for their place: each row a group named by the screen, and its
// controls called with the row's name; a field without a name of its own gets none from the row.
TEST(AccessibleName, ControlsOfARowAreCalledWithTheRowsName) {
  auto list = std::make_shared<View>(Rect(0, 0, 400, 200));
  std::vector<std::shared_ptr<Button>> edits;
  std::vector<std::shared_ptr<TextField>> fields;
  for (int i = 0; i < 2; ++i) {
    auto row = std::make_shared<View>(Rect(0, 100.0 * i, 400, 40));
    row->setAccessibilityRole(AccessibilityRole::Group);
    row->setAccessibilityLabel("Row " + std::to_string(i + 1));
    // The controls sit in a box of the row, which assistive tools do not see.
    auto box = std::make_shared<View>(Rect(0, 0, 400, 40));
    row->addSubview(box);
    fields.push_back(std::make_shared<TextField>(Rect(10, 5, 150, 24), "Before breakfast"));
    edits.push_back(std::make_shared<Button>(Rect(200, 5, 80, 30), "Edit"));
    auto up = std::make_shared<Button>(Rect(300, 5, 30, 30), "");
    up->setAccessibilityLabel("Move up");
    for (const std::shared_ptr<View>& control : std::vector<std::shared_ptr<View>>{fields.back(), edits.back(), up}) box->addSubview(control);
    list->addSubview(row);
    if (i == 1) { EXPECT_EQ(nameOf(*up), "Row 2: Move up"); }
  }
  EXPECT_EQ(nameOf(*edits[0]), "Row 1: Edit");
  EXPECT_EQ(nameOf(*edits[1]), "Row 2: Edit");
  EXPECT_EQ(nameOf(*fields[1]), "");
  fields[1]->setAccessibilityLabel("Note");
  EXPECT_EQ(nameOf(*fields[1]), "Row 2: Note");
}

// Every control of the box has a name, and no two share one, once the screen named the limits.
TEST(AccessibleName, EveryControlOfTheBoxIsNamedOnce) {
  SettingsBox s;
  s.lowLimit->setAccessibilityLabel("Before meal: lower limit");
  s.highLimit->setAccessibilityLabel("Before meal: upper limit");
  std::vector<std::string> names;
  std::vector<View*> controls = {s.name.get(), s.language.get(), s.unlabelled.get(), s.timeFrame.get(), s.time.get(), s.lowLimit.get(),
                                 s.highLimit.get(), s.tile.get()};
  for (auto& group : {s.reminder, s.button}) {
    for (int i = 0; i < group->numberOfCells(); ++i) controls.push_back(group->cellAtIndex(i));
  }
  for (View* control : controls) {
    const std::string name = nameOf(*control);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
  }
}

// A label the screen hides (one of two texts that take turns in a place) names nothing: the field
// beside it is called by the nearest label that shows, or by none, and by the hidden one once it
// shows again.
TEST(AccessibleName, AHiddenLabelNamesNoFieldBesideIt) {
  auto box = std::make_shared<View>(Rect(0, 0, 400, 100));
  auto shown = std::make_shared<Label>(Rect(10, 40, 100, 20), "Lower target");
  auto hidden = std::make_shared<Label>(Rect(120, 40, 80, 20), "Old target");
  auto beside = std::make_shared<TextField>(Rect(210, 38, 80, 24), "70");
  auto alone = std::make_shared<TextField>(Rect(210, 70, 80, 24), "Maria");
  auto hiddenAbove = std::make_shared<Label>(Rect(210, 95, 80, 5), "Name");
  for (const std::shared_ptr<View>& view : std::vector<std::shared_ptr<View>>{shown, hidden, beside, alone, hiddenAbove}) box->addSubview(view);
  hidden->setHidden(true);
  hiddenAbove->setHidden(true);
  EXPECT_EQ(nameOf(*beside), "Lower target") << "the nearer label is hidden";
  EXPECT_EQ(nameOf(*alone), "") << "its only label is hidden";
  hidden->setHidden(false);
  hiddenAbove->setHidden(false);
  EXPECT_EQ(nameOf(*beside), "Old target");
  EXPECT_EQ(nameOf(*alone), "Name");
}

}  // namespace
