/*
 * Runs the application inside the test process: it prepares a temporary root and process-wide
 * state, starts the app delegate, then drives it by moving time, injecting events and looking into
 * the view tree. The constructor sets environment, clocks, state and the server and update files
 * before launch() makes the delegate, and the destructor takes these down again. The clocks, the
 * singletons and the environment belong to the whole process, so two harnesses alive at once would
 * disturb each other. Timed steps go through advance(), which moves the virtual clock and drains
 * the run loop in turn.
 */
#include "AppHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "ActionMap.h"
#include "AppSettings.h"
#include "Application.h"
#include "BuildPaths.h"
#include "CReportSettingVO.h"
#include "Eventually.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "LoopbackAddress.h"
#include "MalRunLoop.h"
#include "Menu.h"
#include "MeterNavigationID.h"
#include "NavigationController.h"
#include "RecordingPrintService.h"
#include "ScreenOperations.h"
#include "SplashScreen.h"
#include "StandInScreen.h"
#include "UIRenderer.h"
#include "URLOpener.h"
#include "UpdateManager.h"
#include "WallClock.h"
#include "stDeviceObject.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::testing {
namespace {

// A loopback port that nothing listens on (free a moment ago).
int unusedPort() {
  // Binds a socket to a port the kernel picks, reads the number back and closes the socket without
  // ever listening. The answer is 0 when a call fails.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof(address);
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

// Threads of this process named `name` (a joined thread may be listed a moment longer).
int threadsNamed(const std::string& name) {
  int count = 0;
  std::error_code error;
  // With an error code given, a folder that cannot be opened yields an empty listing, so the count
  // is 0 instead of an exception.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string comm;
    // A thread that ends between the listing and this read leaves `comm` empty and is not counted.
    // Linux keeps at most 15 characters of a thread's name, so a longer `name` would never match.
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) ++count;
  }
  return count;
}

}  // namespace

AppHarness::AppHarness() : AppHarness(Options{}) {}

AppHarness::AppHarness(Options options) : options_(options) {
  setenv("VANTREL_BUNDLE", vantrel_test::bundleDir().c_str(), 1);
  // The last argument 0 keeps a FONTCONFIG_FILE that the test's environment already sets, while
  // the bundle above is always replaced.
  setenv("FONTCONFIG_FILE", (vantrel_test::sourceDir() + "/resources/fonts/fonts.conf").c_str(), 0);
  setWallClockForTesting(options_.wallClock);
  if (options_.virtualClock) {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
  }
  resetApplicationState();
  writeServerPort(unusedPort());
  useNoUpdateService();
}

AppHarness::~AppHarness() {
  // Work already posted runs while the delegate is still alive.
  runPending();
  delegate_.reset();
  runPending();  // windows handed over for release after their event
  resetApplicationState();
  // The meter link outlives a reset, and the work run above may have made it again after a rig
  // ended it: its network thread would still run while the process's statics (the clock among
  // them) are destroyed at exit. It ends here, as the program ends it after its run loop.
  GlobalVariableClass::sharedGlobalVariableClass().endMeterLinkForTesting();
  EXPECT_TRUE(vantrel_test::eventually([] { return threadsNamed("mal-network") == 0; }))
      << "a meter link's network thread outlives the application";
  // The virtual clock goes last, after the pending work and the reset, and only where this harness
  // put one in.
  if (clock_) MalClock::setInstance(nullptr);
  setWallClockForTesting(std::nullopt);
}

void AppHarness::writeServerPort(int port) const {
  const std::string folder = root_ / "/Library/Preferences";
  std::filesystem::create_directories(folder);
  // Opening the stream empties the file, so a later call replaces the port: that is how
  // useDeviceServer() overrides the unused one from the constructor.
  std::ofstream(folder + "/com.merinth.mal.mal") << "tcpPort " << port << "\r\n";
}

void AppHarness::useNoUpdateService() const {
  const std::string settings = AppSettings::settingsFilePath();
  std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
  std::ofstream(settings) << "updateServiceHost 127.0.0.1:" << unusedPort() << "\r\n";
  // The shared settings may have been read before, so they are read again from the file just
  // written.
  AppSettings::shared().reload();
}

void AppHarness::useDeviceServer(const std::string& serverRoot, int port) const {
  const std::string keys = "/Library/Preferences/com.merinth.mal.keys";
  std::error_code ignored;
  // The target folder exists since the constructor wrote the port there. A server root without a
  // keys file is no error here: the copy fails quietly and the port is still written.
  std::filesystem::copy_file(serverRoot + keys, root_ / keys, std::filesystem::copy_options::overwrite_existing, ignored);
  writeServerPort(port);
}

