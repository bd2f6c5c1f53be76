// The test window shown through GTK on a real (virtual) display: the screen shows what the
// headless rendering shows at the probe pixels, and pointer clicks and key presses made by the
// X server's test extension (as a user's would be) reach the controls.
#include <gdk/gdk.h>
#include <atk/atk.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cctype>
#include <fstream>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AccessibleName.h"
#include "AccessibleView.h"
#include "BuildPaths.h"
#include "GtkBackend.h"
#include "GtkTestDisplay.h"
#include "KitTestWindow.h"
#include "Menu.h"
#include "MonthCalendar.h"

// After the kit's headers: X11 defines macros (None) that clash with its names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using kit::AccessibleName;
using kit::AccessibleView;
using kit::Application;
using kit::GtkBackend;
using kit::Point;
using kit::View;
using kittest::KitTestWindow;
using kittest::Pixel;

namespace {

class GtkBackendTest : public ::testing::Test {
 protected:
  // An X server of the suite's own: the screen's pixels and the keys typed are this test's alone,
  // whatever other tests draw on a shared display meanwhile.
  static void SetUpTestSuite() { available_ = kit_test::startGtkOnOwnDisplay(); }
  void SetUp() override {
    ASSERT_TRUE(available_) << "GTK found no display";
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

// A picture of `width` x `height` in `format`: its left half opaque orange, its right half (in
// ARGB32) black at half cover.
std::shared_ptr<kit::Image> halvedPicture(cairo_format_t format, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 1, 0.5, 0);
  cairo_rectangle(cr, 0, 0, width / 2.0, height);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_rectangle(cr, width / 2.0, 0, width / 2.0, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  return std::make_shared<kit::Image>(surface);
}

// The resident size of this process's System V shared-memory mappings (the pool cairo sends
// pictures through), in bytes.
long sharedMemoryResident() {
  std::ifstream maps("/proc/self/smaps");
  long bytes = 0;
  bool shared = false;
  for (std::string line; std::getline(maps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17)
      shared = line.find("/SYSV") != std::string::npos;
    else if (shared && line.rfind("Rss:", 0) == 0)
      bytes += std::stol(line.substr(4)) * 1024;
  }
  return bytes;
}

TEST_F(GtkBackendTest, PicturesGoToTheXServerOnceAndShowAsTheyAre) {
  kit::Window window(kit::Rect(60, 60, 640, 400), kit::Window::Titled);
  window.setBackgroundColor(kit::Color::white());
  // A large picture with a see-through half and one without a cover channel, each shown at its
  // size, and a small one stretched to twice its size.
  auto large = halvedPicture(CAIRO_FORMAT_ARGB32, 600, 200);
  auto opaque = halvedPicture(CAIRO_FORMAT_RGB24, 300, 100);
  window.contentView().addSubview(std::make_shared<kit::ImageView>(kit::Rect(20, 180, 600, 200), large));
  window.contentView().addSubview(std::make_shared<kit::ImageView>(kit::Rect(20, 20, 300, 100), opaque));
  auto stretched =
      std::make_shared<kit::ImageView>(kit::Rect(340, 20, 280, 140), halvedPicture(CAIRO_FORMAT_ARGB32, 140, 70));
  stretched->setImageScaling(kit::ImageScaling::AxesIndependently);
  window.contentView().addSubview(stretched);
  window.makeKeyAndOrderFront();
  // Five frames drawn leave no pool of the pictures' size behind (the screenshot below reads
  // the window back through such a pool, so it comes after).
  GtkWidget* area = GtkBackend::drawingArea(window);
  Application& app = Application::shared();
  for (int frame = 0; frame < 5; ++frame) {
    const int draws = GtkBackend::drawCount(window);
    gtk_widget_queue_draw(area);
    ASSERT_TRUE(app.runUntil([&] { return GtkBackend::drawCount(window) > draws; }, 10000));
  }
  gdk_display_sync(gdk_display_get_default());
  EXPECT_LT(sharedMemoryResident(), 600L * 200 * 4 / 4);
  GdkPixbuf* shot = screenshot(window);
  ASSERT_NE(shot, nullptr);
  const int height = gdk_pixbuf_get_height(shot);
  const auto at = [&](int x, int y) { return screenPixel(shot, x, height - 1 - y); };
  const Pixel orange{255, 128, 0, 255}, grey{128, 128, 128, 255};
  EXPECT_TRUE(at(100, 280).near(orange, 2)) << at(100, 280);
  EXPECT_TRUE(at(500, 280).near(grey, 2)) << "half-covered black over white: " << at(500, 280);
  EXPECT_TRUE(at(60, 70).near(orange, 2)) << at(60, 70);
  // Without a cover channel the right half is plain black.
  EXPECT_TRUE(at(260, 70).near(Pixel{0, 0, 0, 255}, 2)) << at(260, 70);
  EXPECT_TRUE(at(400, 90).near(orange, 2)) << at(400, 90);
  EXPECT_TRUE(at(560, 90).near(grey, 2)) << at(560, 90);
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

// A key as the X server would hand it to the window, sent through GTK's own dispatch.
void sendKey(kit::Window& window, guint keyval, guint state = 0) {
  GdkWindow* top = gtk_widget_get_window(GtkBackend::toplevel(window));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(top));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(top));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// GTK's own input method context (the test runs with the simple one, which composes dead keys as
// a desktop's does): the pre-edit shows in the field, the composed letters reach it.
TEST_F(GtkBackendTest, DeadKeysComposeThroughTheInputMethodIntoTheField) {
  KitTestWindow w;
  w.window->setFrameOrigin({40, 40});
  w.window->makeKeyAndOrderFront();
  GdkPixbuf* shot = screenshot(*w.window);  // shown and drawn
  if (shot) g_object_unref(shot);
  ASSERT_TRUE(w.window->makeFirstResponder(w.name.get()));
  w.name->setStringValue("");
  sendKey(*w.window, GDK_KEY_dead_acute);
  EXPECT_FALSE(w.name->markedText().empty()) << "no pre-edit while the accent waits";
  EXPECT_EQ(w.name->stringValue(), "");
  sendKey(*w.window, GDK_KEY_e);
  sendKey(*w.window, GDK_KEY_dead_diaeresis);
  sendKey(*w.window, GDK_KEY_u);
  EXPECT_EQ(w.name->stringValue(), "\u00E9\u00FC");
  EXPECT_EQ(w.name->markedText(), "");
  // A field's limits hold for composed text: the digits field refuses the accented letter.
  ASSERT_TRUE(w.window->makeFirstResponder(w.amount.get()));
  w.amount->setStringValue("");
  sendKey(*w.window, GDK_KEY_dead_acute);
  sendKey(*w.window, GDK_KEY_e);
  sendKey(*w.window, GDK_KEY_7);
  EXPECT_EQ(w.amount->stringValue(), "7");
}

AtkObject* childNamed(AtkObject* parent, AtkRole role, const std::string& name) {
  for (gint i = 0; i < atk_object_get_n_accessible_children(parent); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    const gchar* childName = atk_object_get_name(child);
    const bool match = atk_object_get_role(child) == role && childName && name == childName;
    g_object_unref(child);
    if (match) return child;  // the canvas keeps it
  }
  return nullptr;
}

// Shows `window` and waits until it has been drawn once; its drawing area, whose accessible
// object is the window's canvas for assistive tools.
GtkWidget* showForAssistiveTools(kit::Window& window) {
  window.setFrameOrigin({60, 300});
  window.makeKeyAndOrderFront();
  GdkPixbuf* shot = screenshot(window);
  if (shot) g_object_unref(shot);
  return GtkBackend::drawingArea(window);
}

bool hasState(AtkObject* object, AtkStateType state) {
  AtkStateSet* set = atk_object_ref_state_set(object);
  const bool has = atk_state_set_contains_state(set, state);
  g_object_unref(set);
  return has;
}

// What a screen reader sees of the test window: each control with its role, name, states,
// place and text; its default action works; the tree follows the window's changes.
TEST_F(GtkBackendTest, AssistiveToolsSeeEveryControlAndItsChanges) {
  KitTestWindow w;
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  ASSERT_NE(canvas, nullptr);
  struct Case {
    AtkRole role;
    std::string name;
  };
  for (const Case& c : {Case{ATK_ROLE_PUSH_BUTTON, "Save"}, Case{ATK_ROLE_TOGGLE_BUTTON, "Day"}, Case{ATK_ROLE_CHECK_BOX, "Show notes"},
                        Case{ATK_ROLE_COMBO_BOX, w.combo->selectedTitle()}, Case{ATK_ROLE_SLIDER, ""}}) {
    EXPECT_NE(childNamed(canvas, c.role, c.name), nullptr) << atk_role_get_name(c.role) << " \"" << c.name << "\"";
  }
  AtkObject* radios = childNamed(canvas, ATK_ROLE_GROUPING, "");
  ASSERT_NE(radios, nullptr) << "the radio group is missing";
  EXPECT_EQ(atk_object_get_n_accessible_children(radios), 3);
  AtkObject* mmol = childNamed(radios, ATK_ROLE_RADIO_BUTTON, "mmol/L");
  ASSERT_NE(mmol, nullptr);
  EXPECT_EQ(atk_object_get_parent(mmol), radios);

  AtkObject* save = childNamed(canvas, ATK_ROLE_PUSH_BUTTON, "Save");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(hasState(save, ATK_STATE_ENABLED));
  EXPECT_TRUE(hasState(save, ATK_STATE_FOCUSABLE));
  EXPECT_TRUE(hasState(save, ATK_STATE_SHOWING));
  EXPECT_FALSE(hasState(save, ATK_STATE_FOCUSED));
  // Its place on the screen is where the window shows it.
  gint x = 0, y = 0, width = 0, height = 0, ox = 0, oy = 0;
  atk_component_get_extents(ATK_COMPONENT(save), &x, &y, &width, &height, ATK_XY_SCREEN);
  gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
  const double contentHeight = w.window->contentRect().height;
  EXPECT_EQ(x, ox + static_cast<int>(w.push->frame().x));
  EXPECT_EQ(y, oy + static_cast<int>(contentHeight - w.push->frame().maxY()));
  EXPECT_EQ(width, static_cast<int>(w.push->frame().width));
  EXPECT_EQ(height, static_cast<int>(w.push->frame().height));
  // Its action clicks it (after the call returns, as a tool's call does).
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(save)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(save), 0), "click");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(save), 0));
  Application& app = Application::shared();
  EXPECT_TRUE(app.runUntil([&] { return !w.actions.empty(); }, 10000));
  EXPECT_EQ(w.actions, std::vector<std::string>{"push"});

  // A field: named by the label beside it when it has one, its text readable, editable.
  AtkObject* name = nullptr;
  for (gint i = 0; i < atk_object_get_n_accessible_children(canvas); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(canvas, i);
    if (atk_object_get_role(child) == ATK_ROLE_TEXT && ATK_IS_TEXT(child) && atk_text_get_character_count(ATK_TEXT(child)) == 3) name = child;
    g_object_unref(child);
  }
  ASSERT_NE(name, nullptr);
  gchar* text = atk_text_get_text(ATK_TEXT(name), 0, -1);
  EXPECT_STREQ(text, "Ann");
  g_free(text);
  EXPECT_TRUE(hasState(name, ATK_STATE_EDITABLE));

  // Changes are told: a focus, a check mark, a control that goes.
  std::vector<std::string> told;
  auto onState = +[](AtkObject* object, const gchar* state, gboolean on, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(atk_object_get_name(object)) + " " + state + (on ? " on" : " off"));
  };
  AtkObject* check = childNamed(canvas, ATK_ROLE_CHECK_BOX, "Show notes");
  ASSERT_NE(check, nullptr);
  g_signal_connect(check, "state-change", G_CALLBACK(onState), &told);
  gulong removed = 0;
  auto onChildren = +[](AtkObject*, guint, gpointer child, gpointer data) {
    if (child) static_cast<std::vector<std::string>*>(data)->push_back(std::string("removed ") + atk_object_get_name(ATK_OBJECT(child)));
  };
  removed = g_signal_connect(canvas, "children-changed::remove", G_CALLBACK(onChildren), &told);
  AccessibleView::refresh(area);  // what a draw leads to
  told.clear();
  w.window->makeFirstResponder(w.check.get());
  w.check->performClick();
  w.toggle->setHidden(true);
  EXPECT_TRUE(app.runUntil([&] { return told.size() >= 3; }, 10000));
  EXPECT_NE(std::find(told.begin(), told.end(), "Show notes focused on"), told.end()) << ::testing::PrintToString(told);
  EXPECT_NE(std::find(told.begin(), told.end(), "Show notes checked on"), told.end()) << ::testing::PrintToString(told);
  EXPECT_NE(std::find(told.begin(), told.end(), "removed Day"), told.end()) << ::testing::PrintToString(told);
  EXPECT_EQ(childNamed(canvas, ATK_ROLE_TOGGLE_BUTTON, "Day"), nullptr);
  g_signal_handler_disconnect(canvas, removed);
  g_signal_handlers_disconnect_by_data(check, &told);
}

