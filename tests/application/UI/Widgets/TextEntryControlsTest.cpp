// Text entry and small controls as a person uses them: keys and pastes typed into fields, tiles
// and check boxes clicked, lists opened; plus the character classes of the meter's texts.
#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <stdexcept>

#include "AppHarness.h"
#include "CombinationBox.h"
#include "CustomComboBox.h"
#include "CustomCombinationButtonCell.h"
#include "CustomDatePicker.h"
#include "CustomFormatterForTextFields.h"
#include "CustomTextField.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "MyCheckBox.h"
#include "MyReportImageView.h"

using vantrel::testing::AppHarness;
using Class = CustomFormatterForTextFields::CharacterClass;

namespace {

// The buffer starts zeroed because g_unichar_to_utf8 writes at most six bytes and no terminating
// zero; the zeros left behind them end the string. Code 0 would therefore come back as an empty
// string, which is why callers start at 1.
std::string utf8(char32_t code) {
  char buffer[8] = {};
  g_unichar_to_utf8(static_cast<gunichar>(code), buffer);
  return buffer;
}

// Members are destroyed in reverse order, so the window goes before the harness that was set up
// ahead of it. Keep app_ declared first.
class TextEntryTest : public ::testing::Test {
 protected:
  // Puts the view into a fresh key window, so that keys injected into the window reach the view
  // once it is clicked. A second call replaces the window of the first. Tests keep their own
  // shared pointer to the view and read its state through that.
  kit::Window& host(std::shared_ptr<kit::View> view, kit::Rect content = {0, 0, 400, 200}) {
    window_ = std::make_unique<kit::Window>(content, kit::Window::Titled);
    window_->setBackgroundColor(kit::Color::white());
    window_->contentView().addSubview(std::move(view));
    window_->makeKeyAndOrderFront();
    return *window_;
  }
  // Returns a reference into the shared global state, so a test can clear the flag by assignment,
  // as in dirty() = false, before the step it wants to judge.
  static bool& dirty() { return GlobalVariableClass::sharedGlobalVariableClass().dirty; }

