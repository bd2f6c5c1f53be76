// Every control of the test window, operated through injected mouse and key events, and the
// window's rendering checked at probe pixels.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "CheckBox.h"
#include "ControlMap.h"
#include "EventInjector.h"
#include "HeadlessBackend.h"
#include "ImageCache.h"
#include "KitTestWindow.h"
#include "Menu.h"

using namespace kit;
using kittest::KitTest;
using kittest::KitTestWindow;
using kittest::Pixel;
using kittest::pixelAt;

namespace {

// The lines of `window`'s control map, each split at its tabs into its fields.
std::vector<std::vector<std::string>> mapLines(Window& window) {
  std::string map;
  ControlMap::describeWindow(window, 0, 0, map);
  std::vector<std::vector<std::string>> lines;
  std::istringstream text(map);
  for (std::string line; std::getline(text, line);) {
    std::vector<std::string>& fields = lines.emplace_back();
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
  }
  return lines;
}

class Recorder : public TextFieldDelegate, public ComboBoxDelegate {
 public:
  std::vector<std::string> log;
  bool allowBegin = true;
  bool textShouldBeginEditing(TextField&) override {
    log.push_back("should begin");
    return allowBegin;
  }
  void controlTextDidBeginEditing(TextField& f) override { log.push_back("begin " + f.stringValue()); }
  void controlTextDidChange(TextField& f) override { log.push_back("change " + f.stringValue()); }
  void controlTextDidEndEditing(TextField& f) override { log.push_back("end " + f.stringValue()); }
  void comboBoxWillPopUp(ComboBox&) override { log.push_back("popup"); }
  void comboBoxWillDismiss(ComboBox&) override { log.push_back("dismiss"); }
};

class ControlsTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    w.window->makeKeyAndOrderFront();
  }
  Window& win() { return *w.window; }
  KitTestWindow w;
};

TEST_F(ControlsTest, RenderingMatchesAtProbePixels) {
  auto image = w.window->snapshot();
  for (const auto& probe : w.probes) {
    EXPECT_TRUE(pixelAt(*image, probe.at.x, probe.at.y).near(probe.expected, 3))
        << probe.what << ": " << pixelAt(*image, probe.at.x, probe.at.y) << " expected " << probe.expected;
  }
  // The headless back end's own surface shows the same.
  cairo_surface_t* surface = HeadlessBackend::surfaceOf(win());
  ASSERT_NE(surface, nullptr);
  Image shown(cairo_surface_reference(surface));
  EXPECT_EQ(pixelAt(shown, 70, 355), pixelAt(*image, 70, 355));
  // The label drew red text somewhere in its first run and no red in its second.
  int redPixels = 0;
  for (int x = 262; x < 330; ++x) {
    for (int y = 340; y < 380; ++y) {
      Pixel p = pixelAt(*image, x, y);
      if (p.r > 200 && p.g < 80 && p.b < 80) ++redPixels;
    }
  }
  EXPECT_GT(redPixels, 20);
}

TEST_F(ControlsTest, ButtonsToggleAndRadioCellsAreExclusive) {
  EventInjector::click(*w.push);
  EventInjector::click(*w.toggle);
  EventInjector::click(*w.toggle);
  EventInjector::click(*w.check);
  EXPECT_EQ(w.toggle->state(), 0);
  EXPECT_EQ(w.check->state(), 1);
  // Second radio cell, then a press that leaves the button before release (no action).
  EventInjector::click(*w.radios->cellAtIndex(1));
  EventInjector::mouseDown(win(), EventInjector::centerOf(*w.push));
  EXPECT_TRUE(w.push->isHighlighted());
  EventInjector::mouseDrag(win(), {600, 20});
  EXPECT_FALSE(w.push->isHighlighted());
  EventInjector::mouseUp(win(), {600, 20});
  EXPECT_EQ(w.actions, (std::vector<std::string>{"push", "toggle 1", "toggle 0", "check 1", "radio 1"}));
  EXPECT_EQ(w.radios->selectedIndex(), 1);
  EXPECT_EQ(w.radios->cellAtIndex(0)->state(), 0);
  // Disabled controls ignore clicks.
  w.toggle->setEnabled(false);
  EventInjector::click(*w.toggle);
  EXPECT_EQ(w.toggle->state(), 0);
  EXPECT_EQ(w.actions.size(), 5u);
}