// An on/off switch whose title shows only its state ("On"), named by what it switches: a screen
// reader finds a toggle button of that name, checked while it is on, and hears the check go when
// it is switched off; the title's "On" is never its name.
TEST_F(GtkBackendTest, ASwitchIsNamedByWhatItSwitchesAndItsStateIsAState) {
  KitTestWindow w;
  auto toggle = std::make_shared<kit::Button>(kit::Rect(380, 20, 94, 31), "On", kit::ButtonType::Toggle);
  toggle->setAccessibilityLabel("Insulin logging");
  toggle->setState(1);
  toggle->setAction([](kit::Control& c) { static_cast<kit::Button&>(c).setTitle(static_cast<kit::Button&>(c).state() ? "On" : "Off"); });
  w.window->contentView().addSubview(toggle);
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  AtkObject* named = childNamed(canvas, ATK_ROLE_TOGGLE_BUTTON, "Insulin logging");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(childNamed(canvas, ATK_ROLE_TOGGLE_BUTTON, "On"), nullptr);
  EXPECT_TRUE(hasState(named, ATK_STATE_CHECKED));
  std::vector<std::string> told;
  auto onState = +[](AtkObject* object, const gchar* state, gboolean on, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(atk_object_get_name(object)) + " " + state + (on ? " on" : " off"));
  };
  g_signal_connect(named, "state-change", G_CALLBACK(onState), &told);
  AccessibleView::refresh(area);
  told.clear();
  // Pressed as a screen reader presses it.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(named), 0));
  EXPECT_TRUE(Application::shared().runUntil([&] { return toggle->state() == 0; }, 10000));
  AccessibleView::refresh(area);
  EXPECT_TRUE(Application::shared().runUntil([&] { return !told.empty(); }, 10000));
  EXPECT_NE(std::find(told.begin(), told.end(), "Insulin logging checked off"), told.end()) << ::testing::PrintToString(told);
  EXPECT_FALSE(hasState(named, ATK_STATE_CHECKED));
  EXPECT_STREQ(atk_object_get_name(named), "Insulin logging") << "the title now says Off; the name stays";
  g_signal_handlers_disconnect_by_data(named, &told);
}

