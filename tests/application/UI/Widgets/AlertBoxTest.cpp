// The application-modal alert: where its window, labels and buttons go for one, two and three
// buttons, that only the pressed button's action runs and the caller's modal run then returns,
// and what happens to an alert without actions, with a wrong button count, or dropped while its
// run is on the stack.
#include <gtest/gtest.h>

#include "AlertBox.h"
#include "AppHarness.h"
#include "Application.h"
#include "EventInjector.h"
#include "KitTestSupport.h"

using vantrel::testing::AppHarness;

namespace {

class AlertBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
  }
  AppHarness app_;
};

bool onPanel(const kit::View* view) { return view != nullptr && view->superview() != nullptr; }

TEST_F(AlertBoxTest, GeometryForOneTwoAndThreeButtons) {
  // The main window is put where the worked example has it.
  app_.mainWindow().setFrame({100, 100, 1024, 768});
  struct Case {
    double width, height;
    int count;
    std::vector<double> buttonX;  // first, second, third; every button is this wide
    double buttonWidth;
  };
  const Case cases[] = {
      {400, 150, 1, {255}, 130},
      {400, 150, 2, {255, 110}, 130},
      {500, 180, 3, {355, 210, 65}, 130},
      {300, 150, 3, {220, 140, 60}, 65},  // the width rule governs: the leftmost button starts at 60
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.count << " buttons");
    AlertBox alert(kit::Rect(350, 50, c.width, c.height));
    alert.createMyAlertBoxWithButton(c.count, "Message", "Detail", "One", "Two", "Three", false);
    // Centred on the main window whatever origin was given, and visible before any modal run.
    EXPECT_EQ(alert.myRect(), kit::Rect(100 + (1024 - c.width) / 2, 100 + (768 - c.height) / 2, c.width, c.height));
    EXPECT_EQ(alert.alertWindow()->frame(), alert.myRect());
    EXPECT_TRUE(alert.alertWindow()->isVisible());
    EXPECT_EQ(alert.alertMessageLabel()->frame(),
              kit::Rect(0.03 * c.width, 0.65 * c.height, 0.9 * c.width, std::max(50.0, 0.26 * c.height)));
    EXPECT_EQ(alert.customMessageLabel()->frame(), kit::Rect(0.03 * c.width, 0.4 * c.height, 0.9 * c.width, 0.3 * c.height));
    CustomButton* buttons[] = {alert.firstButton(), alert.secondButton(), alert.thirdButton()};
    for (int i = 0; i < 3; ++i) {
      const bool shown = i < c.count;
      EXPECT_EQ(onPanel(buttons[i]), shown) << "button " << i + 1;
      if (!shown) continue;
      EXPECT_EQ(buttons[i]->frame(), kit::Rect(c.buttonX[i], 20, c.buttonWidth, 31)) << "button " << i + 1;
    }
  }
  // The worked example of a 400 x 150 alert over a main window at (100, 100).
  AlertBox alert(kit::Rect(350, 50, 400, 150));
  alert.createMyAlertBoxWithButton(1, "Message", "Detail", "OK", "", "", false);
  EXPECT_EQ(alert.myRect().origin(), kit::Point(412, 409));
  EXPECT_EQ(alert.alertMessageLabel()->frame(), kit::Rect(12, 97.5, 360, 50));
  EXPECT_EQ(alert.customMessageLabel()->frame(), kit::Rect(12, 60, 360, 45));
}

TEST_F(AlertBoxTest, ExtraLabelMovesTheDetailUp) {
  AlertBox alert(kit::Rect(0, 0, 400, 150));
  alert.setAddMessage("Extra");
  alert.createMyAlertBoxWithButton(1, "Message", "Detail", "OK", "", "", true);
  EXPECT_EQ(alert.customMessageLabel()->frame(), kit::Rect(12, 67.5, 360, 45));
  ASSERT_NE(alert.addMessageLabel(), nullptr);
  EXPECT_EQ(alert.addMessageLabel()->frame(), kit::Rect(12, 30, 360, 36));
  EXPECT_EQ(alert.addMessageLabel()->stringValue(), "Extra");
}

