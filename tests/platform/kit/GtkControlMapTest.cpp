// The control map of windows shown through GTK on an X server of the suite's own: a tool that
// drives the program from outside clicks where the map says, so the map gives the place where a
// window is on the X server from the moment it shows, and again as soon as a shown window moves
// or changes size, whether GTK draws it afterwards or not.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Application.h"
#include "GtkBackend.h"
#include "GtkTestDisplay.h"
#include "Label.h"
#include "ScreenDriver.h"
#include "Window.h"

using kit::Application;
using kit::GtkBackend;
using vantrel_test::ScreenControl;
using vantrel_test::ScreenDriver;

namespace {

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << p.width << "x" << p.height << "+" << p.x << "+" << p.y;
}

class GtkControlMapTest : public ::testing::Test {
 protected:
  // The map is named before anything of the kit runs: the program reads the name once.
  static void SetUpTestSuite() {
    char folder[] = "/tmp/gtk-control-map-XXXXXX";
    folder_ = mkdtemp(folder) ? folder : "";
    setenv("VANTREL_CONTROL_MAP", (folder_ + "/control-map.txt").c_str(), 1);
    available_ = kit_test::startGtkOnOwnDisplay();
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  void SetUp() override {
    ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    ASSERT_TRUE(available_) << "GTK found no display";
    reader_.setMapFile(folder_ + "/control-map.txt");
  }

  // The window's line in the map, read as a tool outside would.
  std::optional<Place> mapped(const std::string& title) const {
    for (const ScreenControl& c : reader_.controls()) {
      if (c.kind == "window" && c.window == title) return Place{c.x, c.y, c.width, c.height};
    }
    return std::nullopt;
  }

  // Where the X server has the window's content now (it is asked, not GTK's notes).
  static Place onServer(kit::Window& window) {
    GdkWindow* content = gtk_widget_get_window(GtkBackend::drawingArea(window));
    gdk_display_sync(gdk_display_get_default());
    Place p;
    gdk_window_get_origin(content, &p.x, &p.y);
    p.width = gdk_window_get_width(content);
    p.height = gdk_window_get_height(content);
    return p;
  }

  static std::unique_ptr<kit::Window> window(const std::string& title) {
    auto w = std::make_unique<kit::Window>(kit::Rect(0, 0, 320, 200), kit::Window::Titled);
    w->setTitle(title);
    return w;
  }

  ScreenDriver reader_;
  static std::string folder_;
  static bool available_;
};
std::string GtkControlMapTest::folder_;
bool GtkControlMapTest::available_ = false;

TEST_F(GtkControlMapTest, AWindowPlacedBeforeItShowsIsMappedWhereItIsFromItsFirstLine) {
  auto w = window("Placed before it shows");
  w->center();
  w->orderFront();
  // Nothing of the loop has run: no drawing, no event from the X server yet.
  const std::optional<Place> first = mapped(w->title());
  ASSERT_TRUE(first.has_value()) << "the window is not in the map once shown";
  EXPECT_EQ(*first, onServer(*w));
  const kit::Rect screen = Application::shared().screenVisibleFrame();
  EXPECT_EQ(first->x, static_cast<int>(screen.x + (screen.width - 320) / 2));
}

// A shown window moved or resized while GTK draws none of it: the map follows the X server all
// the same (a move draws nothing, and the next drawing may come late on a busy machine).
TEST_F(GtkControlMapTest, AShownWindowThatMovesOrChangesSizeIsMappedAgainWithoutADrawing) {
  struct Case {
    const char* what;
    std::function<void(kit::Window&)> change;
  };
  const Case cases[] = {
      {"moved", [](kit::Window& w) { w.setFrameOrigin({w.frame().x + 150, w.frame().y - 90}); }},
      {"made larger", [](kit::Window& w) {
         const kit::Rect r = w.contentRect();
         w.setContentRect({r.x, r.y, r.width + 120, r.height + 80});
       }},
      {"moved and made smaller", [](kit::Window& w) {
         const kit::Rect r = w.contentRect();
         w.setContentRect({r.x + 40, r.y + 60, r.width - 100, r.height - 50});
       }},
  };
  Application& app = Application::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = window(std::string("Changes: ") + c.what);
    w->setFrameOrigin({200, 300});
    w->orderFront();
    ASSERT_TRUE(app.runUntil([&] { return GtkBackend::drawCount(*w) > 0 && mapped(w->title()) == onServer(*w); }, 30000))
        << "shown: the map has " << mapped(w->title()).value_or(Place{}) << ", the X server " << onServer(*w);
    const Place before = onServer(*w);
    // The kit's own handlers of the content (its drawing among them) hear nothing from now on.
    GtkWidget* area = GtkBackend::drawingArea(*w);
    g_signal_handlers_block_matched(area, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, g_object_get_data(G_OBJECT(area), "kit-peer"));
    // What was under way before is done (a write of the map a drawing asked for).
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    const int draws = GtkBackend::drawCount(*w);
    c.change(*w);
    const kit::Rect r = w->contentRect();
    EXPECT_TRUE(app.runUntil([&] {
      const Place now = onServer(*w);
      return now != before && now.width == static_cast<int>(r.width) && now.height == static_cast<int>(r.height) &&
             mapped(w->title()) == now;
    }, 30000)) << "before " << before << "; the map has " << mapped(w->title()).value_or(Place{}) << ", the X server "
               << onServer(*w);
    EXPECT_EQ(GtkBackend::drawCount(*w), draws) << "the kit drew after all: the case shows nothing";
  }
}