// A screen reader's press on Save, which had the keyboard, swaps the row of buttons for a form:
// the keyboard lands on the form's first field, and assistive tools are told so (its object
// becomes focused, with the state change a screen reader announces), not left on nothing.
TEST_F(GtkBackendTest, AssistiveToolsAreToldWhereTheKeyboardLandsWhenAPressSwapsTheContent) {
  KitTestWindow w;
  auto form = std::make_shared<View>(kit::Rect(20, 260, 400, 50));
  auto date = std::make_shared<kit::TextField>(kit::Rect(0, 20, 150, 24));
  date->setAccessibilityLabel("Start date");
  form->addSubview(date);
  form->addSubview(std::make_shared<kit::Button>(kit::Rect(200, 20, 80, 24), "Done"));
  w.push->setAction([&](kit::Control&) {
    for (View* row : {static_cast<View*>(w.push.get()), static_cast<View*>(w.toggle.get()), static_cast<View*>(w.check.get())}) {
      row->removeFromSuperview();
    }
    w.window->contentView().addSubview(form);
  });
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  AtkObject* save = childNamed(canvas, ATK_ROLE_PUSH_BUTTON, "Save");
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(w.window->makeFirstResponder(w.push.get()));
  AccessibleView::refresh(area);
  // The objects of the window's controls told they have the keyboard (the canvas around them,
  // which GTK itself tells, aside).
  struct Told {
    AtkObject* canvas;
    std::vector<std::string> focused;
  } told{canvas, {}};
  const guint stateChange = g_signal_lookup("state-change", ATK_TYPE_OBJECT);
  const gulong hook = g_signal_add_emission_hook(stateChange, 0, +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
    auto* told = static_cast<Told*>(data);
    AtkObject* object = ATK_OBJECT(g_value_get_object(&values[0]));
    if (object != told->canvas && g_value_get_boolean(&values[2]) && g_strcmp0(g_value_get_string(&values[1]), "focused") == 0) {
      const gchar* name = atk_object_get_name(object);
      told->focused.push_back(name ? name : "");
    }
    return TRUE;
  }, &told, nullptr);
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(save), 0));
  Application& app = Application::shared();
  EXPECT_TRUE(app.runUntil([&] { return !told.focused.empty(); }, 10000)) << "no control was told it has the keyboard";
  g_signal_remove_emission_hook(stateChange, hook);
  EXPECT_EQ(told.focused, std::vector<std::string>{"Start date"});
  AtkObject* field = childNamed(canvas, ATK_ROLE_TEXT, "Start date");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(hasState(field, ATK_STATE_FOCUSED));
}

// A field named by what it takes tells the paragraph that asks for it as its description; a
// plate that only decorates (a disabled button under a counter's text) is no object, and the
// counter on it is a text, read by its words.
TEST_F(GtkBackendTest, AFieldIsDescribedByItsParagraphAndADecorationIsNoObject) {
  KitTestWindow w;
  auto code = std::make_shared<kit::TextField>(kit::Rect(380, 20, 120, 24));
  code->setAccessibilityLabel("Access code");
  code->setAccessibilityDescription("Enter the access code from your healthcare professional to continue.");
  auto plate = std::make_shared<kit::Button>(kit::Rect(380, 60, 78, 31), "");
  plate->setEnabled(false);
  plate->setAccessibilityHidden(true);
  auto counter = std::make_shared<kit::Label>(kit::Rect(380, 60, 78, 31), "22 / 24");
  counter->setAccessibilityLabel("Page 22 of 24");
  for (const auto& view : std::vector<std::shared_ptr<kit::View>>{code, plate, counter}) w.window->contentView().addSubview(view);
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  AtkObject* field = childNamed(canvas, ATK_ROLE_TEXT, "Access code");
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(atk_object_get_description(field), "Enter the access code from your healthcare professional to continue.");
  EXPECT_NE(childNamed(canvas, ATK_ROLE_LABEL, "Page 22 of 24"), nullptr);
  int buttons = 0;
  for (gint i = 0; i < atk_object_get_n_accessible_children(canvas); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(canvas, i);
    buttons += atk_object_get_role(child) == ATK_ROLE_PUSH_BUTTON && std::string(atk_object_get_name(child)).empty() ? 1 : 0;
    g_object_unref(child);
  }
  EXPECT_EQ(buttons, 0) << "the plate shows as a button";
  // Shown to tools again, it is one.
  plate->setAccessibilityHidden(false);
  AccessibleView::refresh(area);
  buttons = 0;
  for (gint i = 0; i < atk_object_get_n_accessible_children(canvas); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(canvas, i);
    buttons += atk_object_get_role(child) == ATK_ROLE_PUSH_BUTTON && std::string(atk_object_get_name(child)).empty() ? 1 : 0;
    g_object_unref(child);
  }
  EXPECT_EQ(buttons, 1);
}