TEST_F(AlertBoxTest, OnlyThePressedButtonsActionRunsAndTheModalRunReturns) {
  for (int pressed = 0; pressed < 3; ++pressed) {
    SCOPED_TRACE(pressed + 1);
    AlertBox alert(kit::Rect(350, 50, 500, 180));
    alert.createMyAlertBoxWithButton(3, "Save changes?", "", "Save", "Cancel", "Don't save", false);
    std::vector<int> ran;
    alert.setAction_FirstButton([&] { ran.push_back(0); alert.closeAlertBox(); });
    alert.setAction_SecondButton([&] { ran.push_back(1); alert.closeAlertBox(); });
    alert.setAction_ThirdButton([&] { ran.push_back(2); alert.closeAlertBox(); });
    CustomButton* buttons[] = {alert.firstButton(), alert.secondButton(), alert.thirdButton()};
    bool clickedInsideTheRun = false;
    // The click arrives while the alert runs modally, as a person's would.
    kit::Application::performOnMainThread([&] {
      clickedInsideTheRun = kit::Application::shared().modalWindow() == alert.alertWindow();
      kit::EventInjector::click(*buttons[pressed]);
    });
    alert.addMyAlertBox();
    EXPECT_TRUE(clickedInsideTheRun);
    EXPECT_EQ(ran, std::vector<int>{pressed});
    EXPECT_FALSE(alert.isOpen());
    EXPECT_FALSE(alert.alertWindow()->isVisible());
    EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  }
}

TEST_F(AlertBoxTest, OtherWindowsTakeNoClicksWhileTheAlertRuns) {
  AlertBox alert(kit::Rect(350, 50, 400, 150));
  alert.createMyAlertBoxWithButton(1, "Message", "", "OK", "", "", false);
  bool mainWindowTookClick = true;
  kit::Application::performOnMainThread([&] {
    mainWindowTookClick = kit::Application::shared().sendEvent(
        app_.mainWindow(), kit::Event::mouse(kit::EventType::MouseDown, {500, 400}));
    alert.closeAlertBox();
  });
  alert.addMyAlertBox();
  EXPECT_FALSE(mainWindowTookClick);
}

TEST_F(AlertBoxTest, AButtonWithoutActionClosesTheAlertAndCountsAreKeptInRange) {
  struct Case {
    int count;
    int shown;
  };
  for (const Case& c : {Case{0, 1}, Case{-4, 1}, Case{5, 3}}) {
    SCOPED_TRACE(c.count);
    AlertBox alert(kit::Rect(350, 50, 500, 180));
    alert.createMyAlertBoxWithButton(c.count, "Message", "", "A", "B", "C", false);
    CustomButton* buttons[] = {alert.firstButton(), alert.secondButton(), alert.thirdButton()};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(onPanel(buttons[i]), i < c.shown) << i;
    // No action was set: the click still ends the alert, so the application is never held.
    kit::Application::performOnMainThread([&] { kit::EventInjector::click(*buttons[c.shown - 1]); });
    alert.addMyAlertBox();
    EXPECT_FALSE(alert.isOpen());
  }
}

TEST_F(AlertBoxTest, AnAlertDroppedDuringItsRunEndsItAndAnAbortEndsItToo) {
  auto first = std::make_unique<AlertBox>(kit::Rect(350, 50, 400, 150));
  first->createMyAlertBoxWithButton(1, "First", "", "OK", "", "", false);
  AlertBox second(kit::Rect(350, 50, 400, 150));
  second.createMyAlertBoxWithButton(1, "Second", "", "OK", "", "", false);
  bool secondRan = false;
  // A newer question replaces the first alert: the first is dropped while its own run is below.
  kit::Application::performOnMainThread([&] {
    first.reset();
    kit::Application::performOnMainThread([] { kit::Application::shared().abortModal(); });
    second.addMyAlertBox();
    secondRan = true;
  });
  first->addMyAlertBox();
  EXPECT_TRUE(secondRan);
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
}