TEST_F(ControlsTest, FormatterRefusesKeystrokesAndTheDelegateHearsEditing) {
  Recorder recorder;
  w.amount->setDelegate(&recorder);
  auto& backend = dynamic_cast<HeadlessBackend&>(Application::shared().backend());
  int beeps = backend.beeps();
  EventInjector::click(*w.amount);
  EXPECT_EQ(win().firstResponder(), w.amount.get());
  EventInjector::typeText(win(), "1a2 34");
  EXPECT_EQ(w.amount->stringValue(), "123");  // letter, blank and the fourth digit refused
  EXPECT_EQ(backend.beeps(), beeps + 3);
  EventInjector::pressKey(win(), Key::Left);
  EventInjector::pressKey(win(), Key::Backspace);
  EXPECT_EQ(w.amount->stringValue(), "13");
  EventInjector::typeText(win(), "9");
  EXPECT_EQ(w.amount->stringValue(), "193");
  EventInjector::pressKey(win(), Key::Tab);
  EXPECT_EQ(win().firstResponder(), w.name.get());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"should begin", "begin ", "change 1", "change 12", "change 123",
                                                    "change 13", "change 193", "end 193"}));
}

TEST_F(ControlsTest, FinalValidationKeepsTheFieldAndRefusedBeginLeavesTextAlone) {
  Recorder recorder;
  EventInjector::click(*w.amount);
  EventInjector::typeText(win(), "0");
  EventInjector::pressKey(win(), Key::Tab);
  EXPECT_EQ(win().firstResponder(), w.amount.get());  // "0" is not a final value
  EventInjector::typeText(win(), "7");
  EventInjector::pressKey(win(), Key::Tab);
  EXPECT_EQ(win().firstResponder(), w.name.get());
  EXPECT_EQ(w.amount->stringValue(), "07");

  recorder.allowBegin = false;
  w.name->setDelegate(&recorder);
  EventInjector::typeText(win(), "Bo");
  EXPECT_EQ(w.name->stringValue(), "Ann");
  w.name->setEditable(false);
  EventInjector::click(*w.name);
  EventInjector::typeText(win(), "x");
  EXPECT_EQ(w.name->stringValue(), "Ann");
}

TEST_F(ControlsTest, TabAndShiftTabFollowTheKeyViewLoop) {
  EventInjector::click(*w.amount);
  std::vector<View*> seen;
  for (int i = 0; i < 4; ++i) {
    EventInjector::pressKey(win(), Key::Tab);
    seen.push_back(win().firstResponder());
  }
  // The loop of the fields comes round to the controls after them in the window.
  EXPECT_EQ(seen, (std::vector<View*>{w.name.get(), w.combo.get(), w.time.get(), w.slider.get()}));
  w.combo->setHidden(true);
  EventInjector::click(*w.amount);
  EventInjector::pressKey(win(), Key::Tab);
  EventInjector::pressKey(win(), Key::Tab);
  EXPECT_EQ(win().firstResponder(), w.time.get());
  EventInjector::pressKey(win(), Key::Backtab);
  EXPECT_EQ(win().firstResponder(), w.name.get());
}