// Parts a view draws itself are children of its object: a calendar's days (named, selected, in
// their cells, picked by their action) follow the month shown; a value in a range is read through
// AtkValue; a tab that is on is the selected one.
TEST_F(GtkBackendTest, AssistiveToolsSeeCalendarDaysValuesAndTabs) {
  KitTestWindow w;
  auto calendar = std::make_shared<kit::MonthCalendar>(kit::Rect(380, 20, 150, 150));
  calendar->setDate({2026, 3, 10});
  calendar->setMaxDate(kit::CalendarDate{2026, 4, 20});
  std::vector<std::string> picked;
  calendar->setAction([&](kit::Control&) { picked.push_back(std::to_string(calendar->date().day)); });
  w.window->contentView().addSubview(calendar);
  auto tabs = std::make_shared<kit::View>(kit::Rect(380, 200, 160, 24));
  tabs->setAccessibilityRole(kit::AccessibilityRole::PageTabList);
  auto meter = std::make_shared<kit::Button>(kit::Rect(0, 0, 80, 24), "Meter", kit::ButtonType::Toggle);
  auto reports = std::make_shared<kit::Button>(kit::Rect(80, 0, 80, 24), "Reports", kit::ButtonType::Toggle);
  for (const auto& tab : {meter, reports}) {
    tab->setAccessibilityRole(kit::AccessibilityRole::PageTab);
    tabs->addSubview(tab);
  }
  meter->setState(1);
  w.window->contentView().addSubview(tabs);
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  ASSERT_NE(canvas, nullptr);

  AtkObject* month = childNamed(canvas, ATK_ROLE_CALENDAR, "");
  ASSERT_NE(month, nullptr);
  // The title and the seven weekdays over the columns, then the 31 days.
  EXPECT_EQ(atk_object_get_n_accessible_children(month), 1 + 7 + 31);
  EXPECT_NE(childNamed(month, ATK_ROLE_LABEL, "March 2026"), nullptr);
  EXPECT_NE(childNamed(month, ATK_ROLE_COLUMN_HEADER, "Sunday"), nullptr);
  AtkObject* tenth = childNamed(month, ATK_ROLE_TABLE_CELL, "March 10, 2026");
  ASSERT_NE(tenth, nullptr);
  EXPECT_TRUE(hasState(tenth, ATK_STATE_SELECTED));
  EXPECT_EQ(atk_object_get_index_in_parent(tenth), 1 + 7 + 9);
  EXPECT_EQ(atk_object_get_parent(tenth), month);
  // The cell is where the calendar draws the day.
  gint x = 0, y = 0, width = 0, height = 0, ox = 0, oy = 0;
  atk_component_get_extents(ATK_COMPONENT(tenth), &x, &y, &width, &height, ATK_XY_SCREEN);
  gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
  const kit::Rect cell = calendar->convertRectToWindow(calendar->dayRect({2026, 3, 10}));
  EXPECT_EQ(x, ox + std::lround(cell.x));
  EXPECT_EQ(y, oy + std::lround(w.window->contentRect().height - cell.maxY()));
  EXPECT_EQ(width, std::lround(cell.width));
  EXPECT_EQ(height, std::lround(cell.height));
  // Another day's action picks it; the selection follows.
  AtkObject* twelfth = childNamed(month, ATK_ROLE_TABLE_CELL, "March 12, 2026");
  ASSERT_NE(twelfth, nullptr);
  EXPECT_FALSE(hasState(twelfth, ATK_STATE_SELECTED));
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(twelfth)), 1);
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(twelfth), 0));
  Application& app = Application::shared();
  EXPECT_TRUE(app.runUntil([&] { return !picked.empty(); }, 10000));
  EXPECT_EQ(picked, std::vector<std::string>{"12"});
  EXPECT_TRUE(hasState(twelfth, ATK_STATE_SELECTED));
  EXPECT_FALSE(hasState(tenth, ATK_STATE_SELECTED));
  // Another month: the cells take its days and names; a day past the latest has no action.
  std::vector<std::string> told;
  auto onName = +[](GObject* object, GParamSpec*, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(atk_object_get_name(ATK_OBJECT(object)));
  };
  g_signal_connect(tenth, "notify::accessible-name", G_CALLBACK(onName), &told);
  AccessibleView::refresh(area);
  calendar->showNextMonth();
  EXPECT_TRUE(app.runUntil([&] { return !told.empty(); }, 10000));
  EXPECT_EQ(told, std::vector<std::string>{"April 10, 2026"});
  EXPECT_EQ(atk_object_get_n_accessible_children(month), 1 + 7 + 30);
  AtkObject* late = childNamed(month, ATK_ROLE_TABLE_CELL, "April 25, 2026");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(late)), 0);
  EXPECT_FALSE(hasState(late, ATK_STATE_ENABLED));
  g_signal_handlers_disconnect_by_data(tenth, &told);

  // The slider's value within its range.
  AtkObject* slider = childNamed(canvas, ATK_ROLE_SLIDER, "");
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(ATK_IS_VALUE(slider));
  gdouble value = -1;
  atk_value_get_value_and_text(ATK_VALUE(slider), &value, nullptr);
  EXPECT_DOUBLE_EQ(value, 20);
  // Its percentage reads in the form the program set for its language.
  for (const auto& [form, read] : {std::pair<const char*, const char*>{"%d%%", "20%"}, {"%d\u00a0%%", "20\u00a0%"}, {"%@%", "20\u00a0%"}}) {
    SCOPED_TRACE(form);
    AccessibleName::setPercentFormat(form);  // a form without a figure is refused: the one before stays
    gchar* text = nullptr;
    atk_value_get_value_and_text(ATK_VALUE(slider), nullptr, &text);
    EXPECT_STREQ(text, read);
    g_free(text);
  }
  AccessibleName::setPercentFormat("%d%%");
  AtkRange* range = atk_value_get_range(ATK_VALUE(slider));
  ASSERT_NE(range, nullptr);
  EXPECT_DOUBLE_EQ(atk_range_get_upper_limit(range), 100);
  atk_range_free(range);
  EXPECT_FALSE(ATK_IS_VALUE(childNamed(canvas, ATK_ROLE_PUSH_BUTTON, "Save")));

  // Tabs: a list of page tabs, the one that is on selected (not checked).
  AtkObject* list = childNamed(canvas, ATK_ROLE_PAGE_TAB_LIST, "");
  ASSERT_NE(list, nullptr);
  AtkObject* meterTab = childNamed(list, ATK_ROLE_PAGE_TAB, "Meter");
  AtkObject* reportsTab = childNamed(list, ATK_ROLE_PAGE_TAB, "Reports");
  ASSERT_NE(meterTab, nullptr);
  ASSERT_NE(reportsTab, nullptr);
  EXPECT_TRUE(hasState(meterTab, ATK_STATE_SELECTED));
  EXPECT_FALSE(hasState(meterTab, ATK_STATE_CHECKED));
  EXPECT_FALSE(hasState(reportsTab, ATK_STATE_SELECTED));
}

// A bar that fills as work goes on, or sweeps (indeterminate) while work of unknown length does.
class SweepingBar : public View {
 public:
  SweepingBar() : View(kit::Rect(20, 240, 300, 20)) {}
  kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::ProgressBar; }
  std::optional<kit::AccessibilityRange> accessibilityRange() const override {
    return kit::AccessibilityRange{fraction, 0, 1, indeterminate};
  }
  double fraction = 0;
  bool indeterminate = true;
};