TEST_F(AlertBoxTest, ABegunAlertReturnsAtOnceAndStaysModalUntilAnswered) {
  AlertBox alert(kit::Rect(350, 50, 400, 150));
  alert.createMyAlertBoxWithButton(2, "Question", "", "Yes", "No", "", false);
  int answer = 0;
  alert.setAction_FirstButton([&] { answer = 1; alert.closeAlertBox(); });
  alert.setAction_SecondButton([&] { answer = 2; alert.closeAlertBox(); });
  alert.beginAlertBox();
  EXPECT_TRUE(alert.isOpen());
  EXPECT_EQ(kit::Application::shared().modalWindow(), alert.alertWindow());
  EXPECT_FALSE(kit::Application::shared().sendEvent(app_.mainWindow(), kit::Event::mouse(kit::EventType::MouseDown, {500, 400})));
  EXPECT_TRUE(kit::EventInjector::click(*alert.secondButton()));
  EXPECT_EQ(answer, 2);
  EXPECT_FALSE(alert.isOpen());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);

  // Aborted from outside (the meter went): it ends at the next look.
  AlertBox aborted(kit::Rect(350, 50, 400, 150));
  aborted.createMyAlertBoxWithButton(1, "Question", "", "OK", "", "", false);
  aborted.beginAlertBox();
  kit::Application::shared().abortModal();
  app_.advance(100);
  EXPECT_FALSE(aborted.isOpen());
  EXPECT_FALSE(aborted.alertWindow()->isVisible());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
}

// The message line of a 400 x 150 alert sits on the white of the panel, clear of its shadow
// band, and shows whole: looked for in the alert's pixels.
TEST_F(AlertBoxTest, TheMessageLineShowsWholeBelowThePanelsShadowBand) {
  struct Case {
    const char* name;
    kit::Rect labelFrame;  // where a screen moved the message label; empty: where the alert put it
  };
  const Case cases[] = {
      {"alert-message-400x150", {}},
      {"alert-message-moved-400x150", {12, 82, 360, 54}},  // as the meter-save failure notice moves it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertBox alert(kit::Rect(350, 50, 400, 150));
    alert.createMyAlertBoxWithButton(1, "HEM Meter", "", "OK", "", "", false);
    if (!c.labelFrame.isEmpty()) alert.alertMessageLabel()->setFrame(c.labelFrame);
    alert.beginAlertBox();
    kit::Window& window = *alert.alertWindow();
    AppHarness::writePNG(window, c.name);
    auto shot = window.snapshot();
    // Rows (from the top edge) holding dark text pixels over the message label's columns.
    int firstRow = -1, lastRow = -1;
    for (int row = 0; row < 60; ++row) {
      for (int x = 12; x < 372; ++x) {
        const kittest::Pixel p = kittest::pixelAt(*shot, x + 0.5, 150 - row - 0.5);
        if (p.a > 200 && p.r < 90 && p.g < 90 && p.b < 90) {
          if (firstRow < 0) firstRow = row;
          lastRow = row;
          break;
        }
      }
    }
    ASSERT_GE(firstRow, 0) << "no message drawn";
    EXPECT_GE(firstRow, 10) << "the message starts inside the panel's shadow band";
    // Capital letters of Helvetica 12 stand about 9 pixels high.
    EXPECT_GE(lastRow - firstRow + 1, 8) << "the message line is cut";
    alert.closeAlertBox();
    app_.advance(100);
  }
}

// Two alerts up at once (the update window's notices after Install): only the newer shows; once
// it is answered the older one comes back in front and takes the keyboard, and once that is
// answered too the main window takes clicks again.
TEST_F(AlertBoxTest, OneAlertShowsAtATimeAndTheOlderComesBackWhenTheNewerIsAnswered) {
  kit::Application& app = kit::Application::shared();
  kit::Window& main = app_.mainWindow();
  AlertBox older(kit::Rect(350, 50, 400, 150));
  older.createMyAlertBoxWithButton(1, "The package was saved", "", "OK", "", "", false);
  older.setAction_FirstButton([&] { older.closeAlertBox(); });
  older.beginAlertBox();
  AlertBox newer(kit::Rect(350, 50, 400, 150));
  newer.createMyAlertBoxWithButton(1, "The update could not be installed", "", "OK", "", "", false);
  newer.setAction_FirstButton([&] { newer.closeAlertBox(); });
  newer.beginAlertBox();

  EXPECT_TRUE(newer.alertWindow()->isVisible());
  EXPECT_FALSE(older.alertWindow()->isVisible()) << "two alerts on screen at once";
  EXPECT_TRUE(older.isOpen()) << "the older alert waits for its answer";
  EXPECT_EQ(app.keyWindow(), newer.alertWindow());
  AppHarness::writePNG(*newer.alertWindow(), "newer-alert-in-front");

  EXPECT_TRUE(kit::EventInjector::click(*newer.firstButton()));
  app_.advance(100);
  EXPECT_FALSE(newer.isOpen());
  EXPECT_TRUE(older.alertWindow()->isVisible()) << "the older alert was left hidden";
  EXPECT_EQ(app.modalWindow(), older.alertWindow());
  EXPECT_EQ(app.keyWindow(), older.alertWindow()) << "the main window came in front of the waiting alert";
  EXPECT_FALSE(app.sendEvent(main, kit::Event::mouse(kit::EventType::MouseDown, {500, 400})));
  AppHarness::writePNG(*older.alertWindow(), "older-alert-back-in-front");

  EXPECT_TRUE(kit::EventInjector::click(*older.firstButton()));
  app_.advance(100);
  EXPECT_FALSE(older.isOpen());
  EXPECT_EQ(app.modalWindow(), nullptr);
  EXPECT_TRUE(app.sendEvent(main, kit::Event::mouse(kit::EventType::MouseMoved, {500, 400})));
}