// A right click in a text field gives it the keyboard and offers cut, copy, paste and select
// all, each on only when it can act; elsewhere no menu comes.
TEST_F(ControlsTest, RightClickInATextFieldOffersCutCopyPasteAndSelectAll) {
  auto titlesOn = [](const Menu& menu) {
    std::vector<std::string> on;
    for (const auto& item : menu.items()) {
      if (!item->isSeparator() && item->isEnabled()) on.push_back(item->title());
    }
    return on;
  };
  auto menu = win().menuForClick(EventInjector::centerOf(*w.name));
  ASSERT_TRUE(menu);
  EXPECT_EQ(win().firstResponder(), w.name.get());
  EXPECT_EQ(titlesOn(*menu), (std::vector<std::string>{"Cut", "Copy", "Paste", "Select All"}));  // all of "Ann" selected
  menu->itemWithTitle("Copy")->performAction();
  EventInjector::pressKey(win(), Key::End);
  menu = win().menuForClick(EventInjector::centerOf(*w.name));
  EXPECT_EQ(titlesOn(*menu), (std::vector<std::string>{"Paste", "Select All"}));  // nothing selected
  menu->itemWithTitle("Paste")->performAction();
  EXPECT_EQ(w.name->stringValue(), "AnnAnn");
  menu->itemWithTitle("Cut")->performAction();  // off when the menu came: does nothing
  EXPECT_EQ(w.name->stringValue(), "AnnAnn");
  menu->itemWithTitle("Select All")->performAction();
  win().menuForClick(EventInjector::centerOf(*w.name))->itemWithTitle("Cut")->performAction();
  EXPECT_EQ(w.name->stringValue(), "");
  // A field that shows text without editing it: copy and select all only.
  w.name->setEditable(false);
  w.name->setStringValue("Bo");
  w.name->selectAll();
  menu = win().menuForClick(EventInjector::centerOf(*w.name));
  EXPECT_EQ(titlesOn(*menu), (std::vector<std::string>{"Copy", "Select All"}));
  EXPECT_EQ(win().menuForClick(EventInjector::centerOf(*w.push)), nullptr);
}

TEST_F(ControlsTest, ComboBoxListSelectsOnClickAndClosesOnOutsideClick) {
  Recorder recorder;
  w.combo->setDelegate(&recorder);
  EventInjector::click(*w.combo);
  ASSERT_TRUE(w.combo->isPoppedUp());
  Window& list = *w.combo->popupWindow();
  EXPECT_EQ(list.contentRect().maxY(), win().contentRect().y + w.combo->frame().y);  // hangs below the box
  EXPECT_EQ(list.parentWindow(), &win());
  // Third row of the list (rows from the top).
  double row = w.combo->rowHeight();
  EventInjector::click(list, {20, list.contentRect().height - 2.5 * row});
  EXPECT_FALSE(w.combo->isPoppedUp());
  EXPECT_EQ(w.combo->indexOfSelectedItem(), 2);
  EXPECT_EQ(w.combo->selectedTitle(), "Français");
  // Selecting in code runs no action; a click elsewhere closes the list without choosing.
  w.combo->selectItemAtIndex(4);
  EXPECT_FALSE(w.combo->selectItemWithObjectValue("Klingon"));
  EventInjector::click(*w.combo);
  EXPECT_TRUE(w.combo->isPoppedUp());
  EventInjector::click(win(), {600, 20});
  EXPECT_FALSE(w.combo->isPoppedUp());
  // Clicking the box itself while open closes the list too.
  EventInjector::click(*w.combo);
  EventInjector::click(*w.combo);
  EXPECT_FALSE(w.combo->isPoppedUp());
  // Keys: Down opens, Down moves, Return picks.
  win().makeFirstResponder(w.combo.get());
  EventInjector::pressKey(win(), Key::Down);
  ASSERT_TRUE(w.combo->isPoppedUp());
  EventInjector::pressKey(*w.combo->popupWindow(), Key::Down);
  EventInjector::pressKey(*w.combo->popupWindow(), Key::Return);
  EXPECT_EQ(w.combo->indexOfSelectedItem(), 5);
  EXPECT_EQ(w.actions, (std::vector<std::string>{"combo 2", "combo 5"}));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"popup", "dismiss", "popup", "dismiss", "popup", "dismiss", "popup", "dismiss"}));
}

