// The test window shown through GTK on a real (virtual) display: the screen shows what the
// headless rendering shows at the probe pixels, and pointer clicks and key presses made by the
// X server's test extension (as a user's would be) reach the controls.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <utility>

#include "BuildPaths.h"
#include "GtkBackend.h"
#include "KitTestWindow.h"

// After the kit's headers: X11 defines macros (None) that clash with its names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using kit::Application;
using kit::GtkBackend;
using kit::Point;
using kit::View;
using kittest::KitTestWindow;
using kittest::Pixel;

namespace {

class GtkBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto backend = GtkBackend::create();
    available_ = backend != nullptr;
    if (backend) Application::shared().setBackend(std::move(backend));
  }
  void SetUp() override {
    if (!available_) GTEST_SKIP() << "no display (run under xvfb-run)";
  }
  static bool available_;
};
bool GtkBackendTest::available_ = false;

Pixel screenPixel(GdkPixbuf* shot, int x, int y) {
  int channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* p = gdk_pixbuf_read_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * channels;
  return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
}

// Waits until GTK has drawn the window, then reads its pixels back from the X server.
GdkPixbuf* screenshot(kit::Window& window) {
  GtkWidget* area = GtkBackend::drawingArea(window);
  Application& app = Application::shared();
  app.runUntil([&] { return GtkBackend::drawCount(window) > 0 && gtk_widget_get_mapped(area); }, 10000);
  gdk_window_raise(gtk_widget_get_window(GtkBackend::toplevel(window)));
  gtk_widget_queue_draw(area);
  int draws = GtkBackend::drawCount(window);
  app.runUntil([&] { return GtkBackend::drawCount(window) > draws; }, 5000);
  gdk_display_sync(gdk_display_get_default());
  GdkWindow* gdkWindow = gtk_widget_get_window(area);
  return gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow));
}

TEST_F(GtkBackendTest, ScreenMatchesTheHeadlessRenderingAtProbePixels) {
  KitTestWindow w;
  w.window->makeKeyAndOrderFront();
  auto headless = w.window->snapshot();
  GdkPixbuf* shot = screenshot(*w.window);
  ASSERT_NE(shot, nullptr);
  int height = gdk_pixbuf_get_height(shot);
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 640);
  EXPECT_EQ(height, 400);
  for (const auto& probe : w.probes) {
    Pixel onScreen = screenPixel(shot, static_cast<int>(probe.at.x), height - 1 - static_cast<int>(probe.at.y));
    Pixel offScreen = kittest::pixelAt(*headless, probe.at.x, probe.at.y);
    EXPECT_TRUE(onScreen.near(offScreen, 3)) << probe.what << ": screen " << onScreen << ", headless " << offScreen;
    EXPECT_TRUE(onScreen.near(probe.expected, 3)) << probe.what << ": screen " << onScreen;
  }
  g_object_unref(shot);
}

TEST_F(GtkBackendTest, ClicksAndKeysThroughTheXServerReachTheControls) {
  KitTestWindow w;
  // Away from the other test's window: tests run side by side on one display.
  w.window->setFrameOrigin({620, 540});
  w.window->makeKeyAndOrderFront();
  GdkPixbuf* shot = screenshot(*w.window);  // shown and drawn
  if (shot) g_object_unref(shot);
  GdkWindow* gdkWindow = gtk_widget_get_window(GtkBackend::drawingArea(*w.window));
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdkWindow));
  double height = w.window->contentRect().height;
  auto click = [&](View& view) {
    Point c = view.convertToWindow({view.bounds().midX(), view.bounds().midY()});
    gdk_window_raise(gtk_widget_get_window(GtkBackend::toplevel(*w.window)));
    int originX = 0, originY = 0;
    gdk_window_get_origin(gdkWindow, &originX, &originY);
    XTestFakeMotionEvent(display, -1, originX + static_cast<int>(c.x), originY + static_cast<int>(height - c.y), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
  };
  auto type = [&](KeySym key) {
    XSetInputFocus(display, GDK_WINDOW_XID(gtk_widget_get_window(GtkBackend::toplevel(*w.window))), RevertToParent, CurrentTime);
    KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
  };
  Application& app = Application::shared();
  click(*w.push);
  EXPECT_TRUE(app.runUntil([&] { return !w.actions.empty(); }, 10000));
  EXPECT_EQ(w.actions, std::vector<std::string>{"push"});
  click(*w.toggle);
  EXPECT_TRUE(app.runUntil([&] { return w.toggle->state() == 1; }, 10000));

  click(*w.amount);
  EXPECT_TRUE(app.runUntil([&] { return w.window->firstResponder() == w.amount.get(); }, 10000));
  for (KeySym key : {XK_4, XK_x, XK_2}) type(key);
  EXPECT_TRUE(app.runUntil([&] { return w.amount->stringValue() == "42"; }, 10000)) << w.amount->stringValue();
}

