// The view tree: geometry in flipped and unflipped views, drawing at probe pixels, hidden and
// translucent views, hit testing, tracking areas, cursors, key view loop.
#include <cstdlib>
#include <filesystem>

#include "EventInjector.h"
#include "KitTestSupport.h"
#include "View.h"

using namespace kit;
using kittest::KitTest;
using kittest::Pixel;
using kittest::pixelAt;

namespace {

// Tests the view tree and its windows on a headless screen. Views are put into a window's content
// view and then asked for their geometry, drawn and probed at single pixels, or sent events
// through EventInjector, whose effects show in logs, cursors, focus and delegate counts. Window
// coordinates and probe pixels count y upwards from the bottom, while a flipped view counts down
// from its own top; many expected numbers rest on that difference. The helper here makes a view
// that fills its bounds with one colour.
std::shared_ptr<View> filled(const Rect& frame, Color color) {
  auto v = std::make_shared<View>(frame);
  v->setDrawHandler([color](View& view, Graphics& g) { g.fillRect(view.bounds(), color); });
  return v;
}

class ViewTest : public KitTest {};

TEST_F(ViewTest, FramesConvertBetweenFlippedAndUnflippedViews) {
  Window window(Rect(0, 0, 400, 300), Window::Titled);
  auto outer = std::make_shared<View>(Rect(50, 40, 200, 100));   // unflipped
  auto inner = std::make_shared<View>(Rect(10, 20, 60, 30));      // flipped, inside outer
  inner->setFlipped(true);
  auto leaf = std::make_shared<View>(Rect(5, 5, 10, 10));         // unflipped, inside the flipped one
  window.contentView().addSubview(outer);
  outer->addSubview(inner);
  inner->addSubview(leaf);

  struct Case { const View* view; Point local; Point window; };
  // Horizontal offsets simply add up: 50 + 10 + 5 = 65 for the leaf. Vertically inner spans 60 to
  // 90 in the window, and as its y grows downwards, local 30 is its bottom edge at 60.
  const Case cases[] = {
      {outer.get(), {0, 0}, {50, 40}},       // bottom-left corner
      {inner.get(), {0, 0}, {60, 90}},       // top-left corner of a flipped view: 40 + 20 + 30
      {inner.get(), {0, 30}, {60, 60}},
      {leaf.get(), {0, 0}, {65, 75}},        // leaf's bottom edge lies 15 below inner's top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.view->convertToWindow(c.local), c.window);
    // The same pairs are used the other way round, so the two conversions must undo each other.
    EXPECT_EQ(c.view->convertFromWindow(c.window), c.local);
  }
  // This point lies in leaf, inner and outer at once, and the deepest view wins. Each later point
  // is just outside the view that won before it.
  EXPECT_EQ(window.contentView().hitTest({66, 76}), leaf.get());
  EXPECT_EQ(window.contentView().hitTest({61, 61}), inner.get());
  EXPECT_EQ(window.contentView().hitTest({51, 41}), outer.get());
  EXPECT_EQ(window.contentView().hitTest({5, 5}), &window.contentView());
  leaf->setHidden(true);
  // A hidden view is passed over, and the hit falls to the view it covered.
  EXPECT_EQ(window.contentView().hitTest({66, 76}), inner.get());
}

TEST_F(ViewTest, DrawingLandsAtProbePixelsInEachViewsCoordinates) {
  Window window(Rect(0, 0, 200, 100), Window::Titled);
  window.setBackgroundColor(Color::white());
  // A red square at the bottom-left of an unflipped view and a blue one at the top-left of a
  // flipped view: both drawn at their local (0, 0).
  auto up = std::make_shared<View>(Rect(0, 0, 100, 100));
  up->setDrawHandler([](View&, Graphics& g) { g.fillRect({0, 0, 20, 20}, Color::rgb(1, 0, 0)); });
  auto down = std::make_shared<View>(Rect(100, 0, 100, 100));
  down->setFlipped(true);
  down->setDrawHandler([](View&, Graphics& g) { g.fillRect({0, 0, 20, 20}, Color::rgb(0, 0, 1)); });
  auto hidden = filled({40, 40, 20, 20}, Color::rgb(0, 1, 0));
  hidden->setHidden(true);
  auto halfBlack = filled({60, 60, 20, 20}, Color::black());
  halfBlack->setAlpha(0.5);
  // The translucent square is added last and overlaps `up`, so it has to be painted over it.
  for (auto& v : {up, down, hidden, halfBlack}) window.contentView().addSubview(v);

  auto image = window.snapshot();
  EXPECT_EQ(pixelAt(*image, 5, 5), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(*image, 5, 95), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(*image, 105, 95), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(*image, 105, 5), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(*image, 50, 50), (Pixel{255, 255, 255, 255}));   // hidden view draws nothing
  // Half of black over white is 127.5, so the tolerance of 2 leaves room for rounding.
  EXPECT_TRUE(pixelAt(*image, 70, 70).near({128, 128, 128, 255}, 2)) << pixelAt(*image, 70, 70);

  // The PNG written holds the same pixels.
  auto path = std::filesystem::temp_directory_path() / ("kit-view-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(window.writePNG(path.string()));
  auto reread = Image::load(path.string());
  // Removed before the image is checked, so a failed load leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(pixelAt(*reread, 105, 95), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(reread->size(), (Size{200, 100}));
}

TEST_F(ViewTest, ViewSnapshotHoldsOnlyThatViewUpright) {
  Window window(Rect(0, 0, 200, 100), Window::Titled);
  auto panel = std::make_shared<View>(Rect(50, 20, 40, 30));
  panel->setFlipped(true);
  panel->setDrawHandler([](View& v, Graphics& g) {
    g.fillRect(v.bounds(), Color::white());
    g.fillRect({0, 0, 10, 10}, Color::rgb(1, 0, 0));  // top-left in a flipped view
  });
  // In the flipped panel this square runs from x 30 to 40 and y 20 to 30, which touches the right
  // and bottom edges of the 40 x 30 bounds.
  panel->addSubview(filled({30, 20, 10, 10}, Color::rgb(0, 0, 1)));  // bottom-right
  window.contentView().addSubview(panel);
  auto image = panel->snapshot();
  EXPECT_EQ(image->size(), (Size{40, 30}));
  // Probes count from the bottom: y 27 is 3 below the top, inside the red square. An image left
  // upside down would swap the two colours' heights.
  EXPECT_EQ(pixelAt(*image, 2, 27), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(*image, 37, 2), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(*image, 20, 15), (Pixel{255, 255, 255, 255}));
}

TEST_F(ViewTest, ScrolledBoundsMoveTheDrawing) {
  Window window(Rect(0, 0, 100, 100), Window::Titled);
  auto clip = std::make_shared<View>(Rect(0, 0, 100, 100));
  // The strip spans y 150 to 200, above the part of the 100-high parent that shows at first.
  clip->addSubview(filled({0, 150, 100, 50}, Color::rgb(0, 1, 0)));
  window.contentView().addSubview(clip);
  EXPECT_NE(pixelAt(*window.snapshot(), 50, 10), (Pixel{0, 255, 0, 255}));
  // With the origin at 140 the strip starts at 150 - 140 = 10 in the window, which is the row
  // probed.
  clip->setBoundsOrigin({0, 140});
  EXPECT_EQ(pixelAt(*window.snapshot(), 50, 10), (Pixel{0, 255, 0, 255}));
  // Conversion follows the scrolling as well: window y 10 is 150 in the parent and so 0 in the
  // strip.
  EXPECT_EQ(clip->subviews()[0]->convertFromWindow({50, 10}), (Point{50, 0}));
}

class TrackingView : public View {
 public:
  using View::View;
  std::vector<std::string> log;
  void mouseEntered(const Event& e) override { log.push_back("enter " + std::to_string(e.trackingTag)); }
  void mouseExited(const Event& e) override { log.push_back("exit " + std::to_string(e.trackingTag)); }
};

TEST_F(ViewTest, TrackingAreasSendEnterAndExitAndViewsChooseTheCursor) {
  Window window(Rect(0, 0, 300, 200), Window::Titled);
  auto tile = std::make_shared<TrackingView>(Rect(100, 50, 100, 100));
  tile->addTrackingArea({0, 0, 100, 100}, 1);
  // Area 2 is the lower left quarter of area 1, so the pointer can leave it and still be inside
  // the other.
  tile->addTrackingArea({0, 0, 50, 50}, 2);
  tile->setCursor(Cursor::PointingHand);
  tile->addCursorRect({50, 50, 50, 50}, Cursor::OpenHand);
  window.contentView().addSubview(tile);

  EventInjector::mouseMove(window, {10, 10});
  EXPECT_TRUE(tile->log.empty());
  EXPECT_EQ(window.currentCursor(), Cursor::Arrow);
  // Local (20, 10) lies in both areas, and they report in the order they were added.
  EventInjector::mouseMove(window, {120, 60});
  EXPECT_EQ(tile->log, (std::vector<std::string>{"enter 1", "enter 2"}));
  EXPECT_EQ(window.currentCursor(), Cursor::PointingHand);
  // Local (70, 70) is outside area 2 but still in area 1, and inside the cursor rectangle, whose
  // cursor goes before the view's own.
  EventInjector::mouseMove(window, {170, 120});
  EXPECT_EQ(tile->log.back(), "exit 2");
  EXPECT_EQ(window.currentCursor(), Cursor::OpenHand);
  // Leaving the window has to close area 1 too, which makes two enters and two exits in the log.
  EventInjector::mouseExit(window);
  EXPECT_EQ(tile->log.back(), "exit 1");
  EXPECT_EQ(tile->log.size(), 4u);
}

class FocusView : public View {
 public:
  using View::View;
  bool acceptsFirstResponder() const override { return true; }
};

TEST_F(ViewTest, TabFollowsTheKeyViewLoopSkippingHiddenViews) {
  Window window(Rect(0, 0, 300, 200), Window::Titled);
  std::vector<std::shared_ptr<FocusView>> fields;
  for (int i = 0; i < 4; ++i) {
    fields.push_back(std::make_shared<FocusView>(Rect(10, 10 + 40.0 * i, 100, 30)));
    window.contentView().addSubview(fields.back());
  }
  // Loop 0 -> 2 -> 1 -> 3 -> 0, with 1 hidden.
  fields[0]->setNextKeyView(fields[2].get());
  // The loop differs from the order in which the views were added, so following that order instead
  // would fail.
  fields[2]->setNextKeyView(fields[1].get());
  fields[1]->setNextKeyView(fields[3].get());
  fields[3]->setNextKeyView(fields[0].get());
  fields[1]->setHidden(true);
  window.makeKeyAndOrderFront();
  window.makeFirstResponder(fields[0].get());
  // From 0 to 2, then past the hidden 1 to 3, round to 0 and on to 2 again.
  const int expected[] = {2, 3, 0, 2};
  for (int index : expected) {
    EventInjector::pressKey(window, Key::Tab);
    EXPECT_EQ(window.firstResponder(), fields[static_cast<size_t>(index)].get());
  }
  // Shift goes back along the same links, from 2 to 0.
  EventInjector::pressKey(window, Key::Tab, ModifierShift);
  EXPECT_EQ(window.firstResponder(), fields[0].get());
}

class EscapeDelegate : public WindowDelegate {
 public:
  int cancels = 0, closes = 0;
  // Closing is refused until the test allows it, so one delegate serves both outcomes.
  bool allowClose = false;
  void cancelOperation(Window&) override { ++cancels; }
  bool windowShouldClose(Window&) override { return allowClose; }
  void windowWillClose(Window&) override { ++closes; }
};

TEST_F(ViewTest, WindowDelegateGetsEscapeAndDecidesAboutClosing) {
  Window main(Rect(100, 100, 400, 300), Window::Titled | Window::Closable);
  Window child(Rect(150, 150, 100, 50), Window::Borderless);
  EscapeDelegate delegate;
  main.setDelegate(&delegate);
  main.addChildWindow(child);
  main.makeKeyAndOrderFront();
  child.orderFront();
  EventInjector::pressKey(main, Key::Escape);
  EXPECT_EQ(delegate.cancels, 1);
  // The delegate is asked first, and its no leaves the window on the screen.
  main.performClose();
  EXPECT_TRUE(main.isVisible());
  // The child moves with its parent.
  main.setFrameOrigin({200, 100});
  // The parent went from x 100 to 200 with y unchanged, so the child moves from 150 to 250 and
  // stays at y 150.
  EXPECT_EQ(child.contentRect().origin(), (Point{250, 150}));
  delegate.allowClose = true;
  main.performClose();
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(child.isVisible());
  // One call and not two: the refused attempt must not announce a closing.
  EXPECT_EQ(delegate.closes, 1);
  EXPECT_EQ(Application::shared().keyWindow(), nullptr);
}

TEST_F(ViewTest, CentringAndSheets) {
  Window main(Rect(100, 100, 1024, 746), Window::Titled);
  // The title bar adds 22 to the height, 746 + 22 = 768, and the origin stays where it was.
  EXPECT_EQ(main.frame(), Rect(100, 100, 1024, 768));
  EXPECT_EQ(Window::contentRectForFrameRect(Rect(0, 0, 1024, 768), Window::Titled), Rect(0, 0, 1024, 746));
  main.center();  // on the headless 1280 x 1024 screen
  // The whole frame is centred, title bar included: (1280 - 1024) / 2 = 128 and (1024 - 768) / 2 =
  // 128.
  EXPECT_EQ(main.frame().origin(), (Point{128, 128}));
  main.makeKeyAndOrderFront();
  Window sheet(Rect(0, 0, 400, 200), Window::Titled);
  // A value endSheet does not pass below, so a handler that never ran would show.
  int answer = -1;
  main.beginSheet(sheet, [&](int response) { answer = response; });
  EXPECT_EQ(main.attachedSheet(), &sheet);
  // A sheet hangs from the top edge of its parent's content, just under the title bar, centred
  // sideways.
  EXPECT_EQ(sheet.frame().maxY(), main.contentRect().maxY());
  EXPECT_EQ(sheet.frame().midX(), main.contentRect().midX());
  EXPECT_TRUE(sheet.isKeyWindow());
  // While the sheet is attached its parent takes no clicks; the same click is accepted once the
  // sheet has ended.
  EXPECT_FALSE(EventInjector::click(main, {10, 10}));
  EXPECT_TRUE(EventInjector::click(sheet, {10, 10}));
  // The 5 is handed on to the closure given to beginSheet, and the keyboard returns to the parent.
  main.endSheet(sheet, 5);
  EXPECT_EQ(answer, 5);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_TRUE(main.isKeyWindow());
  EXPECT_TRUE(EventInjector::click(main, {10, 10}));
}

}  // namespace