// What the control map tells a tool driving the program from outside: the rows an open list
// shows, with their item's index and text, where a click at their centre picks that item.
TEST_F(ControlsTest, ControlMapNamesEachShownRowOfAnOpenListWhereAClickPicksIt) {
  w.combo->setNumberOfVisibleItems(4);
  win().makeFirstResponder(w.combo.get());
  EventInjector::pressKey(win(), Key::Down);
  ASSERT_TRUE(w.combo->isPoppedUp());
  // The highlight moved to the sixth item scrolls the list by two rows.
  for (int i = 0; i < 5; ++i) EventInjector::pressKey(*w.combo->popupWindow(), Key::Down);
  Window& list = *w.combo->popupWindow();
  struct Row { int item, x, y, width, height; std::string text, state; };
  std::vector<Row> rows;
  const std::vector<std::vector<std::string>> lines = mapLines(list);
  for (const std::vector<std::string>& f : lines) {
    if (f.size() >= 9 && f[2] == "kit::ComboList::Row") {
      rows.push_back({std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]), f[8], f.size() > 9 ? f[9] : ""});
    }
  }
  ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(lines);
  EXPECT_EQ(rows[0].item, 2);
  EXPECT_EQ(rows[0].text, "Français");
  EXPECT_EQ(rows[3].text, "Nederlands");
  EXPECT_EQ(rows[3].state, "highlighted");
  EXPECT_EQ(rows[0].state, "");
  EXPECT_EQ(rows[0].y, 0);
  EXPECT_EQ(rows[1].y, rows[0].height);
  // The map's y runs down from the content's top; the window's runs up.
  const Row& pick = rows[1];
  EventInjector::click(list, {pick.x + pick.width / 2.0, list.contentRect().height - (pick.y + pick.height / 2.0)});
  EXPECT_FALSE(w.combo->isPoppedUp());
  EXPECT_EQ(w.combo->selectedTitle(), "Italiano");
}

// The map tells which tab is on and whether a check box or a menu item carries its tick, as a
// screen reader hears it: a tool driving the program checks what a click left behind.
TEST_F(ControlsTest, ControlMapTellsATabThatIsOnACheckedBoxAndAMenuItemsCheckMark) {
  auto box = std::make_shared<CheckBox>(Rect{10, 10, 120, 20}, "Hide");
  auto tab = std::make_shared<Button>(Rect{10, 40, 120, 20}, "Reports", ButtonType::Toggle);
  tab->setAccessibilityRole(AccessibilityRole::PageTab);
  auto push = std::make_shared<Button>(Rect{10, 70, 120, 20}, "Print");
  for (const auto& view : {std::static_pointer_cast<View>(box), std::static_pointer_cast<View>(tab), std::static_pointer_cast<View>(push)})
    win().contentView().addSubview(view);
  const auto stateOf = [&](const std::string& title) {
    for (const std::vector<std::string>& f : mapLines(win())) {
      if (f.size() >= 9 && f[8] == title) return f.size() > 9 ? f[9] : "";
    }
    return std::string("(not in the map)");
  };
  EXPECT_EQ(stateOf("Hide"), "");
  EXPECT_EQ(stateOf("Reports"), "");
  EventInjector::click(*box);
  EventInjector::click(*tab);
  EventInjector::click(*push);
  EXPECT_EQ(stateOf("Hide"), "checked");
  EXPECT_EQ(stateOf("Reports"), "selected");
  EXPECT_EQ(stateOf("Print"), "");

  std::string menus;
  ControlMap::describeMenuItem("Meter Mode", 1, 2, 3, 4, true, true, menus);
  ControlMap::describeMenuItem("Report Mode", 1, 9, 3, 4, true, false, menus);
  EXPECT_EQ(menus, "menu\tMeter Mode\t1\t2\t3\t4\t1\tchecked\nmenu\tReport Mode\t1\t9\t3\t4\t1\t\n");
}