// A modal window (an alert, a progress window) is transient for the window it interrupts, so
// that the desktop keeps it in front of that window until its run ends.
TEST_F(GtkBackendTest, AModalWindowIsTransientForTheWindowItInterrupts) {
  Application& app = Application::shared();
  kit::Window main(kit::Rect(40, 300, 500, 300), kit::Window::Titled);
  main.setTitle("Kit transient main");
  main.makeKeyAndOrderFront();
  kit::Window alert(kit::Rect(90, 380, 400, 150), kit::Window::Borderless);
  alert.setCanBecomeKeyWindow(true);
  alert.makeKeyAndOrderFront();
  GtkWindow* alertTop = GTK_WINDOW(GtkBackend::toplevel(alert));
  EXPECT_EQ(gtk_window_get_transient_for(alertTop), nullptr);
  auto* session = app.beginModalSession(alert);
  EXPECT_EQ(gtk_window_get_transient_for(alertTop), GTK_WINDOW(GtkBackend::toplevel(main)));
  app.endModalSession(session);
  alert.orderOut();
  EXPECT_EQ(gtk_window_get_transient_for(alertTop), nullptr);
}

// A see-through window (an alert's shadow band, the progress window's shade) on a desktop without
// a compositor, as this X server is: its see-through parts show an opaque frame, not black.
TEST_F(GtkBackendTest, SeeThroughWindowsWithoutACompositorShowAnOpaqueFrame) {
  GdkScreen* screen = gdk_screen_get_default();
  if (gdk_screen_is_composited(screen)) GTEST_SKIP() << "a compositor runs on this display";
  kit::Window window(kit::Rect(700, 100, 200, 100), kit::Window::Borderless);
  window.setTitle("Kit see-through");
  window.setBackgroundColor(kit::Color::clear());
  window.setOpaque(false);
  auto panel = std::make_shared<View>(kit::Rect(10, 10, 180, 80));
  panel->setDrawHandler([](View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::white()); });
  window.contentView().addSubview(panel);
  window.makeKeyAndOrderFront();
  GdkPixbuf* shot = screenshot(window);
  ASSERT_NE(shot, nullptr);
  const std::string folder = vantrel_test::artefactsDir() + "/GtkBackendTest";
  std::filesystem::create_directories(folder);
  gdk_pixbuf_save(shot, (folder + "/see-through-window-without-compositor.png").c_str(), "png", nullptr, nullptr);
  const kit::Color frame = kit::Color::opaqueFrame();
  const Pixel expected{static_cast<int>(frame.red * 255 + 0.5), static_cast<int>(frame.green * 255 + 0.5),
                       static_cast<int>(frame.blue * 255 + 0.5), 255};
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{197, 97}, std::pair{100, 4}}) {
    EXPECT_TRUE(screenPixel(shot, x, y).near(expected, 3)) << "at " << x << ", " << y << ": " << screenPixel(shot, x, y);
  }
  EXPECT_TRUE(screenPixel(shot, 100, 50).near({255, 255, 255, 255}, 3)) << screenPixel(shot, 100, 50);
  g_object_unref(shot);
}

}  // namespace
