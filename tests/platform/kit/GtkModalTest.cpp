// Modal windows opened through GTK on a real (virtual) display from inside a click, after a file
// panel: the user answers the panel, the window that comes next must be drawn and take clicks.
// A driver thread with its own X connection plays the user through the X server's test
// extension while the main thread sits in the program's nested loops. The test starts an X
// server of its own when GTK has not opened one yet: the keys typed into the panel must not
// reach windows of other tests sharing a display.
#include <gtk/gtk.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "Button.h"
#include "FilePanel.h"
#include "GtkBackend.h"
#include "GtkTestDisplay.h"
#include "KitTestSupport.h"
#include "ScreenDriver.h"

// After the kit's headers: X11 defines macros (None) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using kit::Application;
using kit::Button;
using kit::GtkBackend;
using kit::Rect;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(60);  // a loaded machine under the sanitizers

// The user at the X server: finds top-level windows by title, clicks and types.
class XUser {
 public:
  explicit XUser(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
  ~XUser() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  struct Found {
    ::Window window;
    int x, y;  // top-left corner on the screen
  };

  // The viewable top-level window titled `title`, waited for until the deadline.
  std::optional<Found> waitForWindow(const std::string& title) {
    std::optional<Found> found;
    waitUntil([&] { return (found = findWindow(title)).has_value(); });
    return found;
  }

  bool waitUntilGone(const std::string& title) {
    return waitUntil([&] { return !findWindow(title); });
  }

  // Polls `done` until it holds or `limit` passes.
  static bool waitUntil(const std::function<bool()>& done, Clock::duration limit = kDeadline) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= end) return false;
      pause();
    }
    return true;
  }

  // As a person's mouse: the pointer moves there, then the button goes down and up.
  void click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XSync(display_, False);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XSync(display_, False);
  }

  void raise(::Window window) {
    XRaiseWindow(display_, window);
    XSync(display_, False);
  }

  void focus(::Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  void press(KeySym key) {
    KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XSync(display_, False);
  }

  // Letters, digits, '/', '.', '-' and '_' (what temporary paths hold).
  void type(const std::string& text) {
    const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
    for (char c : text) {
      KeySym key = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus : c == '_' ? XK_underscore
                                                                                          : static_cast<KeySym>(std::tolower(c));
      const bool shift = c == '_' || std::isupper(static_cast<unsigned char>(c));
      if (shift) XTestFakeKeyEvent(display_, shiftCode, True, 0);
      press(key);
      if (shift) XTestFakeKeyEvent(display_, shiftCode, False, 0);
    }
    XSync(display_, False);
  }

 private:
  // Paces the polls of the X server; the deadline decides.
  static void pause() {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::milliseconds(20));
  }

  std::optional<Found> findWindow(const std::string& title) {
    ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Found> found;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name) {
        if (title == name) {
          int x = 0, y = 0;
          ::Window child;
          XTranslateCoordinates(display_, children[i], root, 0, 0, &x, &y, &child);
          found = Found{children[i], x, y};
        }
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  Display* display_;
};

class GtkModalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { available_ = kit_test::startGtkOnOwnDisplay(); }
  void SetUp() override {
    ASSERT_TRUE(available_) << "GTK found no display";
    folder_ = fs::temp_directory_path() / ("kit-modal-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "backup.txt") << "kept";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  static bool available_;
  fs::path folder_;
};
bool GtkModalTest::available_ = false;

// What the main thread saw, read by the user's thread.
struct Seen {
  std::atomic<int> modalDraws{0};
  std::atomic<bool> panelAnswered{false}, modalClicked{false}, modalEnded{false};
};

struct PanelAnswer {
  const char* name;
  bool typed;  // a file named and Return pressed, else Escape
};

void PrintTo(const PanelAnswer& answer, std::ostream* out) { *out << answer.name; }

class GtkModalAfterPanelTest : public GtkModalTest, public ::testing::WithParamInterface<PanelAnswer> {};

// The click opens an open panel; whatever its answer, a modal window follows from the same
// click. The window must reach the screen and its button must take the user's click.
TEST_P(GtkModalAfterPanelTest, ModalWindowOpenedAfterThePanelIsDrawnAndTakesClicks) {
  Application& app = Application::shared();
  Seen seen;
  std::string panelPath;
  // Left and high on the screen, away from the windows of the other tests on the same display.
  kit::Window main(Rect(40, 760, 400, 200), kit::Window::Titled);
  main.setTitle("Kit modal main");
  auto restore = std::make_shared<Button>(Rect(20, 20, 160, 40), "Restore");
  main.contentView().addSubview(restore);
  std::unique_ptr<kit::Window> modal;
  restore->setAction([&](kit::Control&) {
    kit::FilePanel panel = kit::FilePanel::openPanel();
    panel.request().directory = folder_.string();
    panel.request().title = "Kit modal panel";
    kit::FilePanelResult answer = panel.runModal();
    if (answer.ok) panelPath = answer.path();
    seen.panelAnswered = true;
    modal = std::make_unique<kit::Window>(Rect(60, 500, 300, 160), kit::Window::Titled);
    modal->setTitle("Kit modal preview");
    modal->contentView().setDrawHandler([&](kit::View&, kit::Graphics&) { ++seen.modalDraws; });
    auto ok = std::make_shared<Button>(Rect(20, 20, 120, 40), "OK");
    ok->setAction([&](kit::Control&) {
      seen.modalClicked = true;
      Application::shared().stopModalWithCode(1);
    });
    modal->contentView().addSubview(ok);
    int code = app.runModalForWindow(*modal);
    EXPECT_EQ(code, 1);
    modal.reset();
    seen.modalEnded = true;
  });
  main.makeKeyAndOrderFront();
  ASSERT_TRUE(app.runUntil([&] { return GtkBackend::drawCount(main) > 0; }, 30000)) << "the main window is not drawn";

  // The user's side, on its own thread and X connection.
  std::string failure;  // read once the user's thread has ended
  std::atomic<bool> failed{false};
  const std::string typedPath = (folder_ / "backup.txt").string();
  const bool typed = GetParam().typed;
  const std::string displayName = gdk_display_get_name(gdk_display_get_default());
  std::thread user([&] {
    XUser x(displayName);
    auto fail = [&](const std::string& what) {
      failure = what;
      failed = true;
      // Frees the main thread from the modal wait so the test can end and report.
      Application::performOnMainThread([] { Application::shared().abortModal(); });
    };
    if (!x.ok()) return fail("no X connection");
    auto mainWindow = x.waitForWindow("Kit modal main");
    if (!mainWindow) return fail("main window not on the screen");
    // The button's middle: 100, 40 from the content's bottom-left; the content is 200 high.
    x.raise(mainWindow->window);
    x.click(mainWindow->x + 100, mainWindow->y + 200 - 40);
    auto panel = x.waitForWindow("Kit modal panel");
    if (!panel) return fail("no open panel");
    x.focus(panel->window);
    if (typed) {
      x.type(typedPath);
      x.press(XK_Return);
    } else {
      x.press(XK_Escape);
    }
    if (!x.waitUntilGone("Kit modal panel")) return fail("the open panel stays");
    auto preview = x.waitForWindow("Kit modal preview");
    if (!preview) return fail("no modal window after the panel");
    if (!x.waitUntil([&] { return seen.modalDraws > 0; })) return fail("the modal window is never drawn");
    // Clicked again while no click took: a window just mapped may miss the first.
    const auto end = Clock::now() + kDeadline;
    while (!seen.modalClicked && Clock::now() < end) {
      x.click(preview->x + 80, preview->y + 160 - 40);
      x.waitUntil([&] { return seen.modalClicked.load(); }, std::chrono::seconds(1));
    }
    if (!seen.modalClicked) return fail("the modal window's button takes no click");
  });
  bool ended = app.runUntil([&] { return seen.modalEnded || failed; }, 300000);
  user.join();
  EXPECT_TRUE(failure.empty()) << failure;
  EXPECT_TRUE(ended);
  EXPECT_TRUE(seen.panelAnswered);
  if (typed) {
    EXPECT_EQ(panelPath, typedPath);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, GtkModalAfterPanelTest,
                         ::testing::Values(PanelAnswer{"FileNamedWithReturn", true}, PanelAnswer{"CancelledWithEscape", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a file panel showed: its title and the labels of its two buttons, read from GTK's own
// dialog while it runs, which is then cancelled.
struct PanelLabels {
  std::string title, cancel, accept;
  bool seen = false;
};

PanelLabels labelsOfPanel(const kit::FilePanelRequest& request) {
  PanelLabels labels;
  const auto deadline = Clock::now() + kDeadline;
  struct Look {
    PanelLabels* labels;
    Clock::time_point deadline;
  } look{&labels, deadline};
  const guint timer = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        Look& look = *static_cast<Look*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr; w = w->next) {
          if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
          GtkDialog* dialog = GTK_DIALOG(w->data);
          const auto label = [dialog](int response) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
            const char* text = button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
            return std::string(text != nullptr ? text : "");
          };
          look.labels->title = gtk_window_get_title(GTK_WINDOW(dialog));
          look.labels->cancel = label(GTK_RESPONSE_CANCEL);
          look.labels->accept = label(GTK_RESPONSE_ACCEPT);
          look.labels->seen = true;
          gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
        return look.labels->seen || Clock::now() > look.deadline ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      &look);
  kit::FilePanel panel = request.kind == kit::FilePanelRequest::Kind::Save ? kit::FilePanel::savePanel()
                                                                            : kit::FilePanel::openPanel();
  panel.request() = request;
  const kit::FilePanelResult answer = panel.runModal();
  EXPECT_FALSE(answer.ok);
  if (!labels.seen) g_source_remove(timer);
  return labels;
}

// The title and button texts the program gives are the panel's, as given: a program's
// underscore stays an underscore (GTK would take it for the mark of an access key). Buttons the
// program gives no text for show GTK's own, in GTK's translation.
TEST_F(GtkModalTest, PanelsShowTheTextsTheProgramGivesThem) {
  kit::FilePanelRequest save;
  save.kind = kit::FilePanelRequest::Kind::Save;
  save.title = "Sicherung speichern";
  save.prompt = "Speichern_2";
  save.cancelTitle = "Abbrechen";
  save.directory = folder_.string();
  const PanelLabels given = labelsOfPanel(save);
  ASSERT_TRUE(given.seen) << "no panel came up";
  EXPECT_EQ(given.title, "Sicherung speichern");
  EXPECT_EQ(given.accept, "Speichern__2");
  EXPECT_EQ(given.cancel, "Abbrechen");

  kit::FilePanelRequest open;
  open.directory = folder_.string();
  const PanelLabels gtkOwn = labelsOfPanel(open);
  ASSERT_TRUE(gtkOwn.seen) << "no panel came up";
  EXPECT_EQ(gtkOwn.accept, g_dgettext("gtk30", "_Open"));
  EXPECT_EQ(gtkOwn.cancel, g_dgettext("gtk30", "_Cancel"));
}

}  // namespace