TEST_F(ControlsTest, TimePickerStepsTypesAndWrapsOnBothClocks) {
  DatePicker& t = *w.time;
  EXPECT_EQ(t.text(), "09:05");
  EventInjector::click(win(), {205, 183});  // the hour part
  EXPECT_EQ(t.selectedPart(), DatePicker::Part::Hour);
  EventInjector::pressKey(win(), Key::Up);
  EXPECT_EQ(t.text(), "10:05");
  EventInjector::typeText(win(), "23");
  EXPECT_EQ(t.hour(), 23);
  EventInjector::pressKey(win(), Key::Up);
  EXPECT_EQ(t.hour(), 0);  // wraps
  EventInjector::pressKey(win(), Key::Right);
  EventInjector::typeText(win(), "59");
  EXPECT_EQ(t.text(), "00:59");
  // The stepper's lower half.
  EventInjector::click(win(), {t.frame().maxX() - 5, t.frame().y + 4});
  EXPECT_EQ(t.minute(), 58);

  t.setClockStyle(DatePicker::ClockStyle::TwelveHour);
  t.setTime(23, 7);
  EXPECT_EQ(t.text(), "11:07 PM");
  t.setTime(0, 30);
  EXPECT_EQ(t.text(), "12:30 AM");
  t.selectPart(DatePicker::Part::AmPm);
  EventInjector::typeText(win(), "p");
  EXPECT_EQ(t.hour(), 12);
  t.selectPart(DatePicker::Part::Hour);
  EventInjector::typeText(win(), "7");
  EXPECT_EQ(t.hour(), 19);
  t.setValidator([](int& hour, int&) { hour = std::min(hour, 20); });
  EventInjector::typeText(win(), "9");
  EXPECT_EQ(t.hour(), 20);  // 21 proposed, held at 20
  EXPECT_EQ(w.actions.back(), "time 8:30 PM");
}

TEST_F(ControlsTest, SliderFollowsTheMouse) {
  Slider& s = *w.slider;
  double left = s.frame().x + Slider::kKnobSize / 2, span = s.frame().width - Slider::kKnobSize;
  EventInjector::mouseDown(win(), {left + 0.75 * span, s.frame().midY()});
  EXPECT_NEAR(s.value(), 75, 0.01);
  EXPECT_EQ(Application::shared().currentMode(), EventTrackingRunLoopMode);
  EventInjector::mouseDrag(win(), {left + 2 * span, s.frame().midY()});
  EXPECT_EQ(s.value(), 100);
  EventInjector::mouseUp(win(), {left + 2 * span, s.frame().midY()});
  EXPECT_EQ(std::count(w.actions.begin(), w.actions.end(), "slider"), 2);
}

TEST_F(ControlsTest, ScrollViewScrollsByLinesAndClampsAtTheEnds) {
  ScrollView& s = *w.scroll;
  int notices = 0;
  s.setBoundsChangeHandler([&](ScrollView&) { ++notices; });
  EXPECT_TRUE(s.isVerticalScrollerShown());
  EXPECT_EQ(s.documentVisibleRect().y, 0);
  EventInjector::scroll(win(), {60, 80}, -3);  // three lines toward the bottom
  EXPECT_EQ(s.documentVisibleRect().y, 30);
  EventInjector::scroll(win(), {60, 80}, -100);
  EXPECT_EQ(s.documentVisibleRect().y, 600 - s.documentVisibleRect().height);
  EventInjector::scroll(win(), {60, 80}, 1000);
  EXPECT_EQ(s.documentVisibleRect().y, 0);
  EXPECT_EQ(notices, 3);
  // After scrolling 100 points the magenta band sits at the top.
  s.scrollToPoint({0, 100});
  EXPECT_EQ(pixelAt(*win().snapshot(), 60, 130), (Pixel{255, 0, 255, 255}));
  // A click in the scroller's track below the knob pages down.
  double before = s.documentVisibleRect().y;
  EventInjector::click(win(), {s.frame().maxX() - 8, s.frame().y + 5});
  EXPECT_GT(s.documentVisibleRect().y, before);
  s.setVerticalScrollerVisibility(ScrollView::ScrollerVisibility::Never);
  EXPECT_FALSE(s.isVerticalScrollerShown());
}