// Return answers with the default (first) button, Escape with the button the caller made the
// Cancel, whatever its title in the user's language, or else the last button shown; a one-button
// alert closes on either.
TEST_F(AlertBoxTest, ReturnAnswersWithTheFirstButtonAndEscapeWithTheCancelButton) {
  struct Case {
    int count;
    const char* second;
    int cancel;  // the button made the Cancel, -1 none
    kit::Key key;
    int expected;  // the button whose action runs
  };
  const Case cases[] = {
      {1, "", -1, kit::Key::Return, 0},
      {1, "", -1, kit::Key::Escape, 0},
      {2, "No", -1, kit::Key::Return, 0},
      {2, "No", -1, kit::Key::Escape, 1},
      {3, "Cancel", 1, kit::Key::Escape, 1},
      {3, "Cancel", 1, kit::Key::Return, 0},
      // The role decides, in every language: Italian and Spanish titles of the same button.
      {3, "Annulla", 1, kit::Key::Escape, 1},
      {3, "Cancelar", 1, kit::Key::Escape, 1},
      // A title alone makes no Cancel.
      {3, "Cancel", -1, kit::Key::Escape, 2},
      // A button not shown cannot be the Cancel.
      {2, "No", 2, kit::Key::Escape, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " buttons, second \"" << c.second << "\", cancel " << c.cancel << ", "
                                    << (c.key == kit::Key::Return ? "Return" : "Escape"));
    AlertBox alert(kit::Rect(350, 50, 500, 180));
    alert.createMyAlertBoxWithButton(c.count, "Question", "", "Yes", c.second, "Later", false);
    if (c.cancel >= 0) alert.setCancelButton(c.cancel);
    int answered = -1;
    alert.setAction_FirstButton([&] { answered = 0; alert.closeAlertBox(); });
    alert.setAction_SecondButton([&] { answered = 1; alert.closeAlertBox(); });
    alert.setAction_ThirdButton([&] { answered = 2; alert.closeAlertBox(); });
    alert.beginAlertBox();
    EXPECT_TRUE(kit::EventInjector::pressKey(*alert.alertWindow(), c.key));
    EXPECT_EQ(answered, c.expected);
    EXPECT_FALSE(alert.isOpen());
  }
  // Without actions the one button still closes the alert from the keyboard.
  AlertBox plain(kit::Rect(350, 50, 400, 150));
  plain.createMyAlertBoxWithButton(1, "Message", "", "OK", "", "", false);
  plain.beginAlertBox();
  kit::EventInjector::pressKey(*plain.alertWindow(), kit::Key::Return);
  EXPECT_FALSE(plain.isOpen());
}

// The alert's window is titled by the head of its message, so that a screen reader announces
// what the alert is about when it comes; an alert with only a second message takes that one's.
TEST_F(AlertBoxTest, TheWindowIsTitledByTheMessagesFirstLine) {
  struct Case {
    const char* message;
    const char* custom;
    const char* title;
  };
  const Case cases[] = {
      {"No update is available.", "Your software is up to date.", "No update is available."},
      {"\n  Replace the meter's settings?  \nThis cannot be undone.", "", "Replace the meter's settings?"},
      {" \n", "The meter was unplugged.\nPlug it in again.", "The meter was unplugged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AlertBox alert(kit::Rect(350, 50, 500, 180));
    alert.createMyAlertBoxWithButton(1, c.message, c.custom, "OK", "", "", false);
    EXPECT_EQ(alert.alertWindow()->title(), c.title);
    alert.closeAlertBox();
  }
}

}  // namespace