// The drivers' rule: a control is clicked only where the map and the X server agree on its
// window's place, and no window without a title (a splash) lies over it.
TEST_F(GtkControlMapTest, ADriverTakesAControlOnlyWhereTheMapAndTheXServerAgree) {
  Application& app = Application::shared();
  auto w = window("Driven");
  auto button = std::make_shared<kit::View>(kit::Rect(20, 20, 80, 30));
  button->setTag(7);
  w->contentView().addSubview(button);
  w->setFrameOrigin({100, 400});
  w->orderFront();
  std::optional<ScreenControl> control;
  ASSERT_TRUE(app.runUntil([&] {
    for (const ScreenControl& c : reader_.controls()) {
      if (c.kind == "view" && c.window == "Driven" && c.tag == "7") control = c;
    }
    return control && mapped("Driven") == onServer(*w);
  }, 30000)) << "the window is not mapped where it is";
  EXPECT_TRUE(reader_.placed(*control, 1, 1)) << "map and server agree, yet the control is not taken";

  // A map that no longer says where the window is (as one written before the window moved).
  ScreenDriver stale;
  stale.setMapFile(folder_ + "/stale-map.txt");
  std::filesystem::copy_file(reader_.mapFile(), stale.mapFile(), std::filesystem::copy_options::overwrite_existing);
  const Place before = onServer(*w);
  w->setFrameOrigin({420, 250});
  ASSERT_TRUE(app.runUntil([&] { return onServer(*w) != before && mapped("Driven") == onServer(*w); }, 30000));
  EXPECT_FALSE(stale.placed(*control, 1, 1)) << "a control taken where the window was";
  const std::optional<ScreenControl> moved = reader_.placed(*control, 1, 1);
  ASSERT_TRUE(moved) << "the moved control is not found again";
  EXPECT_EQ(moved->x - control->x, 320);

  // An untitled window (a splash) over the control holds the click back until it goes.
  auto splash = std::make_unique<kit::Window>(kit::Rect(0, 0, 400, 300), 0);
  splash->setFrame(w->frame());
  splash->orderFront();
  ASSERT_TRUE(app.runUntil([&] { return mapped("").has_value(); }, 30000)) << "the untitled window is not in the map";
  EXPECT_FALSE(reader_.placed(*control, 1, 1)) << "a control taken under another window";
  splash->orderOut();
  EXPECT_TRUE(app.runUntil([&] { return !mapped("") && reader_.placed(*control, 1, 1); }, 30000))
      << "the control is not taken once the window over it has gone";
}

// A busy program on a loaded machine may never have a moment with nothing else to do (here a
// task of its own always due): a popup that goes leaves the map at once, and a drawing that
// changed a control's text is in the map once its frame is painted. A map that waited for an
// idle moment kept the popup over the controls, and a driver waited in vain to click.
TEST_F(GtkControlMapTest, ABusyLoopStillMapsAPopupThatGoesAndWhatADrawingChanged) {
  Application& app = Application::shared();
  auto w = window("Busy");
  auto label = std::make_shared<kit::Label>(kit::Rect(20, 20, 200, 30), "Before");
  w->contentView().addSubview(label);
  w->setFrameOrigin({100, 400});
  w->orderFront();
  ASSERT_TRUE(app.runUntil([&] { return mapped("Busy") == onServer(*w) && GtkBackend::drawCount(*w) > 0; }, 30000));
  // Always due, below the redraws and the X server's events, above the loop's idle moments.
  const guint busy = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  auto popup = std::make_unique<kit::Window>(kit::Rect(0, 0, 400, 300), 0);
  popup->setFrame(w->frame());
  popup->orderFront();
  EXPECT_TRUE(app.runUntil([&] { return mapped("").has_value(); }, 30000)) << "the popup is not in the map";
  popup->orderOut();
  EXPECT_TRUE(app.runUntil([&] { return !mapped(""); }, 30000)) << "the popup that went stays in the map";
  popup.reset();
  label->setStringValue("After");
  const auto shows = [&](const std::string& text) {
    for (const ScreenControl& c : reader_.controls()) {
      if (c.window == "Busy" && c.text == text) return true;
    }
    return false;
  };
  EXPECT_TRUE(app.runUntil([&] { return shows("After"); }, 30000)) << "the changed text never reached the map";
  g_source_remove(busy);
}

}  // namespace