TEST_F(ControlsTest, LabelsWrapTruncateAndRunTheirAction) {
  Label label(Rect(0, 0, 120, 100), "Connect your meter with the USB cable to read it");
  Size wrapped = label.textSize();
  label.setLineBreak(LineBreak::TruncateTail);
  Size truncated = label.textSize();
  EXPECT_GT(wrapped.height, 2.5 * truncated.height);
  EXPECT_LE(truncated.width, 120 - 2 * Label::kTextInset);
  EXPECT_NEAR(Font::helvetica(12).measure("Hg").height, truncated.height, 1);
  // Helvetica resolves through the suite's fonts.conf to Nimbus Sans: "M" is wider than "i".
  EXPECT_GT(Font::helvetica(12).measure("MMMM").width, 2 * Font::helvetica(12).measure("iiii").width);
  int clicks = 0;
  w.title->setAction([&](Control&) { ++clicks; });
  EventInjector::click(*w.title);
  EXPECT_EQ(clicks, 1);
}

// A one-line text cut at its edge (not wrapped, not shortened) keeps its alignment: left, centred
// or right in its label or field, where the field's caret arithmetic puts it too.
TEST_F(ControlsTest, ClippedTextsAreDrawnWhereTheirAlignmentPutsThem) {
  const struct {
    const char* what;
    bool field;
    TextAlignment alignment;
  } cases[] = {
      {"label, left", false, TextAlignment::Left},   {"label, centred", false, TextAlignment::Center},
      {"label, right", false, TextAlignment::Right}, {"field, left", true, TextAlignment::Left},
      {"field, centred", true, TextAlignment::Center}, {"field, right", true, TextAlignment::Right},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Window window(Rect(100, 100, 240, 60), Window::Titled);
    std::shared_ptr<Control> control;
    if (c.field) {
      auto field = std::make_shared<TextField>(Rect(20, 16, 200, 28));
      field->setStringValue("140");
      control = field;
    } else {
      auto label = std::make_shared<Label>(Rect(20, 16, 200, 28), "140");
      label->setLineBreak(LineBreak::Clip);
      control = label;
    }
    control->setAlignment(c.alignment);
    window.contentView().addSubview(control);
    const Rect probe = control->frame().insetBy(2, 3);
    const std::optional<kittest::InkSpan> ink = kittest::inkSpan(*window.snapshot(), probe);
    ASSERT_TRUE(ink.has_value());
    // In braces: a check macro is an if-else of its own.
    if (c.alignment == TextAlignment::Left) {
      EXPECT_LT(ink->left - probe.x, 8);
    }
    if (c.alignment == TextAlignment::Center) {
      EXPECT_NEAR(ink->middle(), probe.midX(), 2);
    }
    if (c.alignment == TextAlignment::Right) {
      EXPECT_LT(probe.maxX() - ink->right, 8);
    }
  }
}

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("kit-" + std::to_string(getpid()) + "-" + name)).string();
}

// One colour all over: the picture at `size` points, written as a PNG.
void writeFilledPng(const std::string& path, int width, int height, double r, double g, double b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// A picture with a double-size one beside it: drawn at twice the scale, the larger one shows;
// at the plain scale the picture itself; a companion of the wrong size is not taken. The larger
// one is decoded only when a drawing at twice the scale first needs it, and only once.
TEST_F(ControlsTest, DoubleSizePicturesShowWhereAPointCoversTwoPixels) {
  const std::string plain = tempPath("tile.png"), twice = tempPath("tile@2x.png");
  writeFilledPng(plain, 10, 8, 1, 0, 0);
  writeFilledPng(twice, 20, 16, 0, 0, 1);
  const int before = Image::filesDecoded();
  auto image = Image::load(plain);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{10, 8}));
  EXPECT_EQ(Image::filesDecoded(), before + 1) << "the twin was decoded before any drawing needed it";
  struct Draw {
    double scale;
    uint32_t pixel;
    int decoded;  // files decoded since the load, after this drawing
  } const draws[] = {{1, 0xffff0000u, 1}, {2, 0xff0000ffu, 2}, {2, 0xff0000ffu, 2}, {1, 0xffff0000u, 2}};
  for (const Draw& d : draws) {
    SCOPED_TRACE(d.scale);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(10 * d.scale), static_cast<int>(8 * d.scale));
    cairo_surface_set_device_scale(target, d.scale, d.scale);
    cairo_t* cr = cairo_create(target);
    Graphics(cr, true).drawImage(*image, {0, 0, 10, 8});
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const auto* pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
    EXPECT_EQ(pixel[0], d.pixel);
    EXPECT_EQ(Image::filesDecoded(), before + d.decoded);
    cairo_surface_destroy(target);
  }
  writeFilledPng(twice, 19, 16, 0, 0, 1);
  EXPECT_EQ(Image::load(plain)->doubleSurface(), nullptr);
  for (auto& p : {plain, twice}) std::filesystem::remove(p);
}

