// The frame's widgets as drawn and clicked: the gradient box, the push button's face, the header
// tabs, labels, the help box and the status bar's statuses.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "AppConfig.h"
#include "AppHarness.h"
#include "BezierPathAdditions.h"
#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "CustomTabFromButton.h"
#include "GlobalVariableClass.h"
#include "MyStatusBar.h"
#include "OnlineSupportIcon.h"
#include "PelloraView.h"

using vantrel::testing::AppHarness;
using kittest::Pixel;

namespace {

class WidgetsTest : public ::testing::Test {
 protected:
  // A plain window holding `view` at its frame.
  kit::Window& host(std::shared_ptr<kit::View> view, kit::Rect content = {0, 0, 400, 300}) {
    window_ = std::make_unique<kit::Window>(content, kit::Window::Titled);
    window_->setBackgroundColor(kit::Color::white());
    window_->contentView().addSubview(std::move(view));
    window_->makeKeyAndOrderFront();
    return *window_;
  }
  Pixel at(double x, double y) { return AppHarness::pixelAt(*window_, x, y); }

  AppHarness app_;
  std::unique_ptr<kit::Window> window_;
};

// The segments of a cairo path: 'M' move, 'L' line, 'C' curve, 'Z' close.
std::string pathShape(const std::function<void(cairo_t*)>& build) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_t* cr = cairo_create(surface);
  build(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  std::string shape;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    switch (path->data[i].header.type) {
      case CAIRO_PATH_MOVE_TO: shape += 'M'; break;
      case CAIRO_PATH_LINE_TO: shape += 'L'; break;
      case CAIRO_PATH_CURVE_TO: shape += 'C'; break;
      case CAIRO_PATH_CLOSE_PATH: shape += 'Z'; break;
    }
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return shape;
}

TEST_F(WidgetsTest, RoundedPathRoundsOnlyTheChosenCornersAndClampsItsRadii) {
  // All corners off: four lines. All on: a line and a curve per corner.
  EXPECT_EQ(pathShape([](cairo_t* cr) { BezierPathAdditions::bezierPathWithRoundedRect(cr, {0, 0, 10, 10}, 5, 5, false, false, false, false); }),
            "MLLLLZM");
  EXPECT_EQ(pathShape([](cairo_t* cr) { BezierPathAdditions::bezierPathWithRoundedRect(cr, {0, 0, 20, 10}, 3, 3, true, true, true, true); }),
            "MLCLCLCLCZM");
  EXPECT_EQ(pathShape([](cairo_t* cr) { BezierPathAdditions::bezierPathWithRoundedRect(cr, {0, 0, 20, 10}, 3, 3, false, true, false, true); }),
            "MLCLCLLZM");
  // Radii larger than half the sides leave no straight part: only the four curves.
  EXPECT_EQ(pathShape([](cairo_t* cr) { BezierPathAdditions::bezierPathWithRoundedRect(cr, {0, 0, 10, 10}, 20, 20, true, true, true, true); }),
            "MCCCCZM");
  // Radius 20 on a 10 x 10 square is clamped to 5: the curves meet at the sides' middles, an
  // ellipse (here a circle) of radius 5.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_t* cr = cairo_create(surface);
  BezierPathAdditions::bezierPathWithRoundedRect(cr, {0, 0, 10, 10}, 20, 20, true, true, true, true);
  double x0, y0, x1, y1;
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  EXPECT_DOUBLE_EQ(x1 - x0, 10);
  cairo_path_t* path = cairo_copy_path(cr);
  EXPECT_DOUBLE_EQ(path->data[1].point.x, 5);  // the start point: the middle of the bottom side
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(WidgetsTest, BoxDrawsItsDefaultGradientAndOnlyTurnsItsShadowOnWhenLargeEnough) {
  auto box = std::make_shared<CustomBox>(kit::Rect(0, 0, 100, 100));
  box->setCornerRadii(0);
  host(box);
  EXPECT_TRUE(at(50, 0.5).near({230, 230, 230, 255}, 2)) << at(50, 0.5);   // grey 0.9 at the bottom
  EXPECT_TRUE(at(50, 99.5).near({255, 255, 255, 255}, 2)) << at(50, 99.5);  // white at the top
  box->setMultiColor(true);
  EXPECT_TRUE(at(50, 33).near({0, 0, 255, 255}, 8)) << at(50, 33);  // the blue stop at 0.33
  EXPECT_TRUE(at(50, 66).near({0, 255, 0, 255}, 8)) << at(50, 66);  // the green stop at 0.66

  auto thin = std::make_shared<CustomBox>(kit::Rect(0, 0, 4, 100));
  thin->setShadowed(true);
  EXPECT_FALSE(thin->shadowed());
  auto small = std::make_shared<CustomBox>(kit::Rect(0, 0, 5, 5));
  small->setShadowed(true);
  small->setShadowed(false);
  small->setFrame({0, 0, 3, 3});
  EXPECT_TRUE(small->shadowed()) << "once on, the shadow stays on";
}

TEST_F(WidgetsTest, ButtonFaceReversesWhilePressedAndItsRingsTurnBlueUnderTheMouse) {
  auto button = std::make_shared<CustomButton>(kit::Rect(50, 50, 200, 60));
  button->setTitle("OK");
  kit::Window& window = host(button);
  // Bottom of the face (inset 5): the start colour, the stop colour while pressed.
  const Pixel normal = at(150, 57), normalTop = at(150, 102);
  EXPECT_TRUE(normal.near({133, 186, 222, 255}, 5)) << normal;
  EXPECT_TRUE(normalTop.near({45, 126, 185, 255}, 3)) << normalTop;
  kit::EventInjector::mouseDown(window, {150, 80});
  EXPECT_TRUE(at(150, 57).near({45, 126, 185, 255}, 5)) << at(150, 57);
  EXPECT_TRUE(at(150, 102).near({133, 186, 222, 255}, 3)) << at(150, 102);
  kit::EventInjector::mouseUp(window, {150, 80});
  kit::EventInjector::mouseMove(window, {10, 10});
  EXPECT_FALSE(button->getButtonCell().hoverEffect());
  const Pixel ringOut = at(150, 51.5);
  kit::EventInjector::mouseMove(window, {150, 80});
  EXPECT_TRUE(button->getButtonCell().hoverEffect());
  const Pixel ringIn = at(150, 51.5);
  EXPECT_GT(ringIn.b - ringIn.r, ringOut.b - ringOut.r + 10) << ringOut << " -> " << ringIn;
  kit::EventInjector::mouseMove(window, {10, 10});
  EXPECT_FALSE(button->getButtonCell().hoverEffect());
  // The grey set for secondary actions.
  button->setBrownButton(true);
  EXPECT_TRUE(at(150, 57).near({186, 186, 186, 255}, 5)) << at(150, 57);
}

namespace {

// Relative luminance of a pixel (sRGB).
double luminance(const Pixel& p) {
  auto channel = [](int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

}  // namespace

// A disabled button's title can be read on its face, in both colour sets: the strongest contrast
// between a title pixel and the face behind it, found by drawing the button with and without
// its title.
TEST_F(WidgetsTest, DisabledButtonTitlesCanBeRead) {
  for (bool brown : {false, true}) {
    SCOPED_TRACE(brown ? "grey set" : "blue set");
    auto button = std::make_shared<CustomButton>(kit::Rect(20, 20, 160, 40));
    button->setBrownButton(brown);
    button->setEnabled(false);
    button->setTitle("Save to meter");
    host(button, {0, 0, 200, 80});
    AppHarness::writePNG(*window_, brown ? "disabled-grey-button" : "disabled-blue-button");
    auto titled = window_->snapshot();
    button->setTitle("");
    auto bare = window_->snapshot();
    double best = 0;
    for (double y = 26.5; y < 54; y += 1) {
      for (double x = 26.5; x < 174; x += 1) {
        const Pixel text = kittest::pixelAt(*titled, x, y), face = kittest::pixelAt(*bare, x, y);
        const double lt = luminance(text), lf = luminance(face);
        best = std::max(best, (std::max(lt, lf) + 0.05) / (std::min(lt, lf) + 0.05));
      }
    }
    EXPECT_GE(best, 4.5) << "the disabled title is hard to tell from the face";
    // Still seen as disabled: paler than the enabled face.
    button->setEnabled(true);
    const Pixel enabledFace = at(100, 27);
    button->setEnabled(false);
    EXPECT_GT(luminance(at(100, 27)), luminance(enabledFace) + 0.1) << at(100, 27) << " vs " << enabledFace;
  }
}

TEST_F(WidgetsTest, ButtonTitleTakesAFontOnlyAfterItsText) {
  auto button = std::make_shared<CustomButton>(kit::Rect(0, 0, 100, 30));
  button->setFont(kit::Font::helveticaBold(16));
  button->setTitle("Save");
  EXPECT_EQ(button->font(), kit::Font::systemFont()) << "a title set after the font drops it";
  button->setFont(kit::Font::helveticaBold(16));
  EXPECT_EQ(button->title(), "Save");
  EXPECT_EQ(button->font(), kit::Font::helveticaBold(16));
  EXPECT_EQ(button->titleColor(), kit::Color::white());
}

struct RecordingDelegate : CustomTabDelegate {
  std::vector<int> tags;
  void segmentClicked(kit::Button&, int tag) override { tags.push_back(tag); }
};

TEST_F(WidgetsTest, TabsSwitchOnClickAndTellTheDelegateWithoutKeepingIt) {
  auto tabs = std::make_shared<CustomTabFromButton>(kit::Rect(176, 0, 243, 39));
  EXPECT_EQ(tabs->tabWidth(), 121) << "half the width, cut towards zero";
  EXPECT_EQ(tabs->secondTab().frame(), kit::Rect(121, 0, 121, 39));
  auto delegate = std::make_shared<RecordingDelegate>();
  tabs->setDelegate(delegate);
  kit::Window& window = host(tabs, {0, 0, 500, 60});
  EXPECT_EQ(tabs->firstTab().state(), 1);
  // To assistive tools: a list of page tabs.
  EXPECT_EQ(tabs->accessibilityRole(), kit::AccessibilityRole::PageTabList);
  EXPECT_EQ(tabs->firstTab().accessibilityRole(), kit::AccessibilityRole::PageTab);
  EXPECT_EQ(tabs->secondTab().accessibilityRole(), kit::AccessibilityRole::PageTab);

  AppHarness::click(tabs->secondTab());
  EXPECT_EQ(tabs->firstTab().state(), 0);
  EXPECT_EQ(tabs->secondTab().state(), 1);
  AppHarness::click(tabs->secondTab());  // the active tab: stays on, tells again
  EXPECT_EQ(tabs->secondTab().state(), 1);
  AppHarness::click(tabs->firstTab());
  EXPECT_EQ(delegate->tags, (std::vector<int>{1, 1, 0}));

  std::weak_ptr<RecordingDelegate> weak = delegate;
  delegate.reset();
  EXPECT_TRUE(weak.expired()) << "the control does not keep its delegate";
  AppHarness::click(tabs->secondTab());
  EXPECT_EQ(tabs->secondTab().state(), 1) << "the tabs switch without a delegate";
  (void)window;
}

TEST_F(WidgetsTest, SecondTabDrawsItsCapsMirrored) {
  auto tabs = std::make_shared<CustomTabFromButton>(kit::Rect(0, 0, 242, 39));
  host(tabs, {0, 0, 242, 39});
  // The right cap's rounded corner is transparent at its top-right; mirrored, the second tab
  // shows that corner at its top-left, and its top-right corner is the left cap's (also round).
  // The first tab's top-left corner is round too: the window shows through at all three.
  EXPECT_EQ(at(0.5, 38.5), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(at(121.5, 38.5), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(at(241.5, 38.5), (Pixel{255, 255, 255, 255}));
  EXPECT_TRUE(at(225, 5).near({118, 176, 219, 255}, 1)) << at(225, 5);
}

TEST_F(WidgetsTest, LabelRunsItsActionOnceWhenClickedAndUngreysToBlack) {
  auto label = std::make_shared<CustomLabel>(kit::Rect(10, 10, 200, 20), "Online help");
  int clicks = 0;
  host(label);
  AppHarness::click(*label);
  EXPECT_EQ(clicks, 0) << "without an action a click does nothing";
  label->setAction([&](kit::Control&) { ++clicks; });
  AppHarness::click(*label);
  EXPECT_EQ(clicks, 1);
  label->setTextColor(kit::Color::rgb(1, 0, 0));
  label->setGrayed(true);
  EXPECT_EQ(label->textColor(), kit::Color::platformGrey());
  label->setGrayed(false);
  EXPECT_EQ(label->textColor(), kit::Color::black());
}

// The message line is 5.75 points a character, two lines of the box less the icon's room when
// that is too wide; a line of wide letters that needs more than its characters' share gets the
// width it is drawn in, so its end is not lost.
TEST_F(WidgetsTest, HelpBoxMessageLineIsSizedByItsCharactersOrItsWidthAndOpensTheGuide) {
  struct Case {
    size_t characters;
    char letter;
    kit::Size size;  // zero width: as wide as the text on one line
  };
  for (const Case& c : {Case{40, 'i', {230, 20}}, Case{60, 'i', {285, 40}}, Case{40, 'm', {285, 40}},
                        Case{20, 'm', {0, 20}}}) {
    auto box = std::make_shared<OnlineSupportIcon>(kit::Rect(0, 0, 400, 120));
    box->createOnlineSupport("Need help?", "Online support", std::string(c.characters, c.letter));
    const kit::Rect frame = box->hyperlink()->frame();
    SCOPED_TRACE(std::string(c.characters, c.letter));
    if (c.size.width > 0) {
      EXPECT_EQ(frame.size(), c.size);
    } else {
      EXPECT_GT(frame.width, 5.75 * static_cast<double>(c.characters));
      EXPECT_EQ(frame.height, c.size.height);
    }
    EXPECT_LE(box->hyperlink()->textSize().height, frame.height) << "the text fits its line(s)";
  }
  auto box = std::make_shared<OnlineSupportIcon>(kit::Rect(0, 0, 400, 120));
  const std::string link = AppConfig::sharedConfigFile().getValueOfKey(1689);
  box->createOnlineSupport("Need help?", "Online support", link + " to read the guide");
  const auto& runs = box->hyperlink()->attributedStringValue().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].length, link.size());
  EXPECT_EQ(runs[0].attributes.color, kit::Color::platformBlue());
  EXPECT_EQ(box->header()->frame().x, 40 + GlobalVariableClass::sharedGlobalVariableClass().twentyPixelMeasure());
  EXPECT_NE(OnlineSupportIcon::userGuidePath().find("/User Guide/OQ2.0_EN_US.pdf"), std::string::npos);
}

class StatusBarTest : public WidgetsTest {
 protected:
  void SetUp() override {
    pellora_ = std::make_unique<PelloraView>();  // the layout measures
    bar_ = std::make_shared<MyStatusBar>();
    bar_->setMyStatusBarRect({0, 0, 1024, 40});
  }
  std::unique_ptr<PelloraView> pellora_;
  std::shared_ptr<MyStatusBar> bar_;
};

TEST_F(StatusBarTest, EachStatusShowsItsPictureAndText) {
  struct Case {
    int status;
    const char* picture;
    int text;
  };
  const Case cases[] = {
      {2, "MeterSaving.png", 1748},         {3, "Meter_Status_Canceled.png", 1042},
      {4, "MeterSyncProblem.png", 1317},    {6, "MeterSyncProblem.png", 1279},
      {7, "nometer.png", 1568},             {9, "MeterSavingCanceled.png", 1747},
      {10, "MeterSavingComplete.png", 1054}, {12, "MeterSavingCanceled.png", 9620},
      {11, "meter_connected.png", 1171},
      {1, "Meter_Status__MeterDisconnect.png", 1171},  // keeps the text it had
  };
  bar_->createMystatusBar(11);
  EXPECT_EQ(bar_->meterPictureName(), "small_meter.png");
  for (const Case& c : cases) {
    bar_->changeStatus(c.status);
    EXPECT_EQ(bar_->statusPictureName(), c.picture) << c.status;
    EXPECT_EQ(bar_->statusTextId(), c.text) << c.status;
    EXPECT_EQ(bar_->meterstatus().stringValue(), AppConfig::sharedConfigFile().getValueOfKey(c.text)) << c.status;
  }
  for (int ignored : {0, 13}) {
    bar_->changeStatus(ignored);
    EXPECT_EQ(bar_->statusPictureName(), "Meter_Status__MeterDisconnect.png");
    EXPECT_EQ(bar_->statusTextId(), 1171);
  }
  auto noMeter = std::make_shared<MyStatusBar>();
  noMeter->setMyStatusBarRect({0, 0, 1024, 40});
  noMeter->createMystatusBar(7);
  EXPECT_EQ(noMeter->meterPictureName(), "") << "a screen built without a meter has no meter picture";
}

TEST_F(StatusBarTest, ConnectedStatusesCheckTheUpdateFlagAndTheClock) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  bar_->createMystatusBar(11);
  // The default UI device data's meter clock (year 2000) is far from the computer's.
  state.setBMeterUpdated(true);
  bar_->changeStatus(5);
  EXPECT_EQ(bar_->statusTextId(), 1171) << "right after an update";
  EXPECT_FALSE(state.bMeterUpdated());
  bar_->changeStatus(5);
  EXPECT_EQ(bar_->statusTextId(), 1279);
  state.setBGuidedMeterMode(true);
  bar_->changeStatus(5);
  EXPECT_EQ(bar_->statusTextId(), 1171) << "the set-up wizard shows no clock difference";
  EXPECT_FALSE(bar_->saveToMeter_button().superview());
  bar_->changeStatus(8);
  EXPECT_EQ(bar_->statusTextId(), 1279) << "unsaved changes show it even in the wizard";
  EXPECT_EQ(bar_->saveToMeter_button().superview(), &bar_->Footerbar());
  EXPECT_EQ(bar_->cancelChanges_button().superview(), &bar_->Footerbar());
  EXPECT_EQ(bar_->saveToMeter_button().frame(), kit::Rect(198, 5, 120, 30));
  EXPECT_EQ(bar_->cancelChanges_button().frame(), kit::Rect(338, 5, 120, 30));
  bar_->changeStatus(11);
  EXPECT_EQ(bar_->saveToMeter_button().superview(), &bar_->Footerbar()) << "the buttons stay";
}

}  // namespace