  AppHarness app_;
  std::unique_ptr<kit::Window> window_;
};

// The formatter of a field with one class on and room for `maximum` characters.
std::shared_ptr<CustomFormatterForTextFields> formatterFor(Class characterClass, int maximum) {
  auto f = std::make_shared<CustomFormatterForTextFields>();
  f->setIMaximunNumberOfChar(maximum);
  // There is no default case: a class added to the enumeration without a line here would give a
  // formatter with no class switched on, and the table test would then compare against the wrong
  // rule.
  switch (characterClass) {
    case Class::AlphabetsOnly: f->setBAlphabetsOnly(true); break;
    case Class::NumberOnly: f->setBNumberOnly(true); break;
    case Class::AlphabetsAndNumbers: f->setBAplhebetsAndNumbers(true); break;
    case Class::AlphabetsNumbersAndSpecialCharacters: f->setBAlphabetsNumbersAndSpecialCharacters(true); break;
    case Class::NameAndReminderCharacters: f->setBNameAndReminderCharacters(true); break;
    case Class::ValidAsciiNoNumbersNoComma: f->setBValidAsciiNoNumbersNoCommaCharacters(true); break;
    case Class::ValidAsciiNoComma: f->setBValidAsciiNoComma(true); break;
  }
  return f;
}

// Checks each class twice for every code: through the static isInClass, and through a formatter
// with that class on, so the two paths cannot drift apart.
TEST(CustomFormatterForTextFields, EveryClassTakesExactlyItsCodes) {
  struct Row {
    Class characterClass;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  // Both ends of a range belong to it. A gap is a refusal: {32, 43}, {45, 127} leaves out only 44,
  // the comma, and {45, 47}, {58, 127} leaves out 48 to 57, the digits.
  const std::vector<Row> table = {
      {Class::AlphabetsOnly, {{32, 32}, {65, 90}, {97, 122}}},
      {Class::NumberOnly, {{48, 57}}},
      {Class::AlphabetsAndNumbers, {{32, 32}, {48, 57}, {65, 90}, {97, 122}}},
      {Class::AlphabetsNumbersAndSpecialCharacters, {{32, 127}, {161, 255}}},
      {Class::NameAndReminderCharacters, {{32, 32}, {65, 90}, {97, 122}, {161, 255}}},
      {Class::ValidAsciiNoNumbersNoComma, {{32, 43}, {45, 47}, {58, 127}, {161, 255}}},
      {Class::ValidAsciiNoComma, {{32, 43}, {45, 127}, {161, 255}}},
  };
  for (const Row& row : table) {
    auto formatter = formatterFor(row.characterClass, 5);
    for (char32_t code = 1; code <= 0x20AC; code = code < 300 ? code + 1 : 0x20AC) {
      bool expected = false;
      for (auto [low, high] : row.ranges) expected |= code >= low && code <= high;
      EXPECT_EQ(CustomFormatterForTextFields::isInClass(code, row.characterClass), expected)
          << "class " << static_cast<int>(row.characterClass) << " code " << static_cast<unsigned>(code);
      // The new text comes first, the text before the keystroke second. The character is tried as
      // the first one typed and again as the second; two characters stay below the maximum of 5,
      // so only the class can decide.
      EXPECT_EQ(formatter->isPartialStringValid(utf8(code) + utf8(code), utf8(code)) && formatter->isPartialStringValid(utf8(code), ""),
                expected)
          << "keystroke, class " << static_cast<int>(row.characterClass) << " code " << static_cast<unsigned>(code);
      // The loop walks 1 to 300 and then jumps to 0x20AC, the euro sign, as a sample far outside
      // the table. From there the step yields 0x20AC again, so without this break the loop would
      // never end.
      if (code == 0x20AC) break;
    }
  }
}

TEST(CustomFormatterForTextFields, LengthIsATypingRuleAndClassesCombine) {
  auto name = formatterFor(Class::NameAndReminderCharacters, 30);
  EXPECT_TRUE(name->isPartialStringValid(std::string(30, 'a'), ""));
  EXPECT_FALSE(name->isPartialStringValid(std::string(31, 'a'), ""));
  // Characters, not bytes: 30 accented letters take 60 bytes.
  std::string accented;
  for (int i = 0; i < 30; ++i) accented += utf8(233);
  EXPECT_TRUE(name->isPartialStringValid(accented, ""));
  // Forty characters pass although the maximum is 30: the length is held while typing and not
  // asked again when editing ends.
  EXPECT_TRUE(name->isFinalStringValid(std::string(40, 'a')));
  // Emptying a field must stay possible, so the empty text passes whatever stood there before.
  EXPECT_TRUE(name->isPartialStringValid("", "x"));
  // A maximum of 0 is a real limit that refuses the first character; it does not mean unlimited.
  EXPECT_FALSE(formatterFor(Class::NameAndReminderCharacters, 0)->isPartialStringValid("a", ""));
  // Text that is not UTF-8 is refused rather than read byte by byte.
  EXPECT_FALSE(name->isPartialStringValid("\xE9", ""));

  // With two classes on, a character has to belong to both. Letters and the blank are in each
  // range list, the digit only in the first and code 233 only in the second.
  CustomFormatterForTextFields both;
  both.setIMaximunNumberOfChar(10);
  both.setBAplhebetsAndNumbers(true);
  both.setBNameAndReminderCharacters(true);
  EXPECT_TRUE(both.isPartialStringValid("Ab c", ""));
  EXPECT_FALSE(both.isPartialStringValid("Ab1", ""));          // names refuse the digit
  EXPECT_FALSE(both.isPartialStringValid("A" + utf8(233), ""));  // letters-and-numbers refuse it
  // The no-numbers class replaces the no-comma class when both are on.
  CustomFormatterForTextFields ascii;
  ascii.setIMaximunNumberOfChar(10);
  ascii.setBValidAsciiNoComma(true);
  ascii.setBValidAsciiNoNumbersNoCommaCharacters(true);
  // The no-comma class alone would take the digit, since its code 49 lies within 45 to 127, so the
  // refusal can only come from the no-numbers class.
  EXPECT_FALSE(ascii.isPartialStringValid("a1", ""));
  // When editing ends, only the letters, numbers, special and name classes count.
  EXPECT_TRUE(formatterFor(Class::ValidAsciiNoComma, 3)->isFinalStringValid("a,b,c,d"));
  EXPECT_FALSE(formatterFor(Class::NumberOnly, 3)->isFinalStringValid("12a"));
}

TEST_F(TextEntryTest, NameFieldTakesLettersAndRefusesDigitsAsTyped) {
  auto field = std::make_shared<CustomTextField>(kit::Rect{20, 80, 300, 32});
  field->setFormatter(formatterFor(Class::NameAndReminderCharacters, 30));
  field->setPlaceholderString("First name");
  kit::Window& window = host(field);
  AppHarness::writePNG(window, "empty-with-hint");
  kit::EventInjector::click(*field);
  // Each key is judged by itself: 9 and 1 are dropped and the six letters around them still
  // arrive.
  kit::EventInjector::typeText(window, "In9gr1id");
  EXPECT_EQ(field->stringValue(), "Ingrid");
  EXPECT_FALSE(dirty()) << "a field without bCheckForDirty leaves the flag alone";
  // Six letters are already there, so 24 of the 30 x's fit and the last six are refused one by
  // one.
  kit::EventInjector::typeText(window, std::string(30, 'x'));
  EXPECT_EQ(g_utf8_strlen(field->stringValue().c_str(), -1), 30);
  AppHarness::writePNG(window, "typed");
}

TEST_F(TextEntryTest, PasteGoesThroughTheFormatter) {
  auto field = std::make_shared<CustomTextField>(kit::Rect{20, 80, 300, 32});
  // Six is exactly the length of "Ingrid", so the second paste below just fits and any further one
  // cannot.
  field->setFormatter(formatterFor(Class::NameAndReminderCharacters, 6));
  kit::Window& window = host(field);
  kit::EventInjector::click(*field);
  kit::EventInjector::typeText(window, "In");
  auto& backend = kit::Application::shared().backend();
  backend.setPasteboardString("gr1d");
  kit::EventInjector::pressCharacter(window, "v", kit::ModifierControl);
  EXPECT_EQ(field->stringValue(), "In") << "a digit in the pasted text refuses the whole paste";
  backend.setPasteboardString("grid\nsecond line");
  kit::EventInjector::pressCharacter(window, "v", kit::ModifierControl);
  EXPECT_EQ(field->stringValue(), "Ingrid") << "the first line is typed";
  // The pasteboard still holds the same text; "Ingrid" and "grid" would make ten characters, so
  // nothing of it is inserted, not even a part.
  kit::EventInjector::pressCharacter(window, "v", kit::ModifierControl);
  EXPECT_EQ(field->stringValue(), "Ingrid") << "longer than the maximum";
  // Select all, then cut: the field is emptied, which the formatter has to allow, and the cut text
  // replaces what was on the pasteboard.
  kit::EventInjector::pressCharacter(window, "a", kit::ModifierControl);
  kit::EventInjector::pressCharacter(window, "x", kit::ModifierControl);
  EXPECT_EQ(field->stringValue(), "");
  EXPECT_EQ(backend.pasteboardString(), "Ingrid");
}

TEST_F(TextEntryTest, DirtyMarkingNumberModeLinkAndLabelLook) {
  auto field = std::make_shared<CustomTextField>(kit::Rect{20, 120, 200, 30});
  field->setBCheckForDirty(true);
  auto numbers = std::make_shared<CustomTextField>(kit::Rect{20, 70, 200, 30});
  numbers->setTextFieldNumberOnly(true);
  numbers->setStringValue("12");
  auto link = std::make_shared<CustomTextField>(kit::Rect{20, 20, 200, 30});
  int clicks = 0;
  link->setClickAction([&clicks] { ++clicks; });
  auto holder = std::make_shared<kit::View>(kit::Rect{0, 0, 400, 200});
  holder->addSubview(field);
  holder->addSubview(numbers);
  holder->addSubview(link);
  kit::Window& window = host(holder);

  kit::EventInjector::click(*field);
  kit::EventInjector::typeText(window, "a");
  EXPECT_TRUE(dirty());

  // A character the field refuses changes nothing, and so is no change to save.
  numbers->setBCheckForDirty(true);
  // Typing into the first field has set the flag, so it is cleared here; otherwise the refused
  // character could not be shown to leave it alone.
  dirty() = false;
  kit::EventInjector::click(*numbers);
  // Puts the insertion point behind "12", so that accepted digits are appended and the expected
  // text does not depend on where the click landed.
  kit::EventInjector::pressKey(window, kit::Key::End);
  kit::EventInjector::typeText(window, "x");
  EXPECT_EQ(numbers->stringValue(), "12");
  EXPECT_FALSE(dirty());
  // The refused x between the two digits does not stop the 4, and "12" becomes "1234".
  kit::EventInjector::typeText(window, "3x4");
  EXPECT_EQ(numbers->stringValue(), "1234");
  EXPECT_TRUE(dirty());

  kit::EventInjector::click(*link);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(link->isFirstResponder()) << "a link starts no editing";
  link->setEnabled(false);
  kit::EventInjector::click(*link);
  EXPECT_EQ(clicks, 1);

  // Turning the label look on takes away editing and the bezel together, and turning it off must
  // bring both back.
  field->makeAslabel(true);
  EXPECT_FALSE(field->isEditable());
  EXPECT_FALSE(field->isBezeled());
  field->makeAslabel(false);
  EXPECT_TRUE(field->isEditable());
  EXPECT_TRUE(field->isBezeled());
  EXPECT_TRUE(field->isSelectable());
  EXPECT_EQ(field->cursorAt({5, 5}), kit::Cursor::PointingHand);
}

// Records the calls as letters in one string, so a test can compare their order and number at
// once.
class TileDelegate : public MyReportImageViewDelegate {
 public:
  void mouseEnterToView(MyReportImageView&) override { calls += "E"; }
  void mouseClickedInReport(MyReportImageView&) override { calls += "C"; }
  std::string calls;
};

TEST_F(TextEntryTest, TileTogglesTellsItsDelegateAndKeepsItsEditControl) {
  GlobalVariableClass::sharedGlobalVariableClass().setEditButtonWidth(50);
  auto tile = std::make_shared<MyReportImageView>(kit::Rect{50, 20, 150, 150});
  tile->setImageForUnSelected(GlobalVariableClass::sharedGlobalVariableClass().imageFolderPath() + "/no-such.png");
  TileDelegate delegate;
  tile->setDelegateToMyView(&delegate);
  int edits = 0;
  tile->setEditButtonAction([&edits] { ++edits; });
  tile->setBSettingLabelEndabled(true);
  kit::Window& window = host(tile);
  AppHarness::writePNG(window, "idle");

  // Calls may already have been recorded while the window came up, so only what follows this
  // length is judged.
  size_t callsBefore = delegate.calls.size();
  kit::EventInjector::click(window, {125, 120});
  EXPECT_TRUE(tile->reportSelected());
  // Searching from the old end and finding "EC" right there means that the first new calls are
  // enter and then click, with nothing ahead of them.
  EXPECT_EQ(delegate.calls.find("EC", callsBefore), callsBefore) << delegate.calls;
  ASSERT_NE(tile->settingsLabel().superview(), nullptr) << "a selected tile shows its settings band";
  AppHarness::writePNG(window, "selected-with-band");

  // The edit control sits at the band's bottom right; a click there edits and keeps the selection.
  kit::Point edit = kit::EventInjector::centerOf(tile->editButton());
  std::string before = delegate.calls;
  kit::EventInjector::click(window, edit);
  EXPECT_TRUE(tile->reportSelected());
  // The pointer was already over the tile, so no second enter is due, and the click belongs to the
  // edit control, so the tile reports none.
  EXPECT_EQ(delegate.calls, before);
  EXPECT_EQ(edits, 1);

  kit::EventInjector::click(window, {125, 120});
  EXPECT_FALSE(tile->reportSelected());
  EXPECT_EQ(tile->settingsLabel().superview(), nullptr);

  tile->setEnabled(false);
  // Taken anew, because the click that deselected the tile may have added to the record.
  before = delegate.calls;
  kit::EventInjector::click(window, {125, 120});
  EXPECT_FALSE(tile->reportSelected());
  EXPECT_EQ(delegate.calls, before);
  EXPECT_FALSE(tile->cursorAt({10, 10}).has_value()) << "no pointing hand over a disabled tile";
  tile->invokeSetEnabled();
  EXPECT_EQ(tile->cursorAt({10, 10}), kit::Cursor::PointingHand);
  kit::EventInjector::click(window, {125, 120});
  EXPECT_TRUE(tile->reportSelected());

  // Edges count as inside.
  tile->checkMousePointInsideIcon({200, 170});
  EXPECT_TRUE(tile->mouseEnteredTile());
  tile->checkMousePointInsideIcon({201, 170});
  EXPECT_FALSE(tile->mouseEnteredTile());
}

// A list marks the unsaved-changes flag only when a pick changes its item: opened and closed,
// or its item picked again, by mouse or keys, it changes nothing; a box whose owner turned the
// marking off never marks.
TEST_F(TextEntryTest, ComboBoxMarksChangesOnlyWhenAnotherItemIsPickedAndShortensLongTitles) {
  auto combo = std::make_shared<CustomComboBox>(kit::Rect{20, 100, 220, 30});
  combo->addItems({"English", "A language name far too long for the box", "French"});
  auto quiet = std::make_shared<CustomComboBox>(kit::Rect{20, 40, 220, 30});
  quiet->addItems({"One", "Two"});
  quiet->comboBoxCell().setBMakeDirty(false);
  auto holder = std::make_shared<kit::View>(kit::Rect{0, 0, 400, 200});
  holder->addSubview(combo);
  holder->addSubview(quiet);
  kit::Window& window = host(holder);

  // The list of `box`, opened by a click or from the keyboard.
  const auto open = [&](CustomComboBox& box, bool keys) -> kit::Window& {
    // The key goes to the first responder, so the box has to be made that before Down can open its
    // list.
    if (keys) {
      window.makeFirstResponder(&box);
      kit::EventInjector::pressKey(window, kit::Key::Down);
    } else {
      kit::EventInjector::click(box);
    }
    // An ASSERT macro returns without a value and so cannot be used in a lambda that returns a
    // reference; googletest reports the exception as a failure of the test.
    if (box.popupWindow() == nullptr) throw std::runtime_error("the list did not open");
    return *box.popupWindow();
  };
  struct Case {
    const char* what;
    CustomComboBox* box;
    std::function<void(CustomComboBox&)> use;
    bool changes;  // the pick changes the box's item
  };
  const Case cases[] = {
      {"opened and closed with Escape", combo.get(), [&](CustomComboBox& b) { kit::EventInjector::pressKey(open(b, true), kit::Key::Escape); }, false},
      {"opened and closed by a click on the box", combo.get(), [&](CustomComboBox& b) { open(b, false), kit::EventInjector::click(b); }, false},
      {"opened and closed by a click beside it", combo.get(), [&](CustomComboBox& b) { open(b, false), kit::EventInjector::click(window, {390, 190}); }, false},
      {"its item clicked again", combo.get(), [](CustomComboBox& b) { AppHarness::clickListEntry(b, b.indexOfSelectedItem()); }, false},
      {"its item taken again with Return", combo.get(), [&](CustomComboBox& b) { kit::EventInjector::pressKey(open(b, true), kit::Key::Return); }, false},
      {"another item clicked", combo.get(), [](CustomComboBox& b) { AppHarness::clickListEntry(b, 2); }, true},
      {"another item taken with Down and Return", combo.get(),
       [&](CustomComboBox& b) {
         // The Down that opened the list does not move the choice; the next one goes from item 0
         // to item 1, and Return takes it.
         kit::Window& list = open(b, true);
         kit::EventInjector::pressKey(list, kit::Key::Down);
         kit::EventInjector::pressKey(list, kit::Key::Return);
       },
       true},
      {"another item clicked where the owner turned marking off", quiet.get(), [](CustomComboBox& b) { AppHarness::clickListEntry(b, 1); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The item is reset before the flag is cleared, so whatever selecting from code does to the
    // flag cannot reach the check.
    c.box->selectItemAtIndex(0);
    dirty() = false;
    c.use(*c.box);
    EXPECT_FALSE(c.box->isPoppedUp());
    EXPECT_EQ(c.box->indexOfSelectedItem() != 0, c.changes);
    // For the quiet box the item does change but marking is off, so the flag is expected to stay
    // clear.
    EXPECT_EQ(dirty(), c.changes && c.box->comboBoxCell().bMakeDirty());
  }
  combo->selectItemAtIndex(1);
  quiet->setEnabled(false);
  AppHarness::writePNG(window, "combo-boxes");

  // Ten points a character, ten of margin.
  auto measure = [](const std::string& s) { return 10.0 * g_utf8_strlen(s.c_str(), -1); };
  // Nine characters take 90 points and with the margin exactly 100, which still fits. Twelve would
  // take 120, so the title is cut to five letters and three dots, 80 points. At a width of 30 only
  // 20 remain, less than the dots need, and the dots are returned all the same. The last case
  // shows that the cut counts characters, since é takes two bytes.
  EXPECT_EQ(CustomComboBoxCell::fittedTitle("ABCDEFGHI", 100, measure), "ABCDEFGHI");
  EXPECT_EQ(CustomComboBoxCell::fittedTitle("ABCDEFGHIJKL", 100, measure), "ABCDE...");
  EXPECT_EQ(CustomComboBoxCell::fittedTitle("ABCDEFGHIJKL", 30, measure), "...");
  EXPECT_EQ(CustomComboBoxCell::fittedTitle(utf8(233) + "BCDEFGHIJKL", 100, measure), utf8(233) + "BCDE...");
}

// A reminder row's text list (160 points wide) shows each text of up to 20 characters whole, in
// a smaller font where the list's 16 points would cut it; a longer text is cut.
TEST_F(TextEntryTest, ComboBoxTitlesShrinkToShowWholeTexts) {
  const double width = CustomComboBoxCell::textArea({0, 0, 160, 28}).width;
  struct Case {
    std::string title;
    bool whole;
  };
  const Case cases[] = {
      {"Lunch", true}, {"Check glucose", true}, {"Hypo treatment check", true}, {"WWWWWWWWWWWWWWWWWWWW", false},
  };
  for (const Case& c : cases) {
    // The size is chosen first and the title then fitted in that very font; a title is whole when
    // fitting returns it unchanged.
    const double size = CustomComboBoxCell::titleFontSize(c.title, width);
    const kit::Font font = kit::Font::helvetica(size);
    const auto measure = [&](const std::string& s) { return font.measure(s).width; };
    EXPECT_EQ(CustomComboBoxCell::fittedTitle(c.title, width, measure) == c.title, c.whole) << c.title << " at " << size;
    // Shrinking stops at 11 points, which is why the row of twenty W's is still cut.
    EXPECT_GE(size, 11) << c.title;
    // The 10 is the margin that fitting adds to the measured width. A title that fits at 16 must
    // not be shrunk.
    if (font.withSize(16).measure(c.title).width + 10 <= width) { EXPECT_EQ(size, 16) << c.title << ": fits as it is"; }
  }
}

TEST_F(TextEntryTest, SmallControls) {
  CustomDatePicker picker({0, 0, 100, 24}, true);
  picker.setTime(13, 5);
  EXPECT_EQ(picker.clockStyle(), kit::DatePicker::ClockStyle::TwentyFourHour);
  EXPECT_EQ(picker.text(), "13:05");

  auto box = std::make_shared<CombinationBox>(kit::Point{10, 10}, 30, 60, 24);
  // Two side buttons of 30 and a middle one of 60 make the width of 120. Each button reaches 2
  // points past its inner borders, so neighbours overlap by 4: the left ends at 32 while the
  // middle starts at 28.
  EXPECT_EQ(box->frame(), (kit::Rect{10, 10, 120, 24}));
  EXPECT_EQ(box->leftButton().frame(), (kit::Rect{0, 0, 32, 24}));
  EXPECT_EQ(box->middleButton().frame(), (kit::Rect{28, 0, 64, 24}));
  EXPECT_EQ(box->rightButton().frame(), (kit::Rect{88, 0, 32, 24}));
  EXPECT_EQ(box->middleButton().title(), "0");
  ASSERT_EQ(box->subviews().size(), 3u);
  EXPECT_EQ(box->subviews()[1].get(), &box->rightButton());

  auto check = std::make_shared<MyCheckBox>(kit::Rect{20, 150, 200, 20}, "Hide name");
  auto holder = std::make_shared<kit::View>(kit::Rect{0, 0, 400, 200});
  holder->addSubview(check);
  holder->addSubview(box);
  kit::Window& window = host(holder);
  kit::EventInjector::click(*check);
  EXPECT_EQ(check->state(), 1);
  kit::EventInjector::click(*check);
  EXPECT_EQ(check->state(), 0);
  // The left arrow's white triangle, probed at its centre.
  AppHarness::writePNG(window, "small-controls");
  // The box stands at 10, 10 in a holder that fills the window, so its offset is added. The probe
  // lies five ninths across the 32 point button, about 17.8, and half way up its 24; writing 32.0
  // keeps the division from being rounded down.
  kittest::Pixel point = AppHarness::pixelAt(window, 10 + 32.0 * 5 / 9, 10 + 12);
  EXPECT_GT(point.r, 200);
  EXPECT_GT(point.b, 200);
}

}  // namespace
