#pragma once
// The windowed application run inside a test, the way a person uses it, without a display.
//
//   vantrel::testing::AppHarness app;    // temporary VANTREL_ROOT, the built bundle, pinned
//                                         // fonts, headless back end, virtual clock, fixed date
//   app.launch();                         // the start-up sequence: splash up, main window hidden
//   app.advanceSeconds(4);                // the splash ticks; the main window comes up
//   app.click(app.mainWindow(), {300, 700});
//   EXPECT_EQ(app.screenModelName(), "CreateReportsModel");
//   app.writePNG(app.mainWindow(), "reports");   // <build>/artefacts/<Suite>.<Test>/reports.png
//
// Every case starts from fresh application state: the constructor and the destructor reset the
// shell's singletons, the app-wide state, the UI device data and the report settings. Link the
// test with `appui`, compile AppHarness.cpp and tests/platform/kit/KitTestSupport.cpp (pixel
// probes) and give it ENV FONTCONFIG_FILE=<src>/resources/fonts/fonts.conf.
//
// The update service is a local port where nothing listens, so a meter connection finds no
// update without leaving the machine.
//
// A meter rig (devhubd and metersim, tests/support) goes beside it in tests that need a meter:
// such a test passes Options{.virtualClock = false} (the meter link's own timers run on the
// process clock), starts the server and calls useDeviceServer(server.root(), server.port())
// before launch(). Without a server the meter link is pointed at a port where nothing listens.
//
// Without a meter, the meter watch's second look after launch shows the no-meter screen again
// and ends any modal loop. With the virtual clock skipSplash() runs it; on the real clock it
// comes when the timers come, on a busy machine after the splash has gone: a test that opens a
// screen first waits with waitUntilStartedWithoutMeter().
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "ComboBox.h"
#include "EventInjector.h"
#include "KitTestSupport.h"
#include "Label.h"
#include "TextField.h"
#include "MalClock.h"
#include "ScreenView.h"
#include "TempRoot.h"

namespace vantrel::testing {

class AppHarness {
 public:
  struct Options {
    // Timers run on a virtual clock moved by advance(); false: the real clock (meter rigs).
    bool virtualClock = true;
    // The computer's date and time the application sees; nullopt: the real one.
    std::optional<time_t> wallClock = kFixedNow;
  };
  // Thursday 14 March 2013, 12:00 UTC.
  static constexpr time_t kFixedNow = 1363262400;

  AppHarness();
  explicit AppHarness(Options options);
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  const TempRoot& root() const { return root_; }
  // Points the meter link at `port` (the server prefs' tcpPort in the temporary root).
  void writeServerPort(int port) const;
  // Points the update service at a local port where nothing listens (done when made): the
  // update check of a meter connection finds no update.
  void useNoUpdateService() const;
  // Points the meter link at a device server running in its own root: its port and its login
  // keys file.
  void useDeviceServer(const std::string& serverRoot, int port) const;

  // ---- start-up
  // Runs the start-up sequence and the work it posts (the first screen in the hidden window).
  void launch();
  // Runs the splash's four ticks: the main window is up afterwards.
  void skipSplash();
  // After launch() with no meter: runs the loop (moves the virtual clock) until the splash has
  // gone and the meter watch has made its no-meter settle pass, which replaces the screen on
  // display; the watch changes no screen after it until a meter comes. False when `timeoutMs`
  // (of the clock the timers run on) passed first.
  bool waitUntilStartedWithoutMeter(int timeoutMs = 60000);
  // Launch and splash, then the state the report screens' tests start from: a patient "Ada
  // Lind" in mg/dL past the first start, the meter's clock at the computer's, and screens that
  // may be left.
  void launchForReports();
  AppDelegate& delegate() const { return *delegate_; }
  kit::Window& mainWindow() const;
  // The start-up splash while it shows, else null.
  kit::Window* splashWindow() const;
  // Windows on screen, in the order they were made.
  static std::vector<kit::Window*> visibleWindows();