// The value and text a screen reader reads of `bar`.
std::pair<double, std::string> valueAndText(AtkObject* bar) {
  gdouble value = -1;
  gchar* text = nullptr;
  atk_value_get_value_and_text(ATK_VALUE(bar), &value, &text);
  std::pair<double, std::string> read{value, text ? text : ""};
  g_free(text);
  return read;
}

// A sweeping bar tells no moving figure: it holds a fixed value and text and has the
// indeterminate state, and its sweeps tell nothing; once it measures the work it reads its
// percentage, and the state's end is told.
// A document that keeps its parts in a list of its own, as a report page does: lines, and tables
// whose cells hang from them. It counts the lists it is asked to make.
class HeldPartsDocument : public View {
 public:
  HeldPartsDocument(const kit::Rect& frame, int tables, int rows, int columns) : View(frame) {
    using kit::AccessibilityRole;
    for (int t = 0; t < tables; ++t) {
      parts_.push_back({AccessibilityRole::Label, "Day " + std::to_string(t + 1), {0, 0, 10, 10}});
      const int table = static_cast<int>(parts_.size());
      parts_.push_back({AccessibilityRole::Table, "Table " + std::to_string(t + 1), {0, 0, 10, 10}});
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
          kit::AccessibilityElement cell;
          cell.role = r == 0 ? AccessibilityRole::ColumnHeader : AccessibilityRole::TableCell;
          cell.name = std::to_string(t + 1) + ":" + std::to_string(r) + ":" + std::to_string(c);
          cell.frame = {0, 0, 1, 1};
          cell.parent = table;
          cell.row = r;
          cell.column = c;
          parts_.push_back(cell);
        }
      }
    }
  }
  kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::Document; }
  std::vector<kit::AccessibilityElement> accessibilityElements() const override {
    ++made;
    return parts_;
  }
  const std::vector<kit::AccessibilityElement>* heldAccessibilityElements() const override { return &parts_; }
  mutable int made = 0;

 private:
  std::vector<kit::AccessibilityElement> parts_;
};

// A tool that joins asks each object of a window for its name, role, states, children and place
// among its parent's: a page that keeps its parts is read in place, not copied for each question
// (a report page of a thousand parts kept the program from answering for more than a minute on a
// loaded machine), and every part still says where it is.
TEST_F(GtkBackendTest, AToolReadsTheKeptPartsOfAPageInPlaceAndEachPartKnowsItsPlace) {
  KitTestWindow w;
  constexpr int kTables = 3, kRows = 4, kColumns = 5;
  auto page = std::make_shared<HeldPartsDocument>(kit::Rect(380, 20, 200, 200), kTables, kRows, kColumns);
  w.window->contentView().addSubview(page);
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  ASSERT_NE(canvas, nullptr);
  AtkObject* document = childNamed(canvas, ATK_ROLE_DOCUMENT_FRAME, "");
  ASSERT_NE(document, nullptr);
  page->made = 0;

  // The document's children: a line, then its table, for each day.
  ASSERT_EQ(atk_object_get_n_accessible_children(document), 2 * kTables);
  for (int t = 0; t < kTables; ++t) {
    AtkObject* line = atk_object_ref_accessible_child(document, 2 * t);
    AtkObject* table = atk_object_ref_accessible_child(document, 2 * t + 1);
    EXPECT_STREQ(atk_object_get_name(line), ("Day " + std::to_string(t + 1)).c_str());
    EXPECT_EQ(atk_object_get_index_in_parent(line), 2 * t);
    EXPECT_STREQ(atk_object_get_name(table), ("Table " + std::to_string(t + 1)).c_str());
    EXPECT_EQ(atk_object_get_role(table), ATK_ROLE_TABLE);
    EXPECT_EQ(atk_object_get_index_in_parent(table), 2 * t + 1);
    EXPECT_EQ(atk_object_get_parent(table), document);
    ASSERT_EQ(atk_object_get_n_accessible_children(table), kRows * kColumns);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const int place = r * kColumns + c;
        AtkObject* cell = atk_object_ref_accessible_child(table, place);
        const std::string where = "table " + std::to_string(t + 1) + " cell " + std::to_string(place);
        EXPECT_STREQ(atk_object_get_name(cell), (std::to_string(t + 1) + ":" + std::to_string(r) + ":" + std::to_string(c)).c_str())
            << where;
        EXPECT_EQ(atk_object_get_role(cell), r == 0 ? ATK_ROLE_COLUMN_HEADER : ATK_ROLE_TABLE_CELL) << where;
        EXPECT_EQ(atk_object_get_index_in_parent(cell), place) << where;
        EXPECT_EQ(atk_object_get_parent(cell), table) << where;
        EXPECT_EQ(atk_object_get_n_accessible_children(cell), 0) << where;
        EXPECT_TRUE(hasState(cell, ATK_STATE_SHOWING)) << where;
        AtkObject* at = atk_table_ref_at(ATK_TABLE(table), r, c);
        EXPECT_EQ(at, cell) << where;
        if (at) g_object_unref(at);
        g_object_unref(cell);
      }
    }
    g_object_unref(line);
    g_object_unref(table);
  }
  EXPECT_EQ(page->made, 0) << "the page's parts were copied for the tool's questions";
}

TEST_F(GtkBackendTest, AnIndeterminateBarTellsItsStateAndAFixedTextNotASweepingValue) {
  KitTestWindow w;
  auto sweeping = std::make_shared<SweepingBar>();
  sweeping->setAccessibilityLabel("Reading the meter");
  w.window->contentView().addSubview(sweeping);
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* bar = childNamed(gtk_widget_get_accessible(area), ATK_ROLE_PROGRESS_BAR, "Reading the meter");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(ATK_IS_VALUE(bar));
  std::vector<std::string> told;
  auto onValue = +[](GObject*, GParamSpec*, gpointer data) { static_cast<std::vector<std::string>*>(data)->push_back("value"); };
  auto onState = +[](AtkObject*, const gchar* state, gboolean on, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(state) + (on ? " on" : " off"));
  };
  g_signal_connect(bar, "notify::accessible-value", G_CALLBACK(onValue), &told);
  g_signal_connect(bar, "state-change", G_CALLBACK(onState), &told);
  AccessibleView::refresh(area);
  told.clear();

  struct Step {
    bool indeterminate;
    double fraction;
    double value;  // read by the tool
    const char* text;
    std::vector<std::string> told;  // by the refresh after the step
  };
  const Step steps[] = {
      {true, 0.25, 0, "In progress", {}},
      {true, 0.8, 0, "In progress", {}},
      {false, 0.8, 0.8, "80%", {"indeterminate off", "value"}},
      {false, 0.9, 0.9, "90%", {"value"}},
      {true, 0.1, 0, "In progress", {"indeterminate on", "value"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << (step.indeterminate ? "sweeping at " : "measured at ") << step.fraction);
    sweeping->indeterminate = step.indeterminate;
    sweeping->fraction = step.fraction;
    AccessibleView::refresh(area);
    EXPECT_EQ(told, step.told);
    told.clear();
    EXPECT_EQ(hasState(bar, ATK_STATE_INDETERMINATE), step.indeterminate);
    const auto [value, text] = valueAndText(bar);
    EXPECT_DOUBLE_EQ(value, step.value);
    EXPECT_EQ(text, step.text);
  }
  // The text reads in the program's language.
  AccessibleName::setIndeterminateText("En cours");
  EXPECT_EQ(valueAndText(bar).second, "En cours");
  AccessibleName::setIndeterminateText("");  // refused: the one before stays
  EXPECT_EQ(valueAndText(bar).second, "En cours");
  AccessibleName::setIndeterminateText("In progress");
  g_signal_handlers_disconnect_by_data(bar, &told);
}