// A picture of the cache is decoded on its first use only and shared: another view, another
// spelling of its path or another thread gets the same one; a file that cannot be read is tried
// again next time.
TEST_F(ControlsTest, CachedPicturesAreDecodedOnceAndShared) {
  const std::string plain = tempPath("cached.png"), missing = tempPath("not-yet.png");
  writeFilledPng(plain, 12, 6, 0, 1, 0);
  std::filesystem::remove(missing);
  const int before = Image::filesDecoded();
  const std::shared_ptr<Image> first = ImageCache::image(plain);
  ASSERT_TRUE(first);
  std::shared_ptr<Image> onAnotherThread;
  std::thread([&] { onAnotherThread = ImageCache::image(plain); }).join();
  const std::string folder = plain.substr(0, plain.rfind('/')), name = plain.substr(plain.rfind('/'));
  for (const std::shared_ptr<Image>& again :
       {ImageCache::image(plain), ImageCache::image(folder + "/" + name), ImageCache::image(folder + "/." + name), onAnotherThread}) {
    EXPECT_EQ(again, first);
  }
  EXPECT_EQ(Image::filesDecoded(), before + 1);
  EXPECT_EQ(ImageCache::image(missing), nullptr);
  writeFilledPng(missing, 4, 4, 0, 0, 0);
  ASSERT_TRUE(ImageCache::image(missing));
  EXPECT_EQ(ImageCache::image(missing)->size(), (Size{4, 4}));
  for (auto& p : {plain, missing}) std::filesystem::remove(p);
}

TEST_F(ControlsTest, ImagesLoadFromPngAndJpegAndMissingFilesGiveNull) {
  std::string png = tempPath("p.png"), jpg = tempPath("p.jpg"), bad = tempPath("bad.jpg");
  ASSERT_TRUE(w.picture->image()->writePNG(png));
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  ASSERT_NE(pixbuf, nullptr);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, jpg.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
  g_object_unref(pixbuf);
  FILE* f = fopen(bad.c_str(), "w");
  fputs("not a picture", f);
  fclose(f);

  auto fromPng = Image::load(png), fromJpeg = Image::load(jpg);
  ASSERT_TRUE(fromPng);
  ASSERT_TRUE(fromJpeg);
  EXPECT_EQ(fromJpeg->size(), (Size{40, 20}));
  EXPECT_TRUE(pixelAt(*fromJpeg, 5, 10).near({0, 0, 255, 255}, 12)) << pixelAt(*fromJpeg, 5, 10);
  EXPECT_TRUE(pixelAt(*fromJpeg, 35, 10).near({255, 255, 0, 255}, 12)) << pixelAt(*fromJpeg, 35, 10);
  EXPECT_EQ(Image::load(bad), nullptr);
  EXPECT_EQ(Image::load(tempPath("missing.png")), nullptr);
  for (auto& p : {png, jpg, bad}) std::filesystem::remove(p);

  // Proportional scaling keeps the picture's shape, centred.
  ImageView view(Rect(0, 0, 100, 100), fromJpeg);
  view.setImageScaling(ImageScaling::ProportionallyUpOrDown);
  EXPECT_EQ(view.imageRect(), Rect(0, 25, 100, 50));
  view.setImageScaling(ImageScaling::ProportionallyDown);
  EXPECT_EQ(view.imageRect(), Rect(30, 40, 40, 20));
}

}  // namespace