void AppHarness::launch() {
  AppDelegate::Options options;
  options.handleTerminationSignal = false;  // the test process keeps its own signals
  delegate_ = std::make_unique<AppDelegate>(options);
  kit::Application::shared().setDelegate(delegate_.get());
  delegate_->applicationDidFinishLaunching();
  runPending();
}

// Makes 4050 ms, that is 40 steps of 100 ms and one of 50, a little past the fourth second. It
// needs the virtual clock; on the real one advance() only records a failure.
void AppHarness::skipSplash() { advanceSeconds(4.05); }

bool AppHarness::waitUntilStartedWithoutMeter(int timeoutMs) {
  if (!delegate_) {
    ADD_FAILURE() << "waitUntilStartedWithoutMeter() comes after launch()";
    return false;
  }
  // The watch's no-meter count is -1 until its first settle pass sets it to the 0 it saw; a
  // meter's connection sets it to the meter's non-zero value instead.
  const auto started = [this] { return splashWindow() == nullptr && delegate_->meterWatch().intialNometer() == 0; };
  if (clock_) {
    // The condition is tested before each step, and the time moved is rounded up to whole steps: a
    // timeout of 250 moves 300 ms. The last step may be the one that fulfils it, hence the second
    // look below.
    for (int64_t waited = 0; !started() && waited < timeoutMs; waited += 100) advance(100);
    return started();
  }
  return waitUntil(started, timeoutMs);
}

void AppHarness::giveTheScreensAMeter() {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nGluUnits_$gunits = 1;
  u.nFrstStrtUpSeq_$frststrt = 1;
  std::strcpy(u.sz_FirstName_$ptname, "Ada");
  setMeterClock();
  GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);
}

// Needs the virtual clock, through skipSplash(). The second name is set only here, so a test
// calling giveTheScreensAMeter() by itself gets "Ada" alone.
void AppHarness::launchForReports() {
  launch();
  skipSplash();
  giveTheScreensAMeter();
  std::strcpy(stDeviceObject::sharedDevObj().sz_SecondName_$ptname, "Lind");
}

// Valid only after launch(), as there is no delegate to ask before it.
kit::Window& AppHarness::mainWindow() const { return delegate_->pelloraView()->applicationMainWindow(); }

kit::Window* AppHarness::splashWindow() const {
  SplashScreen* splash = delegate_ ? delegate_->newSplashScreen() : nullptr;
  return splash ? splash->splashScreenWindow() : nullptr;
}

std::vector<kit::Window*> AppHarness::visibleWindows() {
  std::vector<kit::Window*> visible;
  for (kit::Window* w : kit::Application::shared().windows()) {
    if (w->isVisible()) visible.push_back(w);
  }
  return visible;
}

void AppHarness::advance(int64_t ms) {
  if (!clock_) {
    ADD_FAILURE() << "advance() needs the virtual clock";
    return;
  }
  // 250 ms become steps of 100, 100 and 50. The loop is drained after each, so a timer set by work
  // in one step can still come due in a later one, which a single jump would blur.
  while (ms > 0) {
    const int64_t step = std::min<int64_t>(ms, 100);
    clock_->advance(step);
    runPending();
    ms -= step;
  }
}

void AppHarness::runPending() { MalRunLoop::main().runUntilIdle(); }

bool AppHarness::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  return kit::Application::shared().runUntil(done, timeoutMs);
}

std::vector<std::shared_ptr<ScreenView>> AppHarness::currentScreen() { return UIRenderer::sharedUIRenderer().currentViews(); }

void AppHarness::setMeterClock(int offsetSeconds) {
  const time_t meter = wallClockNow() + offsetSeconds;
  struct tm local {};
  localtime_r(&meter, &local);
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nHour_$time = local.tm_hour;
  u.nMinutes_$time = local.tm_min;
  u.nMonth_$date = local.tm_mon + 1;
  u.nDate_$date = local.tm_mday;
  // The device data counts years from 2000 and months from 1, struct tm from 1900 and 0: for March
  // 2013, 113 + 1900 - 2000 gives 13 and 2 + 1 gives 3.
  u.nYear_$date = local.tm_year + 1900 - 2000;
}

std::string AppHarness::screenModelName() {
  for (const auto& piece : currentScreen()) {
    if (std::string name = piece->screenModelName(); !name.empty()) return name;
  }
  return "";
}

void AppHarness::visit(kit::View& root, const std::function<void(kit::View&)>& each) {
  // A hidden view cuts off its whole subtree, so findViews() and the label searches built on this
  // never see what lies under it.
  if (root.isHidden()) return;
  each(root);
  // Walks a copy of the list, which also holds the subviews alive, so `each` may add or remove
  // views without upsetting the loop.
  for (const auto& subview : std::vector<std::shared_ptr<kit::View>>(root.subviews())) visit(*subview, each);
}