// A menu bar with a menu of one item under each (marked) title.
std::shared_ptr<kit::Menu> menuBarOf(std::initializer_list<const char*> markedTitles) {
  auto bar = std::make_shared<kit::Menu>();
  for (const char* marked : markedTitles) {
    auto holder = std::make_shared<kit::MenuItem>("");
    holder->setMarkedTitle(marked);
    auto menu = std::make_shared<kit::Menu>(holder->title());
    menu->addItem(std::string("Item of ") + holder->title());
    holder->setSubmenu(menu);
    bar->addItem(holder);
  }
  return bar;
}

// The menu bar's mnemonics are the letters the titles mark: Alt+V opens View even where another
// menu's name (the program's, unmarked) starts with V, which takes another letter.
TEST_F(GtkBackendTest, AltAndAMarkedLetterOpensThatMenuOfTheMenuBar) {
  Application& app = Application::shared();
  app.setMainMenu(menuBarOf({"Vantrel Obrixa", "&File", "&View"}));
  KitTestWindow w;
  w.window->setShowsMenuBar(true);
  GtkWidget* area = showForAssistiveTools(*w.window);
  // The menu bar above the drawing area, once built.
  GtkWidget* menubar = nullptr;
  ASSERT_TRUE(app.runUntil([&] {
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(area)));
    for (GList* l = children; l; l = l->next) {
      if (GTK_IS_MENU_BAR(l->data)) menubar = GTK_WIDGET(l->data);
    }
    g_list_free(children);
    return menubar != nullptr;
  }, 10000));
  auto labelOf = [](GtkWidget* item) { return GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))); };
  GList* items = gtk_container_get_children(GTK_CONTAINER(menubar));
  ASSERT_EQ(g_list_length(items), 3u);
  GtkWidget* program = GTK_WIDGET(g_list_nth_data(items, 0));
  GtkWidget* view = GTK_WIDGET(g_list_nth_data(items, 2));
  g_list_free(items);
  EXPECT_STREQ(gtk_label_get_text(labelOf(view)), "View");
  EXPECT_EQ(gtk_label_get_mnemonic_keyval(labelOf(view)), static_cast<guint>(GDK_KEY_v));
  EXPECT_NE(gtk_label_get_mnemonic_keyval(labelOf(program)), static_cast<guint>(GDK_KEY_v));
  sendKey(*w.window, GDK_KEY_v, GDK_MOD1_MASK);
  EXPECT_TRUE(app.runUntil([&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menubar)) == view; }, 10000))
      << "Alt+V did not open View";
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(view));
  EXPECT_TRUE(app.runUntil([&] { return submenu && gtk_widget_get_mapped(submenu); }, 10000)) << "View's menu is not shown";
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(menubar));
  app.setMainMenu(nullptr);
}

// The menu bar built above a window: its items' widgets in order, the bar itself first (null
// while there is none).
std::vector<GtkWidget*> menuBarWidgets(GtkWidget* area) {
  std::vector<GtkWidget*> widgets;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(area)));
  for (GList* l = children; l; l = l->next) {
    if (GTK_IS_MENU_BAR(l->data)) widgets.push_back(GTK_WIDGET(l->data));
  }
  g_list_free(children);
  if (widgets.empty()) return {nullptr};
  const std::function<void(GtkWidget*)> add = [&](GtkWidget* shell) {
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = items; l; l = l->next) {
      widgets.push_back(GTK_WIDGET(l->data));
      if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data))) add(sub);
    }
    g_list_free(items);
  };
  add(widgets.front());
  return widgets;
}

// Menu items that change title or enabled state, or are set to what they already are (the
// program does so on every look at the meter), keep the menu bar's widgets, and with them what a
// screen reader holds of them; the widgets show the change, and a check mark GTK turned over for
// a choice the program refused is put back. Items added or removed give new widgets.
TEST_F(GtkBackendTest, MenuItemChangesKeepTheMenuBarsWidgetsUntilItemsComeOrGo) {
  Application& app = Application::shared();
  std::shared_ptr<kit::Menu> bar = menuBarOf({"&File", "&View"});
  kit::MenuItem& open = *bar->items()[0]->submenu()->items()[0];
  // A mode that is on, whose choice again changes nothing.
  kit::MenuItem& mode = *bar->items()[1]->submenu()->items()[0];
  mode.setState(1);
  int chosen = 0;
  mode.setAction([&chosen](kit::MenuItem&) { ++chosen; });
  KitTestWindow w;
  app.setMainMenu(bar);
  w.window->setShowsMenuBar(true);
  GtkWidget* area = showForAssistiveTools(*w.window);
  std::vector<GtkWidget*> built;
  ASSERT_TRUE(app.runUntil([&] { return (built = menuBarWidgets(area)).size() == 5; }, 10000)) << "no menu bar of two menus";
  // Each widget says when it is destroyed.
  std::vector<int> destroyed(built.size(), 0);
  for (size_t i = 0; i < built.size(); ++i) g_signal_connect_swapped(built[i], "destroy", G_CALLBACK(+[](int* gone) { *gone = 1; }), &destroyed[i]);
  GtkWidget* openWidget = built[2];
  // The menu bar follows a change in a task of the main loop: one posted after it runs later.
  const auto settled = [&] {
    bool followed = false;
    Application::performOnMainThread([&followed] { followed = true; });
    ASSERT_TRUE(app.runUntil([&followed] { return followed; }, 10000));
  };

  struct Change {
    const char* what;
    std::function<void()> make;
    bool sensitive;
    const char* label;
  };
  const Change changes[] = {
      {"set to what it is", [&] { open.setEnabled(true); open.setTitle(open.title()); }, true, "_Item of File"},
      {"disabled", [&] { open.setEnabled(false); }, false, "_Item of File"},
      {"renamed", [&] { open.setTitle("Open Backup"); }, false, "_Open Backup"},
      {"enabled again", [&] { open.setEnabled(true); }, true, "_Open Backup"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    ASSERT_NO_FATAL_FAILURE(settled());
    EXPECT_EQ(menuBarWidgets(area), built) << "the menu bar was built anew";
    EXPECT_EQ(destroyed, std::vector<int>(built.size(), 0));
    EXPECT_EQ(gtk_widget_get_sensitive(openWidget), change.sensitive);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(openWidget)), change.label);
  }
  // The mode chosen again: GTK takes its mark off, the program leaves it on.
  GtkWidget* modeWidget = built[4];
  ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(modeWidget));
  gtk_menu_item_activate(GTK_MENU_ITEM(modeWidget));
  ASSERT_NO_FATAL_FAILURE(settled());
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(modeWidget))) << "the mode's check mark is off";
  EXPECT_EQ(menuBarWidgets(area), built);
  // An item more: the bar is built again, with it.
  bar->items()[1]->submenu()->addItem("Report Mode");
  ASSERT_NO_FATAL_FAILURE(settled());
  const std::vector<GtkWidget*> rebuilt = menuBarWidgets(area);
  EXPECT_EQ(rebuilt.size(), 6u);
  EXPECT_EQ(destroyed, std::vector<int>(built.size(), 1));
  app.setMainMenu(nullptr);
}