  // ---- time
  // Moves the virtual clock on in steps of at most 100 ms, running what comes due.
  void advance(int64_t ms);
  void advanceSeconds(double seconds) { advance(static_cast<int64_t>(seconds * 1000)); }
  // Runs the loop until nothing is pending.
  static void runPending();
  // Runs the loop until `done` answers true or `timeoutMs` of real time passed.
  static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

  // ---- the screen on display
  // The pieces of the current screen (the renderer's list).
  static std::vector<std::shared_ptr<ScreenView>> currentScreen();
  // The name of the screen model the current screen's stand-in stands for ("" for none).
  static std::string screenModelName();
  // The first piece of the current screen of type T, or null.
  template <class T>
  static T* currentPiece() {
    for (const auto& p : currentScreen()) {
      if (auto* found = dynamic_cast<T*>(p.get())) return found;
    }
    return nullptr;
  }
  // Sets the meter's clock in the UI device data to the computer's (the harness's wall clock)
  // moved by `offsetSeconds`.
  static void setMeterClock(int offsetSeconds = 0);
  // The meter the screens show: set up, in mg/dL, its owner "Ada", its clock right, and screens
  // free to change.
  static void giveTheScreensAMeter();

  // ---- finding views (depth first, in drawing order)
  template <class T>
  static std::vector<T*> findViews(kit::View& root) {
    std::vector<T*> found;
    visit(root, [&](kit::View& v) {
      if (auto* t = dynamic_cast<T*>(&v)) found.push_back(t);
    });
    return found;
  }
  template <class T>
  static T* findView(kit::View& root, const std::function<bool(T&)>& match = {}) {
    for (T* v : findViews<T>(root)) {
      if (!match || match(*v)) return v;
    }
    return nullptr;
  }
  static kit::View* viewWithTag(kit::Window& window, int tag) { return window.contentView().viewWithTag(tag); }
  // The texts of every visible label under `root`.
  static std::vector<std::string> labelTexts(kit::View& root);
  // The visible label showing exactly `text`, or null.
  static kit::Label* labelWithText(kit::View& root, const std::string& text);
  static void visit(kit::View& root, const std::function<void(kit::View&)>& each);

  // ---- input (through the application, as real events)
  static bool click(kit::View& view) { return kit::EventInjector::click(view); }
  static bool click(kit::Window& window, kit::Point at) { return kit::EventInjector::click(window, at); }
  // Opens a list's popup with a click and clicks its entry `index` there; false when a click did not land.
  static bool clickListEntry(kit::ComboBox& list, int index);
  static void typeText(kit::Window& window, const std::string& text) { kit::EventInjector::typeText(window, text); }
  // Replaces a field's text as typed: a click into it, Control+A, the text; false when the click did not land.
  static bool replaceText(kit::TextField& field, const std::string& text);
  static bool pressKey(kit::Window& window, kit::Key key, unsigned modifiers = 0) {
    return kit::EventInjector::pressKey(window, key, modifiers);
  }
  // Runs `steps` inside the modal run of the popup that the next click opens, as the person
  // acting in the popup would; a popup still open afterwards is closed with Escape and fails.
  static void inPopup(std::function<void()> steps);

  // ---- pictures
  // Writes the window as <build>/artefacts/<Suite>.<Test>/<name>.png; returns the path.
  static std::string writePNG(kit::Window& window, const std::string& name);
  static std::string artefactFolder();
  // The pixel of the window's current drawing at window coordinates (y upwards).
  static kittest::Pixel pixelAt(kit::Window& window, double x, double y);

  // Fresh application state: shell singletons, app-wide state, UI device data, report settings.
  static void resetApplicationState();

 private:
  Options options_;
  TempRoot root_;
  std::shared_ptr<MalVirtualClock> clock_;
  std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace vantrel::testing