std::vector<std::string> AppHarness::labelTexts(kit::View& root) {
  std::vector<std::string> texts;
  for (kit::Label* label : findViews<kit::Label>(root)) texts.push_back(label->stringValue());
  return texts;
}

kit::Label* AppHarness::labelWithText(kit::View& root, const std::string& text) {
  return findView<kit::Label>(root, [&](kit::Label& l) { return l.stringValue() == text; });
}

std::string AppHarness::artefactFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
  for (char& c : name) {
    // Names of parameterized tests contain slashes, which would make nested folders:
    // "Sizes/Report.Draws/0" becomes "Sizes_Report.Draws_0".
    if (c == '/') c = '_';
  }
  const std::string folder = vantrel_test::artefactsDir() + "/" + name + "/";
  std::filesystem::create_directories(folder);
  return folder;
}

std::string AppHarness::writePNG(kit::Window& window, const std::string& name) {
  const std::string path = artefactFolder() + name + ".png";
  EXPECT_TRUE(window.writePNG(path)) << path;
  return path;
}

kittest::Pixel AppHarness::pixelAt(kit::Window& window, double x, double y) {
  return kittest::pixelAt(*window.snapshot(), x, y);
}

void AppHarness::resetApplicationState() {
  // The status bar's timer is stopped before the renderer and the controller are reset, so it
  // cannot fire into them half way.
  if (auto timer = ScreenOperations::timerForstatusBar()) timer->invalidate();
  UIRenderer::sharedUIRenderer().reset();
  Controller::sharedController().reset();
  // Screens are built from the program's registry, as at the program's start.
  ActionMap::install();
  MeterNavigationID::sharedManager().reset();
  NavigationController::setRepeatBlock(0);
  SplashScreen::resetFirstInstanceForTesting();
  UpdateManager::sharedManager() = UpdateManager();
  kit::Application::shared().setDelegate(nullptr);
  kit::Application::shared().setMainMenu(nullptr);
  kit::URLOpener::setHandler({});
  // No test reaches the machine's printers: a stand-in without any, until a test sets its own.
  kit::PrintService::setShared(std::make_unique<kit::RecordingPrintService>());
  GlobalVariableClass::sharedGlobalVariableClass().resetForTesting();
  // Copies a fresh object into the shared one, so references to the singleton stay valid.
  stDeviceObject::sharedDevObj().copyFrom(*std::make_unique<stDeviceObject>());
  CReportSettingVO::setToDefaultSetting(CReportSettingVO::Instance());
}

bool AppHarness::replaceText(kit::TextField& field, const std::string& text) {
  if (!click(field)) return false;
  kit::Window& window = *field.window();
  // Control+A selects the old text, so the typed characters take its place; without it they would
  // be added to it.
  kit::EventInjector::pressCharacter(window, "a", kit::ModifierControl);
  kit::EventInjector::typeText(window, text);
  return true;
}

void AppHarness::inPopup(std::function<void()> steps) {
  // Call this before the click that opens the popup: the steps wait in the queue until the popup's
  // modal run takes them up. If the loop runs earlier, no modal window is found and the test
  // fails. Whatever `steps` refers to must live until then.
  kit::Application::performOnMainThread([steps = std::move(steps)] {
    kit::Window* popup = kit::Application::shared().modalWindow();
    if (popup == nullptr) {
      ADD_FAILURE() << "no popup runs";
      return;
    }
    steps();
    // A popup that ended is hidden; its modal run ends after this event.
    if (popup->isVisible()) {
      ADD_FAILURE() << "the popup is still open";
      // Without this the modal run would go on and the click that opened the popup would not
      // return.
      kit::EventInjector::pressKey(*popup, kit::Key::Escape);
    }
  });
}

bool AppHarness::clickListEntry(kit::ComboBox& list, int index) {
  if (!click(list)) return false;
  kit::Window* popup = list.popupWindow();
  if (popup == nullptr) return false;
  // Window coordinates run upwards while entries are counted from the top, and the half aims at
  // the middle of a row. With a height of 100, rows of 20 and entry 2 first visible, entry 3 is
  // clicked at 100 - 1.5 * 20 = 70. The entry must be scrolled into view, or the point falls
  // outside the popup.
  const double row = popup->contentRect().height - (index - list.firstVisibleItem() + 0.5) * list.rowHeight();
  return click(*popup, {popup->contentRect().width / 2, row});
}

}  // namespace vantrel::testing