// The checked item of a menu, as assistive tools read the menu: null for none, and every other
// item of it (radio or check) told not checked.
std::vector<std::string> checkedItemsOf(GtkWidget* menu) {
  std::vector<std::string> checked;
  AtkObject* shell = gtk_widget_get_accessible(menu);
  for (int i = 0; i < atk_object_get_n_accessible_children(shell); ++i) {
    AtkObject* item = atk_object_ref_accessible_child(shell, i);
    if (hasState(item, ATK_STATE_CHECKED)) checked.push_back(atk_object_get_name(item));
    g_object_unref(item);
  }
  return checked;
}

// Two modes of one choice are radio items, each read as one, the one on checked and the other
// told not checked; a switch of the mode with their menu open (by the keyboard) keeps the menu bar's
// widgets and the menu open with its marks moved, and Down still moves along its items.
TEST_F(GtkBackendTest, AModeSwitchMovesTheRadioMarkInsideAnOpenMenu) {
  Application& app = Application::shared();
  std::shared_ptr<kit::Menu> bar = menuBarOf({"&File", "&View"});
  kit::Menu& view = *bar->items()[1]->submenu();
  view.removeAllItems();
  kit::MenuItem& meter = view.addItem("Meter Mode");
  kit::MenuItem& report = view.addItem("Report Mode");
  for (kit::MenuItem* mode : {&meter, &report}) mode->setMark(kit::MenuItem::Mark::Radio);
  meter.setState(1);
  int chosen = 0;
  report.setAction([&chosen](kit::MenuItem&) { ++chosen; });
  std::vector<int> destroyed;  // outlives the window, whose widgets tell it when they go
  KitTestWindow w;
  app.setMainMenu(bar);
  w.window->setShowsMenuBar(true);
  GtkWidget* area = showForAssistiveTools(*w.window);
  std::vector<GtkWidget*> built;
  ASSERT_TRUE(app.runUntil([&] { return (built = menuBarWidgets(area)).size() == 6; }, 10000)) << "no menu bar of two menus";
  destroyed.assign(built.size(), 0);
  for (size_t i = 0; i < built.size(); ++i) g_signal_connect_swapped(built[i], "destroy", G_CALLBACK(+[](int* gone) { *gone = 1; }), &destroyed[i]);
  GtkWidget* menubar = built[0];
  GtkWidget* viewHolder = built[3];
  GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(viewHolder));
  for (GtkWidget* item : {built[4], built[5]}) {
    EXPECT_TRUE(GTK_IS_RADIO_MENU_ITEM(item));
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(item)), ATK_ROLE_RADIO_MENU_ITEM);
  }
  EXPECT_EQ(checkedItemsOf(menu), std::vector<std::string>{"Meter Mode"});
  const auto settled = [&] {
    bool followed = false;
    Application::performOnMainThread([&followed] { followed = true; });
    ASSERT_TRUE(app.runUntil([&followed] { return followed; }, 10000));
  };

  sendKey(*w.window, GDK_KEY_v, GDK_MOD1_MASK);
  ASSERT_TRUE(app.runUntil([&] { return gtk_widget_get_mapped(menu); }, 10000)) << "Alt+V did not open View";
  struct Switch {
    const char* what;
    int meterState, reportState;
    const char* checked;
  };
  const Switch switches[] = {
      {"to report mode", 0, 1, "Report Mode"},
      {"back to meter mode", 1, 0, "Meter Mode"},
      {"to report mode again", 0, 1, "Report Mode"},
  };
  for (const Switch& to : switches) {
    SCOPED_TRACE(to.what);
    meter.setState(to.meterState);
    report.setState(to.reportState);
    ASSERT_NO_FATAL_FAILURE(settled());
    EXPECT_EQ(menuBarWidgets(area), built) << "the menu bar was built anew";
    EXPECT_EQ(destroyed, std::vector<int>(built.size(), 0));
    EXPECT_TRUE(gtk_widget_get_mapped(menu)) << "the open menu closed";
    EXPECT_EQ(gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menubar)), viewHolder);
    EXPECT_EQ(checkedItemsOf(menu), std::vector<std::string>{to.checked});
  }
  EXPECT_EQ(chosen, 0) << "moving the mark chose a mode";
  // Down, as the open menu takes it, lands on an item of it.
  GtkWidget* onBefore = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
  GdkKeymapKey* keys = nullptr;  // GTK's key bindings look the key up by its key code
  gint keyCount = 0;
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_Down, &keys, &keyCount));
  const guint16 downCode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(menu)));
    event->key.keyval = GDK_KEY_Down;
    event->key.hardware_keycode = downCode;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(menu, event);
    gdk_event_free(event);
  }
  GtkWidget* on = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
  EXPECT_TRUE(on == built[4] || on == built[5]) << "Down landed on no item";
  EXPECT_NE(on, onBefore);
  // Choosing the mode that is off: it is chosen once, and GTK's turning the other off chooses nothing.
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(menubar));
  meter.setState(1);
  report.setState(0);
  ASSERT_NO_FATAL_FAILURE(settled());
  gtk_menu_item_activate(GTK_MENU_ITEM(built[5]));
  ASSERT_NO_FATAL_FAILURE(settled());
  EXPECT_EQ(chosen, 1);
  // The program refused it (the states stayed): the mark is back on the meter mode.
  EXPECT_EQ(checkedItemsOf(menu), std::vector<std::string>{"Meter Mode"});
  EXPECT_EQ(menuBarWidgets(area), built);
  app.setMainMenu(nullptr);
}

// The content of a window with the menu bar above it lies on the screen where the window's
// content rectangle says, as does a borderless window placed against it (a calendar under a
// field): the menu bar takes room above the content, not out of it.
TEST_F(GtkBackendTest, ContentLiesWhereItsRectangleSaysUnderAMenuBarAndBesideAChildWindow) {
  Application& app = Application::shared();
  app.setMainMenu(menuBarOf({"&File"}));
  KitTestWindow w;
  w.window->setShowsMenuBar(true);
  w.window->setFrameOrigin({60, 300});
  w.window->makeKeyAndOrderFront();
  const kit::Rect content = w.window->contentRect();
  kit::Window below(kit::Rect(content.x + 40, content.y - 60, 100, 60), kit::Window::Borderless);
  below.makeKeyAndOrderFront();
  // Where GDK put the top-left corner of a window's drawing, in the kit's screen coordinates.
  const auto placed = [](kit::Window& window) {
    GdkWindow* drawing = gtk_widget_get_window(GtkBackend::drawingArea(window));
    int x = 0, y = 0;
    gdk_window_get_origin(drawing, &x, &y);
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    return Point{static_cast<double>(x), static_cast<double>(screen.y + screen.height - y)};
  };
  for (kit::Window* window : {w.window.get(), &below}) {
    SCOPED_TRACE(window == &below ? "the borderless window" : "the window with the menu bar");
    const kit::Rect wanted = window->contentRect();
    bool there = app.runUntil([&] {
      GtkWidget* area = GtkBackend::drawingArea(*window);
      if (!gtk_widget_get_mapped(area)) return false;
      const Point at = placed(*window);
      return at.x == wanted.x && at.y == wanted.maxY();
    }, 10000);
    const Point at = placed(*window);
    EXPECT_TRUE(there) << "top-left at " << at.x << ", " << at.y << " instead of " << wanted.x << ", " << wanted.maxY();
  }
  app.setMainMenu(nullptr);
}

// A view's parts that hang from other parts: a table's cells by row and column with their column
// headers (AtkTable, AtkTableCell), among lines of text; a list's item the keyboard is on is the
// focused one while the view has the keyboard.
class PartsView : public View {
 public:
  using View::View;
  kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::Document; }
  bool acceptsKeyboardFocus() const override { return true; }
  std::vector<kit::AccessibilityElement> accessibilityElements() const override {
    using kit::AccessibilityRole;
    std::vector<kit::AccessibilityElement> parts;
    parts.push_back({AccessibilityRole::Label, "Glucose by time", {0, 0, 100, 10}});
    parts.push_back({AccessibilityRole::Table, "", {0, 20, 100, 40}});
    const char* cells[3][3] = {{"", "7a", "8a"}, {"Glucose", "95", ""}, {"Carbs", "", "60"}};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        kit::AccessibilityElement cell;
        cell.role = r == 0 ? AccessibilityRole::ColumnHeader : AccessibilityRole::TableCell;
        cell.name = cells[r][c];
        cell.frame = {c * 30.0, 20 + r * 12.0, 30, 12};
        cell.parent = 1;
        cell.row = r;
        cell.column = c;
        parts.push_back(cell);
      }
    }
    kit::AccessibilityElement item{AccessibilityRole::ListItem, "Next item", {0, 70, 100, 10}};
    item.pressable = true;
    item.focused = true;
    parts.push_back(item);
    return parts;
  }
};

TEST_F(GtkBackendTest, AssistiveToolsReadTablesByRowAndColumnWithTheirHeaders) {
  KitTestWindow w;
  auto parts = std::make_shared<PartsView>(kit::Rect(380, 20, 120, 100));
  w.window->contentView().addSubview(parts);
  GtkWidget* area = showForAssistiveTools(*w.window);
  AtkObject* canvas = gtk_widget_get_accessible(area);
  AtkObject* document = childNamed(canvas, ATK_ROLE_DOCUMENT_FRAME, "");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(atk_object_get_n_accessible_children(document), 3) << "the line, the table and the item; the cells are the table's";
  EXPECT_NE(childNamed(document, ATK_ROLE_LABEL, "Glucose by time"), nullptr);
  AtkObject* table = childNamed(document, ATK_ROLE_TABLE, "");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(ATK_IS_TABLE(table));
  EXPECT_EQ(atk_object_get_index_in_parent(table), 1);
  EXPECT_EQ(atk_object_get_n_accessible_children(table), 9);
  EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 3);
  EXPECT_EQ(atk_table_get_n_columns(ATK_TABLE(table)), 3);
  AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 2, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_STREQ(atk_object_get_name(cell), "60");
  EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
  EXPECT_EQ(atk_object_get_parent(cell), table);
  EXPECT_EQ(atk_object_get_index_in_parent(cell), 8);
  // ATK marks these three deprecated, but the AT-SPI bridge still asks them (GetIndexAt,
  // GetRowAtIndex, GetColumnAtIndex), so the table answers them and the test asks them too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  EXPECT_EQ(atk_table_get_index_at(ATK_TABLE(table), 2, 2), 8);
  EXPECT_EQ(atk_table_get_row_at_index(ATK_TABLE(table), 8), 2);
  EXPECT_EQ(atk_table_get_column_at_index(ATK_TABLE(table), 8), 2);
#pragma GCC diagnostic pop
  AtkObject* header = atk_table_get_column_header(ATK_TABLE(table), 2);
  ASSERT_NE(header, nullptr);
  EXPECT_STREQ(atk_object_get_name(header), "8a");
  EXPECT_EQ(atk_object_get_role(header), ATK_ROLE_COLUMN_HEADER);
  EXPECT_STREQ(atk_table_get_column_description(ATK_TABLE(table), 1), "7a");
  // The cell tells its place and its column's header itself.
  ASSERT_TRUE(ATK_IS_TABLE_CELL(cell));
  gint row = -1, column = -1;
  ASSERT_TRUE(atk_table_cell_get_position(ATK_TABLE_CELL(cell), &row, &column));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 2);
  GPtrArray* headers = atk_table_cell_get_column_header_cells(ATK_TABLE_CELL(cell));
  ASSERT_EQ(headers->len, 1u);
  EXPECT_EQ(g_ptr_array_index(headers, 0), header);
  g_ptr_array_unref(headers);
  // Where the cell is on the screen: where the view's part is.
  gint x = 0, y = 0, width = 0, height = 0, ox = 0, oy = 0;
  atk_component_get_extents(ATK_COMPONENT(cell), &x, &y, &width, &height, ATK_XY_SCREEN);
  gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
  const kit::Rect place = parts->convertRectToWindow({60, 44, 30, 12});
  EXPECT_EQ(x, ox + std::lround(place.x));
  EXPECT_EQ(y, oy + std::lround(w.window->contentRect().height - place.maxY()));
  g_object_unref(cell);
  // The item the keyboard is on is focused while its view has the keyboard.
  AtkObject* item = childNamed(document, ATK_ROLE_LIST_ITEM, "Next item");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(hasState(item, ATK_STATE_FOCUSABLE));
  EXPECT_FALSE(hasState(item, ATK_STATE_FOCUSED));
  ASSERT_TRUE(w.window->makeFirstResponder(parts.get()));
  EXPECT_TRUE(hasState(item, ATK_STATE_FOCUSED));
}

}  // namespace
