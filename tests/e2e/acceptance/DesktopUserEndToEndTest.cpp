// The real program on an X server of the test's own, used the ways desktop users use it: a
// keyboard layout with dead keys (typed through GTK's input method), the keyboard alone for an
// alert, a screen reader's view of it over an accessibility bus the test starts (AT-SPI), a
// display at twice the scale and a laptop's 1366 x 768 screen, also with a desktop's panels. devhubd serves a simulated meter
// that is set up; pictures of the screen are kept as artefacts.
#include <gtest/gtest.h>

#include <cairo.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CommaLocale.h"
#include "ProcessStatus.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "EndToEndFixture.h"
#include "FileBytes.h"
#include "LogSocket.h"
#include "RequiredTools.h"
#include "TableFragments.h"
#include "TestHttpsServer.h"
#include "UpdatePackages.h"
#include "VantrelBuildPaths.h"
#include "XMLparser.h"

// Last: Xlib's macros would reach into the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

const std::string kProbe = VANTREL_SOURCE_DIR "/tests/e2e/acceptance/accessible_probe.py";
// The application bundle made for the tests with the other region's string tables.
const char* const kOtherRegionBundle = OTHER_REGION_BUNDLE;

// A rectangle of the screen, from its top-left corner.
struct ScreenArea {
  long x, y, width, height;
};

class DesktopUserEndToEnd : public EndToEndFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap", "/usr/bin/dbus-daemon",
                              "/usr/libexec/at-spi2-registryd", "/usr/bin/python3"}));
    root_ = server_.root();
    ASSERT_NO_FATAL_FAILURE(layout_.layOut(root_, screen_));
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
  }

  void TearDown() override {
    std::error_code ignored;
    if (panels_) XCloseDisplay(panels_);
    keepScreenOnFailure();
    if (program_) {
      fs::copy_file(root_ / "program.log", layout_.artefacts / "program.log", fs::copy_options::overwrite_existing, ignored);
      program_->signal(SIGTERM);
      program_->wait(30000);
    }
    for (auto* process : {registry_.get(), accessibilityBus_.get()}) {
      if (!process) continue;
      process->signal(SIGTERM);
      process->wait(10000);
    }
    if (meter_) meter_->quit();
    if (server_.running()) { EXPECT_EQ(0, server_.stop()) << server_.log(); }
    unsetenv("VANTREL_USB_BUS");
  }

  // An accessibility bus of the test's own and its registry; its address, "" when it failed.
  std::string startAccessibilityBus() {
    accessibilityBus_ = std::make_unique<ChildProcess>();
    if (!accessibilityBus_->start("/usr/bin/dbus-daemon", {"--config-file=/usr/share/defaults/at-spi2/accessibility.conf",
                                                           "--nofork", "--print-address=1"})) {
      return "";
    }
    if (!accessibilityBus_->waitForOutput("\n", kWaitMs)) return "";
    std::smatch address;
    const std::string output = accessibilityBus_->output();
    if (!std::regex_search(output, address, std::regex("unix:[^\\n]+"))) return "";
    registry_ = std::make_unique<ChildProcess>();
    if (!registry_->start("/usr/libexec/at-spi2-registryd", {}, busEnvironment(address.str()))) return "";
    if (!registry_->waitForOutput("running", kWaitMs)) return "";
    return address.str();
  }

  // The accessibility bus serves as the session bus too, so nothing reaches the machine's own.
  static ChildProcess::Environment busEnvironment(const std::string& address) {
    return {{"AT_SPI_BUS_ADDRESS", address}, {"DBUS_SESSION_BUS_ADDRESS", address}, {"NO_AT_BRIDGE", std::nullopt}};
  }

  // Runs the accessibility probe's `steps` on `bus`, each allowed `stepSeconds` (to find its
  // object, or for names:: to walk every window, which takes long on a loaded machine): its exit
  // status, and what it printed up to its end or the end of its steps' time.
  static int probe(const std::string& bus, const std::vector<std::string>& steps, std::string& output,
                   int stepSeconds = 90) {
    std::vector<std::string> arguments = {"-u", kProbe, std::to_string(stepSeconds)};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    const int waitMs = (static_cast<int>(steps.size()) * stepSeconds + 60) * 1000;
    return ChildProcess::run("/usr/bin/python3", arguments, busEnvironment(bus), output, waitMs);
  }

  // Xvfb of `size`, the program on it (with `extra` environment and `arguments`), a meter
  // plugged in and read. With `accessible`, an accessibility bus on that display that the
  // program joins.
  void startProgram(const std::string& size, ChildProcess::Environment extra = {}, bool accessible = false,
                    const std::vector<std::string>& arguments = {}) {
    ASSERT_NO_FATAL_FAILURE(startProgramWithoutMeter(size, std::move(extra), accessible, arguments));
    ASSERT_NO_FATAL_FAILURE(plugInMeter());
  }

  // The same up to the meter: the program comes up with no meter plugged in.
  void startProgramWithoutMeter(const std::string& size, ChildProcess::Environment extra = {}, bool accessible = false,
                                const std::vector<std::string>& arguments = {}) {
    std::string error;
    screen_.setScreenSize(size);
    ASSERT_TRUE(screen_.startDisplay(error)) << error;
    if (workArea_) { ASSERT_NO_FATAL_FAILURE(reserveWorkArea(*workArea_)); }
    if (accessible) {
      // The registry watches the keyboard of the display: it starts once the display is there.
      accessibilityAddress_ = startAccessibilityBus();
      ASSERT_FALSE(accessibilityAddress_.empty()) << "no accessibility bus: " << (accessibilityBus_ ? accessibilityBus_->output() : "");
      for (const auto& [name, value] : busEnvironment(accessibilityAddress_)) extra[name] = value;
    }
    ChildProcess::Environment environment = programEnvironment({{"GTK_IM_MODULE", "gtk-im-context-simple"}});
    for (const auto& [name, value] : extra) environment[name] = value;
    program_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(program_->start("/bin/sh", loggedStart(kProgram, root_ / "program.log", arguments), environment));
    ASSERT_TRUE(screen_.waitForWindow(kMainWindow, kWaitMs)) << "the program did not come up";
    // Printing, PDF reading, transfers and archives are loaded when first used, not at the start.
    EXPECT_EQ(std::set<std::string>{},
              loadedLibraries(program_->pid(), {"libcups.so", "libpoppler", "libcurl", "libarchive.so", "libcrypto.so"}));
  }

  // The meter of the scenario plugged in; waits until the status bar says `status` (the meter read).
  void plugInMeter(const std::string& status = "Meter connected") {
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(layout_.bus, "meter1", layout_.scenario.string())) << meter_->output();
    // The status bar tells a meter read: `status`; "Meter connected" also when it asks for the
    // update a service offers.
    ASSERT_TRUE(screen_.waitFor([&](const ScreenControl& c) {
      return c.type == "kit::Label" && (c.text == status || (status == "Meter connected" && c.text == "Meter update needed"));
    }, kWaitMs)) << "the meter was not read";
  }

  // What a desktop's panels leave of the screen, told on the root window as a window manager
  // tells it (the manager's check window, its hints, the work area of the one desktop); the
  // connection holding the check window stays open until the test ends.
  void reserveWorkArea(const ScreenArea& area) {
    panels_ = XOpenDisplay(screen_.display().c_str());
    ASSERT_NE(panels_, nullptr);
    const Window root = DefaultRootWindow(panels_);
    auto atom = [&](const char* name) { return XInternAtom(panels_, name, False); };
    auto set = [&](Window window, const char* name, Atom type, const auto& values) {
      XChangeProperty(panels_, window, atom(name), type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                      static_cast<int>(values.size()));
    };
    Window check = XCreateSimpleWindow(panels_, root, 0, 0, 1, 1, 0, 0, 0);
    set(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, std::vector<Window>{check});
    set(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, std::vector<Window>{check});
    set(root, "_NET_SUPPORTED", XA_ATOM, std::vector<Atom>{atom("_NET_WORKAREA"), atom("_NET_CURRENT_DESKTOP"), atom("_NET_NUMBER_OF_DESKTOPS")});
    set(root, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, std::vector<long>{1});
    set(root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, std::vector<long>{0});
    set(root, "_NET_WORKAREA", XA_CARDINAL, std::vector<long>{area.x, area.y, area.width, area.height});
    XSync(panels_, False);
  }

  // Create Reports with the Snapshot report picked, so that View on Screen is on.
  void openCreateReportsWithOneReport() {
    ASSERT_NO_FATAL_FAILURE(clickText("Reports", "kit::Button"));
    ASSERT_TRUE(screen_.waitForText("Snapshot", "CustomLabel", kWaitMs)) << "no create reports screen";
    ASSERT_NO_FATAL_FAILURE(pickReport("Snapshot", true));
  }

  // Waits for the report viewer: its page counter ("1 / 2") shows.
  bool viewerShows() {
    return screen_.waitFor([](const ScreenControl& c) { return std::regex_match(c.text, std::regex("[0-9]+ / [0-9]+")); }, kWaitMs)
        .has_value();
  }

  // Turns the tile of the report named `name` on Create Reports on or off.
  void pickReport(const std::string& name, bool on) {
    ASSERT_TRUE(screen_.chooseReport(name, on, kWaitMs)) << screen_.lastOutput();
  }

  // The meter reads a patient whose insulin is given per serving with one amount all day, the
  // program shows the Meter Settings report of it; what the program wrote on its output, and
  // what reached the system log.
  void showTheMeterSettingsReport(const std::vector<std::string>& arguments, std::string& output, std::vector<std::string>& systemLog) {
    layout_.meter.foodUnits = 1;
    layout_.meter.servingsRatio.last = 0;
    ASSERT_TRUE(writeDosaltoScenario(layout_.scenario, layout_.meter));
    LogSocket log(root_.string());
    ASSERT_TRUE(log.bound());
    ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, false, arguments));
    ASSERT_NO_FATAL_FAILURE(openCreateReportsWithOneReport());
    ASSERT_NO_FATAL_FAILURE(pickReport("Meter Settings", true));
    ASSERT_NO_FATAL_FAILURE(pickReport("Snapshot", false));
    ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
    ASSERT_TRUE(viewerShows()) << "the viewer did not open";
    shoot("meter-settings");
    // What the program logged is written once it has ended.
    program_->signal(SIGTERM);
    program_->wait(30000);
    program_.reset();
    output = readBytes(root_ / "program.log");
    std::ofstream(layout_.artefacts / "program.log") << output;
    systemLog = log.receiveWaiting();
  }

  void everyControlOnTheScreen(int width, int height, const std::string& scale);

  // What has the keyboard, as a screen reader reads it ("focused <role> "<name>"" lines).
  std::string focused() {
    std::string output;
    probe(accessibilityAddress_, {"focused::"}, output, 10);
    return output;
  }

  // Presses Tab until `wanted` has the keyboard (60 presses at most); what has it then. Each press
  // is waited for (the keyboard leaves what had it) before the look: a look taken before the
  // program read the key sees the stop before, and the loop would end with the keyboard one stop
  // past `wanted`.
  std::string tabUntil(const std::string& wanted) {
    std::string focus = focused();
    for (int i = 0; i < 60 && focus.find(wanted) == std::string::npos; ++i) {
      const std::string before = focus;
      if (!screen_.key("Tab")) return "Tab could not be pressed: " + screen_.lastOutput();
      screen_.waitUntil([&] { return (focus = focused()) != before; }, kWaitMs);
    }
    return focus;
  }

  std::optional<ScreenArea> workArea_;
  Display* panels_ = nullptr;
  std::string accessibilityAddress_;
  DevhubdServer server_;
  std::unique_ptr<ChildProcess> program_, accessibilityBus_, registry_;
  std::unique_ptr<DosaltoSimMeter> meter_;
};

// A German or French user's dead keys compose in the patient's name; an alert with one button
// goes with Return.
TEST_F(DesktopUserEndToEnd, DeadKeysComposeInThePatientNameAndReturnClosesAnAlert) {
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024"));
  // A layout with dead keys (the US international one: ' and " are dead acute and diaeresis).
  std::string output;
  ASSERT_EQ(0, ChildProcess::run("/usr/bin/setxkbmap", {"-display", screen_.display(), "us", "-variant", "intl"}, {}, output)) << output;
  // The patient's first name on Create Reports.
  ASSERT_NO_FATAL_FAILURE(clickText("Reports", "kit::Button"));
  ASSERT_TRUE(screen_.waitForText("Patient name on reports", "CustomLabel", kWaitMs));
  auto field = screen_.waitForText("Maria", "CustomTextField", kWaitMs);
  ASSERT_TRUE(field) << "no first name field";
  ASSERT_TRUE(screen_.click(*field));
  ASSERT_TRUE(screen_.key("ctrl+a"));
  for (const char* key : {"dead_acute", "e", "dead_diaeresis", "u"}) ASSERT_TRUE(screen_.key(key)) << key << ": " << screen_.lastOutput();
  EXPECT_TRUE(screen_.waitForText("\u00E9\u00FC", "CustomTextField", kWaitMs)) << "the field does not hold the composed letters";
  shoot("1-composed-name");

  // Help -> Check for Updates...: the service is not there, a one-button alert says so.
  auto help = screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Help"; }, kWaitMs);
  ASSERT_TRUE(help);
  std::optional<ScreenControl> item;
  ASSERT_TRUE(screen_.waitUntil([&] {
    if ((item = screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Check for Updates..." && c.state == "enabled"; }, 0))) return true;
    screen_.click(*help);
    return (item = screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Check for Updates..." && c.state == "enabled"; }, 10000)).has_value();
  }, kWaitMs)) << "no Check for Updates item";
  ASSERT_TRUE(screen_.click(*item));
  auto ok = screen_.waitForText("OK", "CustomButton", kWaitMs);
  ASSERT_TRUE(ok) << "no alert";
  shoot("2-alert");
  ASSERT_TRUE(screen_.key("Return"));
  EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.find("OK", "CustomButton"); }, kWaitMs)) << "Return left the alert open";
}

// A screen reader finds View on Screen by its name and role, presses it, and finds the viewer's
// Print button; where it says the button is, the program shows it.
TEST_F(DesktopUserEndToEnd, AScreenReaderFindsAndPressesViewOnScreenAndFindsPrint) {
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  const std::string bus = accessibilityAddress_;
  ASSERT_NO_FATAL_FAILURE(openCreateReportsWithOneReport());
  auto view = screen_.waitForText("View on Screen", "CustomButton", kWaitMs);
  ASSERT_TRUE(view);
  shoot("1-create-reports");
  // Where the navigation panel shows its items before the viewer replaces the screen.
  std::map<std::string, ScreenControl> items;
  for (const char* item : {"Create Reports", "Report Set-up"}) {
    auto label = screen_.waitForText(item, "kit::Label", kWaitMs);
    ASSERT_TRUE(label) << item;
    items.emplace(item, *label);
  }
  std::string output;
  const int status = probe(bus,
                           {"find:page tab:Reports", "find:page tab:Meter", "find:toggle button:Snapshot",
                            "find:list item:Create Reports", "find:list item:Report Set-up",
                            "press:push button:View on Screen", "find:push button:Print"},
                           output);
  std::ofstream(layout_.artefacts / "probe.txt") << output;
  ASSERT_EQ(0, status) << output;
  std::smatch found;
  // The mode on show is the selected tab and the chosen report's tile is on.
  struct Expected {
    const char* object;
    bool on;
    const char* state;
  };
  for (const Expected& e : {Expected{"page tab \"Reports\"", true, "selected"}, Expected{"page tab \"Meter\"", false, "selected"},
                            Expected{"toggle button \"Snapshot\"", true, "checked"}}) {
    ASSERT_TRUE(std::regex_search(output, found, std::regex(std::string("find ") + e.object + " -?\\d+ -?\\d+ \\d+ \\d+ (\\S+)")))
        << e.object << "\n" << output;
    const bool has = ("," + found[1].str() + ",").find("," + std::string(e.state) + ",") != std::string::npos;
    EXPECT_EQ(has, e.on) << e.object << " " << e.state << "\n" << output;
  }
  // The navigation panel's items are a list's items, where the panel draws them.
  for (const auto& [item, label] : items) {
    ASSERT_TRUE(std::regex_search(output, found, std::regex(std::string("find list item \"") + item + "\" (-?\\d+) (-?\\d+)"))) << output;
    EXPECT_EQ(std::stoi(found[1]), label.x) << item << "\n" << output;
    EXPECT_EQ(std::stoi(found[2]), label.y) << item << "\n" << output;
  }
  ASSERT_TRUE(std::regex_search(output, found, std::regex("press push button \"View on Screen\" (-?\\d+) (-?\\d+) (\\d+) (\\d+) (\\S+)"))) << output;
  EXPECT_EQ(std::stoi(found[1]), view->x) << output;
  EXPECT_EQ(std::stoi(found[2]), view->y) << output;
  EXPECT_NE(found[5].str().find("enabled"), std::string::npos) << output;
  EXPECT_NE(found[5].str().find("focusable"), std::string::npos) << output;
  // Pressed through AT-SPI, the viewer came up with its Print button where the screen reader
  // found it. Create Reports has a Print button of its own that the map may still show for a
  // moment, so the wait is for a Print at the reader's place.
  ASSERT_TRUE(std::regex_search(output, found, std::regex("find push button \"Print\" (-?\\d+) (-?\\d+) (\\d+) (\\d+)"))) << output;
  const int printX = std::stoi(found[1]), printY = std::stoi(found[2]);
  auto print = screen_.waitFor([&](const ScreenControl& c) { return c.text == "Print" && c.x == printX && c.y == printY; }, kWaitMs);
  EXPECT_TRUE(print) << "no Print shown where the screen reader found it\n" << output;
  shoot("2-viewer");
}

// Create Reports and the viewer on a screen of `width` x `height` at GDK_SCALE `scale`: the
// controls at the bottom of the window are inside the work area (the screen, or what the panels
// of workArea_ leave) and work.
void DesktopUserEndToEnd::everyControlOnTheScreen(int width, int height, const std::string& scale) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  ASSERT_NO_FATAL_FAILURE(startProgram(size, {{"GDK_SCALE", scale}}));
  const ScreenArea area = workArea_.value_or(ScreenArea{0, 0, width, height});
  auto expectInside = [&](const ScreenControl& control, const std::string& text) {
    EXPECT_GE(control.x, area.x) << text;
    EXPECT_GE(control.y, area.y) << text;
    EXPECT_LE(control.x + control.width, area.x + area.width) << text;
    EXPECT_LE(control.y + control.height, area.y + area.height) << text;
  };
  ASSERT_NO_FATAL_FAILURE(openCreateReportsWithOneReport());
  const std::string picture = "create-reports-" + size + "-scale-" + scale + (workArea_ ? "-panels" : "");
  shoot(picture);
  for (const char* text : {"View on Screen", "Meter connected"}) {
    auto control = screen_.waitForText(text, "", kWaitMs);
    ASSERT_TRUE(control) << text;
    expectInside(*control, text);
  }
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  // The viewer's page counter first: Create Reports has a Print button of its own.
  ASSERT_TRUE(viewerShows()) << "the viewer did not open";
  auto print = screen_.waitForText("Print", "", kWaitMs);
  ASSERT_TRUE(print) << "the viewer has no Print";
  expectInside(*print, "Print");
  shoot(picture + "-viewer");
}

// At twice the scale the screens are drawn with twice the pixels.
TEST_F(DesktopUserEndToEnd, TwiceTheScaleShowsEveryControl) { everyControlOnTheScreen(2600, 1800, "2"); }

// On a laptop's 1366 x 768 screen the window is scaled to fit.
TEST_F(DesktopUserEndToEnd, ASmallScreenShowsEveryControl) { everyControlOnTheScreen(1366, 768, "1"); }

// The same screen with a desktop's top bar (27 points) and bottom panel (41 points): the window
// keeps inside what they leave.
TEST_F(DesktopUserEndToEnd, ASmallScreenWithPanelsShowsEveryControlInsideTheWorkArea) {
  workArea_ = ScreenArea{0, 27, 1366, 768 - 27 - 41};
  everyControlOnTheScreen(1366, 768, "1");
}

// A screen reader on Create Reports and in the viewer: every control on show (the navigation
// list's items, the report tiles, the fields, the viewer's buttons and pictures) has a name no
// other control has, and the snapshot page on screen reads as text: the meter's five readings of
// the last days, their count and the highest, as a person sees them on the page.
TEST_F(DesktopUserEndToEnd, AScreenReaderReadsTheSnapshotOnScreenAndTellsEveryControlByName) {
  // The meter holds five glucose readings of the days before today, one a day at 8 in the morning.
  DosaltoMeterModel model;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(layout_.scenario.string(), model, error)) << error;
  DosaltoResult reading;
  for (const DosaltoResult& result : model.results) {
    if (result.type == 0) {
      reading = result;
      break;
    }
  }
  ASSERT_GE(reading.rest.size(), 6u) << "the scenario has no glucose reading to copy";
  model.results.clear();
  const int values[] = {95, 143, 201, 120, 188};
  const time_t now = time(nullptr);
  for (int i = 0; i < 5; ++i) {
    const time_t day = now - (i + 1) * 86400;
    struct tm local {};
    localtime_r(&day, &local);
    reading.recordNumber = i + 1;
    reading.month = local.tm_mon + 1, reading.day = local.tm_mday, reading.year = local.tm_year % 100;
    reading.hour = 8, reading.minute = 0;
    reading.rest[5] = std::to_string(values[i]);
    model.results.push_back(reading);
  }
  ASSERT_TRUE(writeDosaltoScenario(layout_.scenario.string(), model));

  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_NO_FATAL_FAILURE(openCreateReportsWithOneReport());
  ASSERT_TRUE(screen_.waitForText("View on Screen", "CustomButton", kWaitMs));
  std::string output;
  int status = probe(accessibilityAddress_, {"find:push button:View on Screen", "find:list item:Report Set-up", "names::"}, output);
  std::ofstream(layout_.artefacts / "probe-create-reports.txt") << output;
  EXPECT_EQ(0, status) << output;
  for (const char* control : {"text \"First name\"", "text \"Middle initial\"", "text \"Last name\"", "text \"High target\"",
                              "push button \"Choose start date\"", "push button \"Choose end date\"", "toggle button \"Meter Settings\"",
                              "list item \"Create Reports\""}) {
    EXPECT_NE(output.find("control " + std::string(control)), std::string::npos) << control << "\n" << output;
  }
  shoot("1-create-reports");

  status = probe(accessibilityAddress_,
                 {"press:push button:View on Screen", "find:push button:Next page", "find:label:Page 1 of 1", "names::",
                  "read:document frame:Snapshot"},
                 output);
  std::ofstream(layout_.artefacts / "probe-viewer.txt") << output;
  shoot("2-viewer");
  ASSERT_EQ(0, status) << output;
  for (const char* control : {"push button \"Close\"", "push button \"Previous page\"", "push button \"Print\""}) {
    EXPECT_NE(output.find("control " + std::string(control)), std::string::npos) << control << "\n" << output;
  }
  // The page counter is a text, not a button.
  EXPECT_EQ(output.find("control push button \"Page 1 of 1\""), std::string::npos) << output;
  // The page's own words and figures, line by line as drawn.
  for (const char* line : {"line \"Snapshot\"", "line \"Number of readings 5\"", "line \"Highest 201 mg/dL\"", "line \"Lowest 95 mg/dL\""}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
  // The historical figures as a table: each period heads its own column, the figures in rows.
  for (const char* part : {"header 0 \"Statistic\"", "header 1 \"30 days\"", "header 2 \"90 days\"",
                           "\"Highest\" | \"201\" | \"201\"",
                           "\"Days without readings\" | \"25\" | \"85\""}) {
    EXPECT_NE(output.find(part), std::string::npos) << part << "\n" << output;
  }
}

// ---- The screen reader's walk: every screen, editor, popup and alert of the program looked at
// through AT-SPI, as a screen reader looks at it. On each, every control on show must have a
// name, and no name may show twice in one window: a blind user could not tell those apart. No
// name may be only a state or a value ("On", "Row 3: Off", a figure, a unit, a date range), and
// every table of a report page has one column header per column.

// A screen of the walk: the navigation item that leads to it, a view class it shows and, where
// it has switches, the toggle buttons a screen reader finds there by what they switch; probe
// steps for other controls it must have.
struct WalkedScreen {
  const char* item;
  const char* view;
  std::vector<const char*> switches = {};
  std::vector<const char*> controls = {};
};

// The meter's screens and editors, in the order of the navigation panel.
const WalkedScreen kMeterScreens[] = {
    {"Patient", "Profile"},
    {"Meter Settings", "Settings"},
    {"Logbook", "InsulinSettingView"},
    {"Insulin", "InsulinSettingView", {"Insulin logging"}},
    {"Notes", "NotesComponent", {"Notes on the meter"}},
    {"Reminders", "ReminderComponent", {"Row 1: Reminder", "Row 2: Reminder"}},
    {"Personalization", "PersonalizationView"},
    {"Themes", "PersonalizationView"},
    {"Weekly Pattern", "WeeklyPatterns", {"Weekly pattern messages"}},
    // The access code's field is named by what it takes, the paragraph above it describes it.
    {"Dose Increment", "DoseIncreView", {}, {"about:text:Access code"}},
    {"Backup and Restore", "BackUpScreenView"},
};

// The day `offset` days from today as strftime writes it in `format` (in the C locale: English
// names), as the reports name the days of their period.
std::string periodDay(int offset, const char* format) {
  const time_t day = time(nullptr) + offset * 86400;
  struct tm local {};
  localtime_r(&day, &local);
  char text[64];
  strftime(text, sizeof text, format, &local);
  return text;
}

// The reports the viewer shows, as Create Reports calls their tiles.
const char* const kViewerReports[] = {"Snapshot", "Modal Day", "Logbook", "Daily Statistics", "Meal Event Averages",
                                      "Meter Settings"};

// The report set-up's screens.
const WalkedScreen kReportSetUpScreens[] = {
    {"Report Set-up", "ReportSetView"},
    {"Time Frame", "TimeFramePreferenceView", {}, {"find:combo box:Time frame of the reports"}},
    {"Glucose Targets", "GlucoseTargetPreferenceView"},
    {"Auto-Save", "AutoSavePreferenceView"},
    {"Print Color", "PrintColorView"},
    {"Quick Print", "QuickPrintView"},
};

// A step of a guided path: the button that leads there and a view class the step shows.
struct GuidedStep {
  const char* button;
  const char* view;
};

// A part of an object as the probe read it out ("part <role> "<name>" x y width height <states>").
struct ReadPart {
  std::string role, name, states;
};

std::vector<ReadPart> readParts(const std::string& output) {
  static const std::regex part("part (.+?) \"(.*)\" -?\\d+ -?\\d+ \\d+ \\d+ (\\S*)");
  std::vector<ReadPart> parts;
  std::istringstream lines(output);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, part)) parts.push_back({m[1], m[2], m[3]});
  }
  return parts;
}

class ScreenReaderWalk : public DesktopUserEndToEnd {
 protected:
  // Keeps what the probe said of a look at `what` and a picture of the screen, as
  // <kind>-<what>.txt and .png (each mark that is not a letter or a digit a dash).
  void keepLook(const std::string& kind, std::string what, const std::string& output) {
    for (char& c : what) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    }
    std::ofstream(layout_.artefacts / (kind + "-" + what + ".txt")) << output;
    shoot(kind + "-" + what);
  }

  // The probe's look at every window on show, after `steps` (probe steps that find or press
  // what this look is about): every control named, no name twice in a window. Its lines and a
  // picture are kept under `where`; a failure names the window and the controls. Returns what the
  // probe said.
  std::string expectEveryControlNamed(const std::string& where, const std::vector<std::string>& steps = {}) {
    std::vector<std::string> walk = steps;
    walk.push_back("names::");
    std::string output;
    const int status = probe(accessibilityAddress_, walk, output);
    keepLook("names", where, output);
    EXPECT_EQ(0, status) << where << ":\n" << faultsIn(output);
    return output;
  }

  // Opens the popup of the control of `role` and `name` (a drop-down, a date's calendar button)
  // as a screen reader presses it: the keyboard lands in it, on something named, and every object
  // of its window that can take the keyboard has a name. Escape closes it again. The probe's lines
  // and a picture are kept under `where`.
  void expectPopupNamed(const std::string& where, const std::string& role, const std::string& name) {
    std::string output;
    const int status = probe(accessibilityAddress_, {"popup:" + role + ":" + name}, output);
    keepLook("popup", where + " " + name, output);
    EXPECT_EQ(0, status) << where << ", the popup of " << name << ":\n" << output;
    if (output.find("disabled \"") != std::string::npos) return;  // a control that is off opened nothing
    ASSERT_TRUE(screen_.key("Escape")) << screen_.lastOutput();
    ASSERT_TRUE(screen_.waitUntil([&] { return !showsPopupList(); }, kWaitMs)) << "Escape left the popup of " << name << " open";
  }

  // Every popup the controls `named` lists (a names:: look at a screen) open: each drop-down's
  // list and each date's calendar, the calendars checked for the date they set.
  void expectEveryPopupNamed(const std::string& where, const std::string& named) {
    static const std::regex opener("^control (combo box|push button) \"(.*)\" in window \".*\"$");
    static const std::regex dateButton("Choose .* date");
    std::istringstream lines(named);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, opener) || (m[1] == "push button" && !std::regex_match(m[2].str(), dateButton))) continue;
      if (m[1] == "push button") {
        ASSERT_NO_FATAL_FAILURE(expectCalendarSets(where, m[2], dateSetBy(m[2]), "Escape"));
      } else {
        ASSERT_NO_FATAL_FAILURE(expectPopupNamed(where, m[1], m[2]));
      }
    }
  }

  // Gives the popup window that shows the button `button` the keyboard, as a window manager gives
  // it a window that comes up (the test's X server has none); sets `title` to the popup's.
  void giveKeyboardToPopupWith(const std::string& button, std::string& title) {
    const auto shown = screen_.waitForText(button, "kit::Button", kWaitMs);
    ASSERT_TRUE(shown) << "no popup with " << button;
    title = shown->window;
    const std::vector<unsigned long> windows = screen_.waitForWindowsTitled(ScreenDriver::titlePattern(title), kWaitMs);
    ASSERT_EQ(windows.size(), 1u) << "no one window titled " << title;
    ASSERT_TRUE(screen_.focus(windows.front())) << screen_.lastOutput();
  }

  // The date a calendar button's calendar sets, as its field is called ("Choose end date": "End date").
  static std::string dateSetBy(const std::string& button) {
    const std::map<std::string, std::string> dates = {{"Choose start date", "Start date"}, {"Choose end date", "End date"}};
    const auto found = dates.find(button);
    return found == dates.end() ? "<no date for " + button + ">" : found->second;
  }

  // Opens the calendar of the button `opener` (of the window titled `window` when given) as a
  // screen reader presses it: the keyboard lands in the calendar, which is called `date`, the date
  // it sets; its days, one of them chosen, each have a name, and so have its title and the seven
  // weekdays over its columns. `close` ("Escape", or "Return" to pick the chosen day) closes it
  // again. The probe's lines and a picture are kept under `where`; the parts read are returned.
  std::vector<ReadPart> expectCalendarSets(const std::string& where, const std::string& opener, const std::string& date,
                                           const std::string& close, const std::string& window = "") {
    std::string output;
    std::vector<std::string> steps = {"popup:push button:" + opener, "parts:calendar:" + date};
    if (!window.empty()) steps.insert(steps.begin(), "in::" + window);
    const int status = probe(accessibilityAddress_, steps, output);
    keepLook("calendar", where + " " + opener, output);
    EXPECT_EQ(0, status) << where << ", the calendar of " << opener << ":\n" << output;
    EXPECT_NE(output.find("popup calendar \"" + date + "\" "), std::string::npos)
        << where << ": the keyboard is not in a calendar called \"" << date << "\", the date " << opener << " sets:\n" << output;
    const std::vector<ReadPart> parts = readParts(output);
    int days = 0, chosen = 0, titles = 0, weekdays = 0;
    for (const ReadPart& part : parts) {
      EXPECT_FALSE(part.name.empty()) << where << ": an unnamed " << part.role << " in the calendar of " << opener;
      days += part.role == "table cell";
      chosen += part.role == "table cell" && ("," + part.states + ",").find(",selected,") != std::string::npos;
      titles += part.role == "label";
      weekdays += part.role == "column header";
    }
    EXPECT_GE(days, 28) << where << ", the calendar of " << opener << ":\n" << output;
    EXPECT_LE(days, 31) << where << ", the calendar of " << opener;
    EXPECT_EQ(chosen, 1) << where << ", the calendar of " << opener;
    EXPECT_EQ(titles, 1) << where << ", the calendar of " << opener;
    EXPECT_EQ(weekdays, 7) << where << ", the calendar of " << opener;
    if (!close.empty()) {
      EXPECT_TRUE(screen_.key(close)) << screen_.lastOutput();
      EXPECT_TRUE(screen_.waitUntil([&] { return !showsClass("kit::MonthCalendar"); }, kWaitMs))
          << close << " left the calendar of " << opener << " open";
    }
    return parts;
  }

  // True while a drop-down's list or a calendar shows.
  bool showsPopupList() {
    return !screen_.all([](const ScreenControl& c) { return c.type == "kit::MonthCalendar" || c.type == "kit::ComboList::Row"; }).empty();
  }

  // The states the probe's line starting with `found` lists (comma-separated), or "missing".
  static std::string statesIn(const std::string& output, const std::string& found) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(found, 0) == 0) return line.substr(line.find_last_of(' ') + 1);
    }
    return "missing";
  }

  // The probe's fault lines, or all it said when it found none (a step that failed).
  static std::string faultsIn(const std::string& output) {
    std::istringstream lines(output);
    std::string faults;
    for (std::string line; std::getline(lines, line);) {
      for (const char* fault : {"unnamed ", "twice ", "missing ", "untitled ", "value ", "headers ", "empty header ", "no cell ",
                                "shape ", "went: "}) {
        if (line.rfind(fault, 0) == 0) faults += line + "\n";
      }
    }
    return faults.empty() ? output : faults;
  }

  // Presses the control of `role` and `name` as a screen reader does.
  // Takes pictures of the screen until the open calendar shows in one: its frame line drawn at its
  // left edge, its corner white (a calendar mapped but not drawn yet shows what lies behind).
  void shootCalendar(const std::string& picture) {
    const auto calendar = screen_.waitFor([](const ScreenControl& c) { return c.type == "kit::MonthCalendar"; }, kWaitMs);
    ASSERT_TRUE(calendar) << "no calendar";
    const std::string path = (layout_.artefacts / (picture + ".png")).string();
    const auto drawn = [&] {
      if (!screen_.screenshot(path)) return false;
      cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
      const auto grey = [shot](int x, int y) {
        const unsigned char* row = cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot);
        const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
        return static_cast<int>(((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff)) / 3;
      };
      const bool shown = cairo_surface_status(shot) == CAIRO_STATUS_SUCCESS &&
                         grey(calendar->x, calendar->centreY()) < 200 && grey(calendar->x + 3, calendar->y + 3) == 255;
      cairo_surface_destroy(shot);
      return shown;
    };
    EXPECT_TRUE(screen_.waitUntil(drawn, kWaitMs)) << "the calendar never showed on the screen";
  }
  // Opens the start date's calendar of the screen on show, takes a picture and closes it again.
  void openStartCalendarAndShoot(const std::string& picture) {
    press("push button", "Choose start date");
    ASSERT_NO_FATAL_FAILURE(shootCalendar(picture));
    ASSERT_TRUE(screen_.key("Escape")) << screen_.lastOutput();
    ASSERT_TRUE(screen_.waitUntil([&] { return !showsClass("kit::MonthCalendar"); }, kWaitMs)) << "Escape left the calendar open";
  }
  void press(const std::string& role, const std::string& name) {
    std::string output;
    ASSERT_EQ(0, probe(accessibilityAddress_, {"press:" + role + ":" + name}, output)) << output;
  }

  bool showsClass(const std::string& type) {
    return !screen_.all([&](const ScreenControl& c) { return c.type == type; }).empty();
  }

  // Clicks the navigation item of `screen` and waits for its view.
  void goTo(const WalkedScreen& screen) {
    ASSERT_NO_FATAL_FAILURE(clickText(screen.item, "kit::Label"));
    ASSERT_TRUE(screen_.waitUntil([&] { return showsClass(screen.view); }, kWaitMs)) << "no " << screen.view << " after " << screen.item;
  }

  // Waits until no control shows `text`: the popup or alert it was on has gone.
  void waitGone(const std::string& text, const std::string& type = "") {
    ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find(text, type); }, kWaitMs)) << "\"" << text << "\" stays on the screen";
  }

  // Clicks each step's button in turn and walks the step it leads to, each under `path`, its view's class.
  void walkSteps(std::span<const GuidedStep> steps, const std::string& path) {
    for (const GuidedStep& step : steps) {
      ASSERT_NO_FATAL_FAILURE(clickText(step.button, "CustomButton"));
      ASSERT_TRUE(screen_.waitUntil([&] { return showsClass(step.view); }, kWaitMs)) << "no " << step.view << " after " << step.button;
      expectEveryControlNamed(path + " " + step.view);
    }
  }

  // Turns the viewer's pages with Next page, as a screen reader presses it, until the first page
  // of the report `name` shows; answers what the viewer's list of reports calls it ("Daily
  // Statistics : 12/4/2026": a report of several parts lists each), the name of its page.
  std::string showInViewer(const std::string& name) {
    const auto shown = [&] {
      auto list = screen_.waitFor([](const ScreenControl& c) { return c.type == "CustomComboBox"; }, kWaitMs);
      return list ? list->text : std::string();
    };
    const auto counter = [&] {
      auto pages = screen_.waitFor([](const ScreenControl& c) { return std::regex_match(c.text, std::regex("[0-9]+ / [0-9]+")); }, kWaitMs);
      return pages ? pages->text : std::string();
    };
    std::string report = shown();
    for (int page = 0; page < 60 && report.rfind(name, 0) != 0; ++page) {
      const std::string before = counter();
      press("push button", "Next page");
      EXPECT_TRUE(screen_.waitUntil([&] { return counter() != before; }, kWaitMs)) << "Next page stayed on " << before;
      report = shown();
    }
    EXPECT_EQ(report.rfind(name, 0), 0u) << "the viewer never showed " << name;
    return report;
  }

  // Help -> Check for Updates...
  void checkForUpdates() {
    auto help = screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Help"; }, kWaitMs);
    ASSERT_TRUE(help);
    auto isItem = [](const ScreenControl& c) { return c.kind == "menu" && c.text == "Check for Updates..." && c.state == "enabled"; };
    std::optional<ScreenControl> item;
    ASSERT_TRUE(screen_.waitUntil([&] {
      screen_.click(*help);
      return (item = screen_.waitFor(isItem, 10000)).has_value();
    }, kWaitMs)) << "no Check for Updates item";
    ASSERT_TRUE(screen_.click(*item));
  }
};

// The meter mode: each screen and editor of the navigation and the reminder editor; backup and
// restore with the restore's preview and confirmation; the update check's alert when the update
// service is not there.
TEST_F(ScreenReaderWalk, EveryMeterScreenEditorAndAlertNamesEachControlOnce) {
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  // The tab is clicked again until the meter's navigation shows: the window may not have taken
  // the first click yet.
  ASSERT_TRUE(screen_.waitUntil([&] {
    if (auto tab = screen_.find("Meter", "kit::Button")) screen_.click(*tab);
    return screen_.waitForText("Backup and Restore", "kit::Label", 10000).has_value();
  }, kWaitMs)) << "no meter screens";
  for (const WalkedScreen& screen : kMeterScreens) {
    ASSERT_NO_FATAL_FAILURE(goTo(screen));
    // The navigation list is named after the mode, a switch after what it switches.
    std::vector<std::string> steps = {"find:list:Meter screens"};
    for (const char* name : screen.switches) steps.push_back(std::string("find:toggle button:") + name);
    for (const char* step : screen.controls) steps.push_back(step);
    const std::string seen = expectEveryControlNamed(screen.item, steps);
    if (std::string(screen.item) == "Dose Increment") {
      EXPECT_NE(seen.find("described \"Changing the dose increment changes every dose the meter suggests. Enter the access code "
                          "from your healthcare professional to continue.\""),
                std::string::npos) << seen;
    }
  }
  // Backup and Restore: a backup saved, then opened for a restore: its preview and the
  // confirmation, which Cancel closes.
  const fs::path backup = root_ / "home" / "walk.mrx";
  ASSERT_NO_FATAL_FAILURE(clickText("Save Backup", "CustomButton"));
  ASSERT_TRUE(screen_.answerFilePanel("^Save Backup$", backup.string(), kWaitMs)) << "the save panel stays";
  ASSERT_TRUE(screen_.waitUntil([&] { return fs::exists(backup) && fs::file_size(backup) > 0; }, kWaitMs)) << "no backup";
  ASSERT_NO_FATAL_FAILURE(clickText("Restore Settings", "CustomButton"));
  ASSERT_TRUE(screen_.answerFilePanel("^Backup and Restore$", backup.string(), kWaitMs)) << "the open panel stays";
  ASSERT_TRUE(screen_.waitForWindow("Restore Settings", kWaitMs)) << "no preview of the backup";
  expectEveryControlNamed("restore preview", {"find:push button:Restore"});
  press("push button", "Restore");
  ASSERT_TRUE(screen_.waitForText("Replace", "CustomButton", kWaitMs)) << "no confirmation";
  expectEveryControlNamed("restore confirmation", {"find:push button:Replace"});
  press("push button", "Cancel");
  ASSERT_NO_FATAL_FAILURE(waitGone("Replace", "CustomButton"));
  // The reminder editor, opened with Add reminder.
  ASSERT_NO_FATAL_FAILURE(goTo({"Reminders", "ReminderComponent"}));
  ASSERT_NO_FATAL_FAILURE(clickText("Add reminder", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Add", "CustomButton", kWaitMs)) << "no reminder editor";
  expectEveryControlNamed("reminder editor");
  // No update service answers: an alert says so.
  ASSERT_NO_FATAL_FAILURE(checkForUpdates());
  ASSERT_TRUE(screen_.waitForText("OK", "CustomButton", kWaitMs)) << "no alert";
  expectEveryControlNamed("update check alert", {"find:push button:OK"});
  press("push button", "OK");
  ASSERT_NO_FATAL_FAILURE(waitGone("OK", "CustomButton"));
}

// The report mode: Create Reports and its tiles' popups (the daily statistics' dates, the meal
// event's limits), the report viewer with each of the six reports, and the report set-up screens.
TEST_F(ScreenReaderWalk, EveryReportScreenPopupAndTheViewerNameEachControlOnce) {
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_NO_FATAL_FAILURE(openCreateReportsWithOneReport());
  const std::string createReports = expectEveryControlNamed("create reports", {"find:list:Report preferences"});
  ASSERT_NO_FATAL_FAILURE(expectEveryPopupNamed("create reports", createReports));
  for (const std::string report : {"Daily Statistics", "Meal Event Averages"}) {
    ASSERT_NO_FATAL_FAILURE(pickReport(report, true));
    expectEveryControlNamed(report + " popup", {"press:link:Edit " + report, "find:push button:Done"});
    // The daily statistics' own dates: each calendar is the one of its date, a day picked in it
    // with Return.
    if (report == "Daily Statistics") {
      std::string popup;
      ASSERT_NO_FATAL_FAILURE(giveKeyboardToPopupWith("Done", popup));
      for (const char* button : {"Choose start date", "Choose end date"}) {
        expectCalendarSets(report + " popup", button, dateSetBy(button), "Return", popup);
      }
    }
    press("push button", "Done");
    ASSERT_NO_FATAL_FAILURE(waitGone("Done"));
  }
  for (const char* report : kViewerReports) ASSERT_NO_FATAL_FAILURE(pickReport(report, true));
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(viewerShows()) << "the viewer did not open";
  // Each report's first page, reached with Next page: its page and its tables, each table named
  // by the report and its part, the logbook's and the daily statistics' by their day, the
  // period's first (the meter settings are lines alone).
  const std::string firstDay = periodDay(-13, "%A, %B %d, %Y"), firstDayShort = periodDay(-13, "%b %d, %Y");
  const std::map<std::string, std::vector<std::string>> tables = {
      {"Snapshot", {"Snapshot: Historical Trends (last 90 days)"}},
      {"Modal Day",
       {"Modal Day: Glucose (mg/dL)", "Modal Day: Carbs (g)", "Modal Day: Insulin (units)", "Modal Day: Calculator settings"}},
      {"Logbook", {"Logbook: " + firstDay}},
      {"Daily Statistics", {"Daily Statistics: " + firstDayShort}},
      {"Meal Event Averages", {"Meal Event Averages: Breakfast", "Meal Event Averages: Lunch", "Meal Event Averages: Dinner"}}};
  for (const char* report : kViewerReports) {
    const std::string page = showInViewer(report);
    std::vector<std::string> steps = {"find:document frame:" + page};
    if (auto named = tables.find(report); named != tables.end()) {
      for (const std::string& table : named->second) steps.push_back("find:table:" + table);
    }
    const std::string viewer = expectEveryControlNamed(std::string("report viewer ") + report, steps);
    // The list of the reports shown, once.
    if (report == kViewerReports[0]) {
      ASSERT_NO_FATAL_FAILURE(expectEveryPopupNamed("report viewer", viewer));
    }
  }
  ASSERT_NO_FATAL_FAILURE(clickText("Modify", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("View on Screen", "CustomButton", kWaitMs)) << "Modify did not go back to Create Reports";
  for (const WalkedScreen& screen : kReportSetUpScreens) {
    ASSERT_NO_FATAL_FAILURE(goTo(screen));
    std::vector<std::string> steps;
    for (const char* name : screen.controls) steps.push_back(name);
    const std::string named = expectEveryControlNamed(screen.item, steps);
    ASSERT_NO_FATAL_FAILURE(expectEveryPopupNamed(screen.item, named));
  }
}

// The meter set-up wizard's steps after its welcome page.
const GuidedStep kSetUpWizardSteps[] = {
    {"Set Up Meter", "NameView"},
    {"Next", "TimeDateLanguageView"},
    {"Next", "ReadyToSave"},
};

// The guided report set-up's steps, from Create Reports.
const GuidedStep kGuidedReportSteps[] = {
    {"Guided Set-up", "NameConfirmationView"},
    {"Next", "TimeFrameClassView"},
    {"Next", "ReportsClassView"},
    {"Next", "GlucoseTargetsClassView"},
    {"Next", "AutoSaveClassView"},
    {"Next", "ReadyToCreateClassView"},
};

// The set-up wizard of a meter that was never set up: its welcome page and each step; the
// question Exit Setup asks, which Cancel closes; saved, the reports home it leads to.
TEST_F(ScreenReaderWalk, EveryStepOfTheSetUpWizardNamesEachControlOnce) {
  layout_.meter.firstStart = 0;
  ASSERT_TRUE(writeDosaltoScenario(layout_.scenario, layout_.meter));
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("WelcomeView"); }, kWaitMs)) << "no set-up wizard";
  expectEveryControlNamed("set-up welcome");
  ASSERT_NO_FATAL_FAILURE(walkSteps(kSetUpWizardSteps, "set-up"));
  ASSERT_NO_FATAL_FAILURE(clickText("Exit Setup", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Don't Save", "CustomButton", kWaitMs)) << "Exit Setup asked nothing";
  expectEveryControlNamed("set-up exit question", {"find:push button:Don't Save"});
  press("push button", "Cancel");
  ASSERT_NO_FATAL_FAILURE(waitGone("Don't Save", "CustomButton"));
  ASSERT_NO_FATAL_FAILURE(clickText("Save", "CustomButton"));
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("ReportHomeView"); }, kWaitMs)) << "the save did not lead to the reports home";
  expectEveryControlNamed("reports home");
}

// With no meter plugged in, the no-meter screen; then a meter whose clock is ten minutes behind
// the computer's: the clock screen, and the alert its Sync shows when the meter refuses the time.
TEST_F(ScreenReaderWalk, TheNoMeterAndTheClockScreensNameEachControlOnce) {
  std::string error;
  ASSERT_TRUE(presentDosaltoMeter(layout_.meter, time(nullptr) - 600, 1, error)) << error;
  ASSERT_TRUE(writeDosaltoScenario(layout_.scenario, layout_.meter));
  ASSERT_NO_FATAL_FAILURE(startProgramWithoutMeter("1280x1024", {}, true));
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("NoMeterConnectedView"); }, kWaitMs)) << "no no-meter screen";
  expectEveryControlNamed("no meter");
  ASSERT_NO_FATAL_FAILURE(plugInMeter("Meter clock differs"));
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("MeterOutOfSyncView"); }, kWaitMs)) << "no clock screen";
  expectEveryControlNamed("meter clock differs");
  meter_->control("dfault fail:time:10");
  ASSERT_NO_FATAL_FAILURE(clickText("Sync", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("OK", "CustomButton", kWaitMs)) << "no alert after the refused time";
  expectEveryControlNamed("clock not set alert", {"find:push button:OK"});
  press("push button", "OK");
  ASSERT_NO_FATAL_FAILURE(waitGone("OK", "CustomButton"));
}

// The guided report set-up of a meter read without report preferences, started from Create
// Reports: every step to the last; on the time frame step, dates of one's own with the start's
// calendar open.
TEST_F(ScreenReaderWalk, EveryStepOfTheGuidedReportSetUpNamesEachControlOnce) {
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_NO_FATAL_FAILURE(clickText("Reports", "kit::Button"));
  ASSERT_TRUE(screen_.waitForText("Guided Set-up", "CustomButton", kWaitMs)) << "Create Reports offers no guided set-up";
  // Create Reports' own start calendar first: a picture of it open beside its field, then Escape.
  ASSERT_NO_FATAL_FAILURE(openStartCalendarAndShoot("create-reports-start-calendar"));
  const std::span<const GuidedStep> steps(kGuidedReportSteps);
  ASSERT_NO_FATAL_FAILURE(walkSteps(steps.first(2), "guided report"));
  auto frames = screen_.waitFor([](const ScreenControl& c) { return c.type == "CustomComboBox"; }, kWaitMs);
  ASSERT_TRUE(frames) << "no time frame list";
  ASSERT_TRUE(screen_.click(*frames)) << screen_.lastOutput();
  ASSERT_NO_FATAL_FAILURE(clickText("Custom date range", "kit::ComboList::Row"));
  ASSERT_TRUE(screen_.waitForText("Custom date range", "CustomComboBox", kWaitMs)) << "the list did not take the choice";
  press("push button", "Choose start date");
  ASSERT_NO_FATAL_FAILURE(shootCalendar("guided-report-start-calendar"));
  expectEveryControlNamed("guided report calendar");
  // Escape closes the calendar, the keyboard back on its button; the step may be left then.
  ASSERT_TRUE(screen_.key("Escape")) << screen_.lastOutput();
  ASSERT_TRUE(screen_.waitUntil([&] { return !showsClass("kit::MonthCalendar"); }, kWaitMs)) << "Escape left the calendar open";
  EXPECT_TRUE(screen_.waitUntil([&] { return focused().find("focused push button \"Choose start date\"") != std::string::npos; }, kWaitMs))
      << focused();
  // Each of the step's calendars is the one of its date.
  for (const char* button : {"Choose start date", "Choose end date"}) expectCalendarSets("guided report", button, dateSetBy(button), "Escape");
  ASSERT_NO_FATAL_FAILURE(walkSteps(steps.subspan(2), "guided report"));
}

// The update service of a test, `service`, offers new meter software (the meter's is older than
// it requires), `package` at its download address, to the program started under `root`.
void offerMeterSoftware(TestHttpsServer& service, const fs::path& root, const std::string& package) {
  using Reply = TestHttpsServer::Reply;
  service.serve("/", Reply{200, "update service"});
  service.serve("/USSFinal2/CheckConfigServlet", Reply{200, "2.0;<html><body><DIV>firmware<p>Faster meter</p></DIV></body></html>;99.0;0;1;" +
                                                                std::to_string(package.size()) + ";F"});
  service.serve("/USSFinal2/GetURLServlet", Reply{200, "https://" + service.host() + "/p/update.zip"});
  service.serve("/USSFinal2/StatusUpdateServlet", Reply{200, "OK"});
  service.serve("/p/update.zip", Reply{200, package});
  std::ofstream(root / "Library/Preferences/com.merinth.VantrelObrixa.settings")
      << "updateServiceHost " << service.host() << "\r\nupdateCertificateAuthorities " << service.certificateAuthorityFile() << "\r\n";
}

// An update package of meter software: a firmware part and a user part.
std::string meterSoftwarePackage() {
  return updatePackage(makeZip({{"meter.bin", meterImage(4, 32, 20000, 6000)}, {"WindowsInstaller/setup.exe", "setup"}}));
}

// The update screens: a test's own update service offers new meter software, so the meter's
// connection shows the update-available screen, and Check for Updates opens the update window.
TEST_F(ScreenReaderWalk, TheUpdateScreensNameEachControlOnce) {
  TestHttpsServer service(root_.string());
  offerMeterSoftware(service, root_, meterSoftwarePackage());
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("MeterConnectedUpdatedAvailableView"); }, kWaitMs)) << "no update-available screen";
  expectEveryControlNamed("update available");
  ASSERT_NO_FATAL_FAILURE(checkForUpdates());
  ASSERT_TRUE(screen_.waitFor([](const ScreenControl& c) { return c.kind == "window" && c.window != kMainWindow; }, kWaitMs))
      << "no update window";
  expectEveryControlNamed("update window", {"find:scroll pane:Update details"});
}

// Holds a process still (SIGSTOP) until it goes out of scope, whatever ends the scope.
class HeldProcess {
 public:
  explicit HeldProcess(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
  ~HeldProcess() { ::kill(pid_, SIGCONT); }
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;

 private:
  pid_t pid_;
};

// The walk's windows besides the screens: the meter software update's progress window and the
// meter-updated screen, About, the crop window, the file panels and a note being edited.
class ScreenReaderWalkOfWindows : public ScreenReaderWalk {
 protected:
  // The program started with an accessibility bus, on the meter's screens.
  void startInMeterMode() {
    ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
    ASSERT_TRUE(screen_.waitUntil([&] {
      if (auto tab = screen_.find("Meter", "kit::Button")) screen_.click(*tab);
      return screen_.waitForText("Backup and Restore", "kit::Label", 10000).has_value();
    }, kWaitMs)) << "no meter screens";
  }

  // The GTK file panel titled `title`, opened by pressing the push button `opener`: walked
  // (picture and lines under `where`), then left with Escape; the keyboard is back on `opener`.
  // With `listed`, a file of the folder the panel opens: the panel fills its list after it shows
  // (GTK reads the folder meanwhile), and is walked once its list holds that file.
  void walkFilePanel(const std::string& opener, const std::string& title, const std::string& where, const std::string& listed = "") {
    ASSERT_NO_FATAL_FAILURE(press("push button", opener));
    ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.windowsTitled(ScreenDriver::titlePattern(title)).empty(); }, kWaitMs)) << "no panel " << title;
    std::vector<std::string> steps = {"find:file chooser:" + title};
    if (!listed.empty()) steps.push_back("listed::" + listed);
    expectEveryControlNamed(where, steps);
    ASSERT_TRUE(screen_.waitUntil([&] {
      const std::vector<unsigned long> panels = screen_.windowsTitled(ScreenDriver::titlePattern(title));
      if (panels.empty()) return true;
      screen_.focus(panels.front());
      screen_.key("Escape");
      return screen_.waitUntil([&] { return screen_.windowsTitled(ScreenDriver::titlePattern(title)).empty(); }, 10000);
    }, kWaitMs)) << "Escape left the panel " << title << " open";
    const std::string back = "focused push button \"" + opener + "\"";
    EXPECT_TRUE(screen_.waitUntil([&] { return focused().find(back) != std::string::npos; }, kWaitMs))
        << "after the panel " << title << " the keyboard is not on " << opener << "\n" << focused();
  }
};

// The meter software update: the meter holds still, so the update's progress window stays at
// its start (the device server waits half a minute for the meter's answer) while a screen
// reader looks at it and finds the keyboard on its bar; let go, the meter takes the image, restarts, and the meter-updated screen
// shows.
TEST_F(ScreenReaderWalkOfWindows, TheMeterSoftwareUpdatesProgressAndTheMeterUpdatedScreenNameEachControlOnce) {
  TestHttpsServer service(root_.string());
  offerMeterSoftware(service, root_, meterSoftwarePackage());
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("MeterConnectedUpdatedAvailableView"); }, kWaitMs)) << "no update-available screen";
  ASSERT_NO_FATAL_FAILURE(press("push button", "Update"));
  const std::string updating = "Updating the meter software. Do not disconnect the meter.";
  {
    HeldProcess held(meter_->pid());
    ASSERT_NO_FATAL_FAILURE(press("push button", "Install"));
    ASSERT_TRUE(screen_.waitForWindow(updating, kWaitMs)) << "no progress window";
    // Its Cancel is hidden: the bar itself, named by the header, has the keyboard.
    const std::string seen =
        expectEveryControlNamed("meter software update progress", {"find:*:" + updating, "find:progress bar:" + updating});
    // The update measures its work: the bar is read by its value, not as indeterminate.
    const std::string states = statesIn(seen, "find progress bar \"" + updating + "\"");
    EXPECT_NE(states, "missing") << seen;
    EXPECT_EQ(states.find("indeterminate"), std::string::npos) << states;
    const std::string bar = "focused progress bar \"" + updating + "\"";
    EXPECT_TRUE(screen_.waitUntil([&] { return focused().find(bar) != std::string::npos; }, kWaitMs)) << focused();
  }
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("MeterHasBeenUpdatedView") && !showsClass("ProgressBarView"); }, kWaitMs))
      << "no meter-updated screen";
  expectEveryControlNamed("meter updated");
}

// A save to the meter cannot measure its work: while the meter holds still its progress window
// stays, and a screen reader finds the bar indeterminate (no sweeping figure to read out).
TEST_F(ScreenReaderWalkOfWindows, TheSavesProgressBarIsReadAsIndeterminate) {
  ASSERT_NO_FATAL_FAILURE(startInMeterMode());
  clickText("Patient", "kit::Label");
  ASSERT_TRUE(screen_.typeOver("Lindqvist", "Berglund", kWaitMs)) << "the last name field did not take the new name";
  const std::string saving = "Saving to the meter. Do not disconnect the meter.";
  {
    HeldProcess held(meter_->pid());
    clickText("Save to meter", "CustomButton");
    ASSERT_TRUE(screen_.waitForWindow(saving, kWaitMs)) << "no progress window";
    const std::string seen = expectEveryControlNamed("save progress", {"find:progress bar:" + saving});
    const std::string states = statesIn(seen, "find progress bar \"" + saving + "\"");
    EXPECT_NE(states.find("indeterminate"), std::string::npos) << seen;
  }
  ASSERT_TRUE(screen_.waitUntil([&] { return !showsClass("ProgressBarView"); }, kWaitMs)) << "the save's progress stays";
}

// About, from the application's menu, left with its OK button; a note being edited; the crop
// window of My Picture and the file panel its Choose opens.
TEST_F(ScreenReaderWalkOfWindows, AboutANoteBeingEditedAndTheCropWindowNameEachControlOnce) {
  ASSERT_NO_FATAL_FAILURE(startInMeterMode());
  ASSERT_NO_FATAL_FAILURE(press("menu item", "About Vantrel Obrixa"));
  expectEveryControlNamed("about", {"find:frame:About Vantrel Obrixa"});
  ASSERT_NO_FATAL_FAILURE(press("push button", "OK"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.waitFor([](const ScreenControl& c) { return c.window == "About Vantrel Obrixa"; }, 0); },
                                kWaitMs)) << "About stays";

  // Notes hangs under Logbook in the navigation.
  ASSERT_NO_FATAL_FAILURE(goTo({"Logbook", "InsulinSettingView"}));
  ASSERT_NO_FATAL_FAILURE(goTo({"Notes", "NotesComponent"}));
  ASSERT_NO_FATAL_FAILURE(press("push button", "Row 2: Edit"));
  expectEveryControlNamed("note being edited", {"find:text:Row 2: Note"});
  ASSERT_NO_FATAL_FAILURE(press("push button", "Row 2: Cancel"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("Done", "CustomButton"); }, kWaitMs)) << "the note stays open";

  ASSERT_NO_FATAL_FAILURE(goTo({"Personalization", "PersonalizationView"}));
  ASSERT_NO_FATAL_FAILURE(press("toggle button", "My Picture"));
  expectEveryControlNamed("crop window", {"find:frame:Choose Your Picture"});
  // The panel opens the home folder: a picture there shows in its list once it has filled it.
  std::ofstream(root_ / "home/walk-picture.jpg") << "\xff\xd8\xff\xd9";
  ASSERT_NO_FATAL_FAILURE(walkFilePanel("Choose", "My Picture", "picture file panel", "walk-picture.jpg"));
  ASSERT_NO_FATAL_FAILURE(press("push button", "Cancel"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.waitFor([](const ScreenControl& c) { return c.window == "Choose Your Picture"; }, 0); },
                                kWaitMs)) << "the crop window stays";
}

// The file panels: saving a backup, opening one for a restore, saving the reports as a PDF.
TEST_F(ScreenReaderWalkOfWindows, TheFilePanelsNameEachControlOnce) {
  ASSERT_NO_FATAL_FAILURE(startInMeterMode());
  ASSERT_NO_FATAL_FAILURE(goTo({"Backup and Restore", "BackUpScreenView"}));
  ASSERT_NO_FATAL_FAILURE(walkFilePanel("Save Backup", "Save Backup", "backup file panel"));
  ASSERT_NO_FATAL_FAILURE(walkFilePanel("Restore Settings", "Backup and Restore", "restore file panel"));
  ASSERT_NO_FATAL_FAILURE(openCreateReportsWithOneReport());
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(viewerShows()) << "the viewer did not open";
  ASSERT_NO_FATAL_FAILURE(walkFilePanel("Save", "Save", "report file panel"));
}

// The keyboard alone in the real program: Alt+V opens the View menu (not the program's own),
// Tab reaches the navigation list of Create Reports, whose ring the arrows move, and Return goes
// to the item's screen; Space chooses a report tile; a tile's popup and its edit link's popup
// closed with Done and Escape give the keyboard back to what opened them. What has the keyboard
// is read as a screen reader reads it.
TEST_F(DesktopUserEndToEnd, TheKeyboardAloneOpensViewWalksToTheNavigationAndUsesIt) {
  ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {}, true));
  ASSERT_NO_FATAL_FAILURE(clickText("Reports", "kit::Button"));
  ASSERT_TRUE(screen_.waitForText("Snapshot", "CustomLabel", kWaitMs)) << "no create reports screen";
  // Alt+V: the View menu's items show.
  ASSERT_TRUE(screen_.key("alt+v")) << screen_.lastOutput();
  EXPECT_TRUE(screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Report Mode"; }, kWaitMs))
      << "Alt+V did not open the View menu";
  shoot("1-view-menu");
  ASSERT_TRUE(screen_.key("Escape"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("Report Mode"); }, kWaitMs)) << "the menu stays open";
  // Tab until the navigation list has the keyboard: its ring is on this screen's item.
  std::string focus = tabUntil("focused list item \"Create Reports\"");
  ASSERT_NE(focus.find("focused list item \"Create Reports\""), std::string::npos) << "Tab never reached the navigation\n" << focus;
  ASSERT_TRUE(screen_.key("Down"));
  EXPECT_TRUE(screen_.waitUntil([&] { return focused().find("focused list item \"Report Set-up\"") != std::string::npos; }, kWaitMs));
  shoot("2-navigation-ring");
  ASSERT_TRUE(screen_.key("Return"));
  EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.find("Time Frame", "CustomLabel"); }, kWaitMs)) << "Return left Create Reports as it was";
  EXPECT_TRUE(screen_.waitUntil([&] { return focused().find("focused list item \"Report Set-up\"") != std::string::npos; }, kWaitMs))
      << "the keyboard left the navigation";
  shoot("3-report-set-up");
  // Back on Create Reports from the keyboard, Tab to the Modal Day tile and choose it with Space.
  ASSERT_TRUE(screen_.key("Up"));
  ASSERT_TRUE(screen_.key("space"));
  ASSERT_TRUE(screen_.waitForText("Time Frame", "CustomLabel", kWaitMs)) << "Space did not go back to Create Reports";
  focus = tabUntil("focused toggle button \"Modal Day\"");
  ASSERT_NE(focus.find("focused toggle button \"Modal Day\""), std::string::npos) << focus;
  ASSERT_TRUE(screen_.key("space"));
  auto caption = screen_.waitForText("Modal Day", "CustomLabel", kWaitMs);
  ASSERT_TRUE(caption);
  EXPECT_TRUE(screen_.waitFor([&](const ScreenControl& c) {
    return c.type == "MyReportImageView" && c.state == "selected" && caption->centreX() >= c.x && caption->centreX() < c.x + c.width;
  }, kWaitMs)) << "Space did not choose the tile";
  shoot("4-modal-day-chosen");

  // A popup opened and closed from the keyboard gives the keyboard back to what opened it, and
  // Tab goes on from there: Space on Daily Statistics, Done; then Return on its edit link, Escape.
  const auto focusIsOn = [&](const std::string& name) {
    return screen_.waitUntil([&] { return focused().find("\"" + name + "\"") != std::string::npos; }, kWaitMs);
  };
  const auto popupUp = [&](bool up) {
    return screen_.waitUntil([&] { return screen_.find("Done", "kit::Button").has_value() == up; }, kWaitMs);
  };
  // The map has a popup as soon as it shows; the program gives it the keys after that. A key
  // pressed before the X server gives them would go to the main window, which refuses it while
  // the popup runs: each key for the popup waits for the keys to be in it.
  const auto popupHasTheKeys = [&] {
    const auto done = screen_.waitForText("Done", "kit::Button", kWaitMs);
    return done && screen_.waitForKeyboardIn(ScreenDriver::titlePattern(done->window), kWaitMs);
  };
  focus = tabUntil("focused toggle button \"Daily Statistics\"");
  ASSERT_NE(focus.find("\"Daily Statistics\""), std::string::npos) << focus;
  ASSERT_TRUE(screen_.key("space"));
  ASSERT_TRUE(popupUp(true)) << "Space opened no popup";
  ASSERT_TRUE(popupHasTheKeys()) << "the popup Space opened did not take the keys: " << screen_.lastOutput();
  shoot("5-daily-statistics-popup");
  focus = tabUntil("focused push button \"Done\"");
  ASSERT_NE(focus.find("\"Done\""), std::string::npos) << focus;
  ASSERT_TRUE(screen_.key("Return"));
  ASSERT_TRUE(popupUp(false)) << "Done left the popup open";
  EXPECT_TRUE(focusIsOn("Daily Statistics")) << "after Done the keyboard is not on the tile\n" << focused();
  ASSERT_TRUE(screen_.key("Tab"));
  EXPECT_TRUE(focusIsOn("Edit Daily Statistics")) << focused();
  ASSERT_TRUE(screen_.key("Return"));
  ASSERT_TRUE(popupUp(true)) << "Return on the edit link opened no popup";
  ASSERT_TRUE(popupHasTheKeys()) << "the popup of the edit link did not take the keys: " << screen_.lastOutput();
  ASSERT_TRUE(screen_.key("Escape"));
  ASSERT_TRUE(popupUp(false)) << "Escape left the popup open";
  EXPECT_TRUE(focusIsOn("Edit Daily Statistics")) << "after Escape the keyboard is not on the edit link\n" << focused();
  shoot("6-back-on-the-edit-link");
  ASSERT_TRUE(screen_.key("Tab"));
  EXPECT_TRUE(focusIsOn("Meal Event Averages")) << "Tab did not go on to the next tile\n" << focused();
}

// The menu bar's objects as a screen reader holds them (the probe's menus:: lines).
struct MenuObject {
  std::string role, name, menu, path, states;
  bool has(const std::string& state) const { return ("," + states + ",").find("," + state + ",") != std::string::npos; }
};

class KeyboardMenus : public DesktopUserEndToEnd {
 protected:
  std::vector<MenuObject> menuObjects() {
    std::string output;
    probe(accessibilityAddress_, {"menus::"}, output, 30);
    std::vector<MenuObject> objects;
    std::istringstream lines(output);
    const std::regex line("^menu (.+?) \"(.*)\" in \"(.*)\" (\\S+) ?(\\S*)$");
    for (std::string text; std::getline(lines, text);) {
      std::smatch m;
      if (std::regex_match(text, m, line)) objects.push_back({m[1], m[2], m[3], m[4], m[5]});
    }
    return objects;
  }
  static std::vector<std::string> paths(const std::vector<MenuObject>& objects) {
    std::vector<std::string> all;
    for (const MenuObject& o : objects) all.push_back(o.path);
    return all;
  }
  // The items of the menu `menu` that have `state` ("showing": the menu is open; "selected": the
  // keyboard is on it).
  static std::vector<std::string> itemsOf(const std::vector<MenuObject>& objects, const std::string& menu, const std::string& state) {
    std::vector<std::string> found;
    for (const MenuObject& o : objects) {
      if (o.menu == menu && o.role.find("menu item") != std::string::npos && o.has(state)) found.push_back(o.name);
    }
    return found;
  }
  // The mode items of View: "<role> <name>" of each, with " checked" on the one that is.
  static std::vector<std::string> modeItems(const std::vector<MenuObject>& objects) {
    std::vector<std::string> modes;
    for (const MenuObject& o : objects) {
      if (o.menu == "View") modes.push_back(o.role + " " + o.name + (o.has("checked") ? " checked" : ""));
    }
    return modes;
  }
  // Takes the picture `name` of the screen and answers whether the menu item `item` shows there
  // with the highlight of the keyboard (GTK's blue at its left end), not covered by a window.
  bool highlightedOnScreen(const std::string& item, const std::string& name) {
    const auto control = screen_.waitFor([&](const ScreenControl& c) { return c.kind == "menu" && c.text == item; }, kWaitMs);
    if (!control) return false;
    const std::string path = (layout_.artefacts / (name + ".png")).string();
    return screen_.waitUntil([&] {
      if (!screen_.screenshot(path)) return false;
      cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
      bool blue = false;
      if (cairo_surface_status(shot) == CAIRO_STATUS_SUCCESS) {
        const unsigned char* row = cairo_image_surface_get_data(shot) + control->centreY() * cairo_image_surface_get_stride(shot);
        const uint32_t v = reinterpret_cast<const uint32_t*>(row)[control->x + 4];
        // GTK's highlight (53, 132, 228); the window's light blue header under it is (149, 202, 234).
        const int r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
        blue = r < 100 && g < 170 && b > 180;
      }
      cairo_surface_destroy(shot);
      return blue;
    }, kWaitMs);
  }

  std::string describe(const std::vector<MenuObject>& objects) {
    std::string out;
    for (const MenuObject& o : objects) out += o.role + " \"" + o.name + "\" in \"" + o.menu + "\" " + o.path + " " + o.states + "\n";
    return out;
  }
  // Waits until the menus read `wanted`; what they read last.
  std::vector<MenuObject> menusUntil(const std::function<bool(const std::vector<MenuObject>&)>& wanted) {
    std::vector<MenuObject> objects;
    screen_.waitUntil([&] { return wanted(objects = menuObjects()); }, kWaitMs);
    return objects;
  }
};

// From the keyboard in the real program: About, opened from the menus with Return, has the
// keyboard on OK and goes with Escape; View holds both modes as radio items, the one on checked;
// with File open from the keyboard, a meter plugged in (meter mode to report mode) and unplugged
// (back to meter mode) leaves the menu bar's objects as a screen reader holds them and the
// keyboard in File or on its title, and Down lands on an item of it.
TEST_F(KeyboardMenus, AModeSwitchKeepsAnOpenMenuAndAboutTakesTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startProgramWithoutMeter("1280x1024", {}, true));
  const auto shown = [&](const std::string& item) {
    return screen_.waitFor([&](const ScreenControl& c) { return c.kind == "menu" && c.text == item; }, kWaitMs).has_value();
  };
  // The window takes the keyboard as a window manager gives it: a click on the tab of the mode on.
  ASSERT_NO_FATAL_FAILURE(clickText("Meter", "kit::Button"));
  // Alt+V opens View; Left twice goes to the program's menu, on its first item, About.
  ASSERT_TRUE(screen_.key("alt+v")) << screen_.lastOutput();
  ASSERT_TRUE(shown("Report Mode")) << "Alt+V did not open View";
  ASSERT_TRUE(screen_.key("Left"));
  ASSERT_TRUE(screen_.key("Left"));
  ASSERT_TRUE(shown("About Vantrel Obrixa")) << "Left did not reach the program's menu";
  ASSERT_TRUE(screen_.key("Return"));
  ASSERT_TRUE(screen_.waitForWindow("About Vantrel Obrixa", kWaitMs)) << "Return did not open About";
  EXPECT_TRUE(screen_.waitUntil([&] { return focused().find("focused push button \"OK\"") != std::string::npos; }, kWaitMs))
      << "OK does not have the keyboard\n" << focused();
  shoot("1-about-from-the-keyboard");
  ASSERT_TRUE(screen_.key("Escape"));
  EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.waitFor([](const ScreenControl& c) { return c.window == "About Vantrel Obrixa"; }, 0); },
                                kWaitMs)) << "Escape left About open";

  ASSERT_TRUE(screen_.key("alt+v"));
  ASSERT_TRUE(shown("Report Mode")) << "Alt+V did not open View";
  std::vector<MenuObject> menus = menusUntil([](const auto& objects) { return !itemsOf(objects, "View", "showing").empty(); });
  EXPECT_EQ(modeItems(menus), (std::vector<std::string>{"radio menu item Meter Mode checked", "radio menu item Report Mode"}))
      << describe(menus);
  shoot("2-view-menu-both-modes");
  ASSERT_TRUE(screen_.key("Escape"));

  struct Switch {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> modes;
    const char* picture;
  };
  const Switch switches[] = {
      {"a meter plugged in", [&] { ASSERT_NO_FATAL_FAILURE(plugInMeter()); },
       {"radio menu item Meter Mode", "radio menu item Report Mode checked"}, "3-file-open-after-plugging-in"},
      {"the meter unplugged", [&] { meter_->control("unplug"); },
       {"radio menu item Meter Mode checked", "radio menu item Report Mode"}, "4-file-open-after-unplugging"},
  };
  for (const Switch& to : switches) {
    SCOPED_TRACE(to.what);
    ASSERT_TRUE(screen_.key("alt+f"));
    const std::vector<MenuObject> before = menusUntil([](const auto& objects) { return !itemsOf(objects, "File", "showing").empty(); });
    ASSERT_FALSE(itemsOf(before, "File", "showing").empty()) << "Alt+F did not open File\n" << describe(before);
    ASSERT_NO_FATAL_FAILURE(to.make());
    const std::vector<MenuObject> after = menusUntil([&](const auto& objects) { return modeItems(objects) == to.modes; });
    EXPECT_EQ(modeItems(after), to.modes) << "the mode did not switch\n" << describe(after);
    EXPECT_EQ(paths(after), paths(before)) << "the menu bar's objects are new\n" << describe(before) << "--\n" << describe(after);
    // File stays open, or (the read's progress window took GTK's grab) its title keeps the
    // keyboard in the menu bar: either way Down lands on an item of File that shows.
    const auto inMenuBar = [](const std::vector<MenuObject>& objects) {
      const bool titleSelected = std::any_of(objects.begin(), objects.end(), [](const MenuObject& o) {
        return o.role == "menu" && o.name == "File" && o.has("selected");
      });
      return titleSelected || !itemsOf(objects, "File", "showing").empty();
    };
    EXPECT_TRUE(inMenuBar(after)) << "the keyboard left File and the menu bar\n" << describe(after);
    std::vector<MenuObject> down;
    const auto landed = [&] {
      for (const std::string& item : itemsOf(down, "File", "selected")) {
        const auto shown = itemsOf(down, "File", "showing");
        if (std::find(shown.begin(), shown.end(), item) != shown.end()) return true;
      }
      return false;
    };
    for (int press = 0; press < 5 && !landed(); ++press) {
      ASSERT_TRUE(screen_.key("Down"));
      down = menuObjects();
    }
    EXPECT_TRUE(landed()) << "Down landed on no item of File that shows\n" << describe(down);
    // And on the screen: the item Down is on shows its highlight, above the window.
    const std::vector<std::string> on = itemsOf(down, "File", "selected");
    EXPECT_TRUE(!on.empty() && highlightedOnScreen(on.front(), to.picture)) << "File's item is not on the screen";
    ASSERT_TRUE(screen_.key("Escape"));
    ASSERT_TRUE(screen_.key("Escape"));
    ASSERT_TRUE(screen_.waitUntil([&] { return itemsOf(menuObjects(), "File", "showing").empty(); }, kWaitMs)) << "File stays open";
  }
}

// ---- The report tables through a screen reader in the language of each shipped string table:
// every page of the five reports with tables, read out and looked at (names:: checks every table
// of a page for a heading over each column that holds cells and for every cell), each meal
// window's table with the day column and every day row the page draws, each logbook day with the
// page's 27 columns under their headings. Pictures of the pages are kept beside what was read.

// A string table and the locale of the people who read it.
struct TableLanguage {
  const char* table;
  const char* locale;
};

void PrintTo(const TableLanguage& language, std::ostream* out) { *out << language.table; }

// Every string table the builds ship, with the locale of its people.
const TableLanguage kEveryTable[] = {
    {"EN_US", "en_US"}, {"ES_US", "es_US"}, {"EN_GB", "en_GB"}, {"DE_DE", "de_DE"}, {"FR_FR", "fr_FR"}, {"FR_CA", "fr_CA"},
    {"NL_NL", "nl_NL"}, {"IT_IT", "it_IT"}, {"ES_ES", "es_ES"}, {"DA_DA", "da_DK"}, {"EL_EL", "el_GR"}, {"FI_FI", "fi_FI"},
    {"NO_NO", "nb_NO"}, {"PL_PL", "pl_PL"}, {"PT_BR", "pt_BR"}, {"PT_PT", "pt_PT"}, {"SV_SE", "sv_SE"}, {"TR_TR", "tr_TR"}};

// The program on an accessibility bus in the language of a string table, with the meter read.
class LanguageWalk : public ScreenReaderWalk, public ::testing::WithParamInterface<TableLanguage> {
 protected:
  static constexpr int kMeterConnected = 1171;

  // The bundle that carries the table: this build's, or the one made for the tests with the other
  // region's tables; "" when neither does.
  static std::string bundleWith(const std::string& table) {
    for (const std::string& bundle : {std::string(VANTREL_BINARY_DIR "/Vantrel Obrixa.app"), std::string(kOtherRegionBundle)}) {
      if (fs::exists(bundle + "/Contents/Resources/lang/" + table + "_App_Strings.xml")) return bundle;
    }
    return "";
  }

  // The texts of the table, read from the bundle that carries it.
  static std::map<std::string, std::string> textsOf(const std::string& table) {
    const auto texts = XMLparser().getTagFromXMLFile(bundleWith(table) + "/Contents/Resources/lang/" + table + "_App_Strings.xml", "Id", "Value");
    return texts ? *texts : std::map<std::string, std::string>{};
  }

  std::string text(int id) const {
    const auto found = texts_.find(std::to_string(id));
    return found == texts_.end() ? "<no text " + std::to_string(id) + ">" : found->second;
  }

  // The program started in the parameter's language (its table and its people's locale), the
  // meter plugged in and read.
  void startInLanguage() {
    const TableLanguage language = GetParam();
    const std::string bundle = bundleWith(language.table);
    ASSERT_FALSE(bundle.empty()) << "no bundle of this build carries the table " << language.table;
    texts_ = textsOf(language.table);
    ASSERT_FALSE(texts_.empty()) << language.table;
    // The locale as the people of that language have it on their desktops (a fresh machine has
    // none generated): the toolkit names its windows to the X server in it.
    std::string error;
    const std::string locales = CommaLocale::folderWith(language.locale, error);
    ASSERT_EQ(error, "");
    ASSERT_NO_FATAL_FAILURE(startProgramWithoutMeter("1280x1024",
                                                     {{"VANTREL_BUNDLE", bundle}, {"LANG", std::string(language.locale) + ".UTF-8"},
                                                      {"LANGUAGE", language.locale}, {"LOCPATH", locales}},
                                                     true));
    ASSERT_NO_FATAL_FAILURE(plugInMeter(text(kMeterConnected)));
  }

  std::map<std::string, std::string> texts_;
};

class ReportTablesWalk : public LanguageWalk {
 protected:
  // A table's name as the program forms it: the report's and the part's, in the table's form.
  std::string tableName(int report, const std::string& part) const {
    std::string name = text(9540);
    for (const std::string& piece : {text(report), part}) {
      const size_t at = name.find("%@");
      if (at != std::string::npos) name.replace(at, 2, piece);
    }
    return name;
  }

  // The days of the last two weeks (the default time frame) on which the meter holds a record:
  // the meal-event page's day rows.
  size_t recordedDays() const {
    const time_t now = time(nullptr);
    std::set<std::string> days;
    for (const DosaltoResult& result : layout_.meter.results) {
      struct tm day {};
      day.tm_year = 100 + result.year, day.tm_mon = result.month - 1, day.tm_mday = result.day, day.tm_hour = 12;
      const double age = difftime(now, timegm(&day)) / 86400;
      if (age > -1 && age < 13.5) days.insert(std::to_string(result.year * 10000 + result.month * 100 + result.day));
    }
    return days.size();
  }
};

// A table as the probe read it out: its headings by column and its rows' cells.
struct ReadTable {
  std::map<int, std::string> headers;
  std::vector<std::vector<std::string>> rows;
};

// The tables the probe read out in `output`, by name.
std::map<std::string, ReadTable> readTables(const std::string& output) {
  std::map<std::string, ReadTable> tables;
  ReadTable* current = nullptr;
  std::istringstream lines(output);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, std::regex("table \\d+ x \\d+ \"(.*)\""))) {
      current = &(tables[m[1]] = ReadTable{});
    } else if (current && std::regex_match(line, m, std::regex("header (\\d+) \"(.*)\""))) {
      current->headers[std::stoi(m[1])] = m[2];
    } else if (current && std::regex_match(line, m, std::regex("row \\d+ (.*)"))) {
      static const std::regex quoted("\"([^\"]*)\"");
      std::vector<std::string> cells;
      const std::string row = m[1];
      for (std::sregex_iterator cell(row.begin(), row.end(), quoted), end; cell != end; ++cell) {
        cells.push_back((*cell)[1]);
      }
      current->rows.push_back(cells);
    } else if (line.rfind("line ", 0) == 0 || line.rfind("read ", 0) == 0) {
      current = nullptr;
    }
  }
  return tables;
}

TEST_P(ReportTablesWalk, EveryReportTableReadsAsItsPageDrawsIt) {
  constexpr int kReportsTab = 1239, kDone = 1085, kViewOnScreen = 1323, kNextPage = 2802;
  ASSERT_NO_FATAL_FAILURE(startInLanguage());
  constexpr int kLogbook = 1157, kMealEvents = 1168, kBreakfast = 1619, kTotals = 1072, kDayHeading = 9781;
  ASSERT_NO_FATAL_FAILURE(clickText(text(kReportsTab), "kit::Button"));
  // The daily statistics' and the meal events' tiles open their popup when chosen: Done closes it.
  for (int report : {1276, 1184, kLogbook, 1071, kMealEvents}) {
    ASSERT_NO_FATAL_FAILURE(pickReport(text(report), true));
    if (report == 1071 || report == kMealEvents) {
      ASSERT_NO_FATAL_FAILURE(clickText(text(kDone), "kit::Button"));
      ASSERT_NO_FATAL_FAILURE(waitGone(text(kDone), "kit::Button"));
    }
  }
  shoot("create-reports");
  ASSERT_NO_FATAL_FAILURE(press("push button", text(kViewOnScreen)));
  ASSERT_TRUE(viewerShows()) << "the viewer did not open";

  // The meal-event page lists the period's days with a record, then the averages; its windows'
  // tables have the day column and the page's five figures' columns, carbohydrates included
  // (the scenario's meter counts them with its calculator).
  const std::string mealRows = std::to_string(1 + recordedDays() + 1);
  const auto counter = [&] {
    auto pages = screen_.waitFor([](const ScreenControl& c) { return std::regex_match(c.text, std::regex("[0-9]+ / [0-9]+")); }, kWaitMs);
    return pages ? pages->text : std::string();
  };
  int mealPages = 0, logbookDays = 0;
  for (int page = 1; page <= 60; ++page) {
    const std::string shown = counter();
    auto list = screen_.waitFor([](const ScreenControl& c) { return c.type == "CustomComboBox"; }, kWaitMs);
    ASSERT_TRUE(list) << "no list of reports";
    const std::string name = list->text;
    std::vector<std::string> steps = {"read:document frame:" + name, "names::"};
    const bool meals = name.rfind(text(kMealEvents), 0) == 0, logbook = name.rfind(text(kLogbook), 0) == 0;
    for (int window = 0; meals && window < 3; ++window) {
      steps.push_back("table:" + mealRows + "x6:" + tableName(kMealEvents, text(kBreakfast + window)));
    }
    if (logbook) steps.push_back("table:*x27:" + tableName(kLogbook, "*"));
    std::string output;
    const int status = probe(accessibilityAddress_, steps, output);
    const std::string file = "page-" + std::to_string(page);
    std::ofstream(layout_.artefacts / (file + ".txt")) << name << "\n" << output;
    shoot(file);
    EXPECT_EQ(0, status) << "page " << shown << " (" << name << "):\n" << faultsIn(output);
    const std::map<std::string, ReadTable> tables = readTables(output);
    if (meals) {
      ++mealPages;
      // Each window's table has the day column, headed, with the same days as the others.
      const auto breakfast = tables.find(tableName(kMealEvents, text(kBreakfast)));
      ASSERT_NE(breakfast, tables.end()) << output;
      for (int window = 0; window < 3; ++window) {
        const auto meal = tables.find(tableName(kMealEvents, text(kBreakfast + window)));
        ASSERT_NE(meal, tables.end()) << output;
        EXPECT_EQ(meal->second.headers.at(0), text(kDayHeading)) << meal->first;
        ASSERT_EQ(meal->second.rows.size(), breakfast->second.rows.size()) << meal->first;
        for (size_t r = 0; r < meal->second.rows.size(); ++r) {
          ASSERT_FALSE(meal->second.rows[r].empty()) << meal->first;
          EXPECT_FALSE(meal->second.rows[r][0].empty()) << meal->first << " row " << r + 1 << " has no day";
          EXPECT_EQ(meal->second.rows[r][0], breakfast->second.rows[r][0]) << meal->first << " row " << r + 1;
        }
      }
    }
    for (const auto& [table, read] : tables) {
      if (!logbook || table.rfind(tableName(kLogbook, ""), 0) != 0) continue;
      ++logbookDays;
      // The day heads the labels, the hours their columns, "Totals" the totals' two.
      EXPECT_EQ(read.headers.size(), 27u) << table;
      EXPECT_EQ(read.headers.at(0), table.substr(tableName(kLogbook, "").size())) << table;
      for (int h = 0; h < 24; ++h) {
        const int clock = h % 12 == 0 ? 12 : h % 12;
        EXPECT_EQ(read.headers.at(1 + h), std::to_string(clock) + (h < 12 ? "a" : "p")) << table;
      }
      EXPECT_EQ(read.headers.at(25), text(kTotals)) << table;
      EXPECT_EQ(read.headers.at(26), text(kTotals)) << table;
    }
    const std::smatch pages = [&] {
      std::smatch m;
      std::regex_match(shown, m, std::regex("([0-9]+) / ([0-9]+)"));
      return m;
    }();
    if (pages.size() < 3 || pages[1] == pages[2]) break;
    press("push button", text(kNextPage));
    ASSERT_TRUE(screen_.waitUntil([&] { return counter() != shown; }, kWaitMs)) << "Next page stayed on " << shown;
  }
  EXPECT_EQ(mealPages, 1) << "the fortnight's meal events take one page";
  EXPECT_GT(logbookDays, 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, ReportTablesWalk,
                         ::testing::ValuesIn(kEveryTable),
                         [](const ::testing::TestParamInfo<TableLanguage>& info) { return std::string(info.param.table); });

// ---- Unsaved changes on Meter Settings: the meter language's list opened and closed unchanged,
// from the keyboard (Escape) and with the mouse, or its language chosen again, leaves nothing to
// save, and the screen is left for Patient without a question; another language chosen asks, and
// Save takes it to the meter (metersim's model).

class UnsavedChangesWalk : public LanguageWalk {
 protected:
  static constexpr int kMeterTab = 1170, kMeterSettings = 1272, kPatient = 1219, kLanguageLabel = 1148, kSave = 1245,
                       kDontSave = 1084;

  void openMeterSettings() {
    ASSERT_NO_FATAL_FAILURE(clickText(text(kMeterSettings), "kit::Label"));
    ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("Settings"); }, kWaitMs)) << "no Meter Settings";
  }
  std::optional<ScreenControl> languageBox() {
    return screen_.waitFor([](const ScreenControl& c) { return c.type == "CustomComboBox"; }, kWaitMs);
  }
  // The open list's rows from the top (none while it is closed).
  std::vector<ScreenControl> listRows() {
    std::vector<ScreenControl> rows = screen_.all([](const ScreenControl& c) { return c.type == "kit::ComboList::Row"; });
    std::sort(rows.begin(), rows.end(), [](const ScreenControl& a, const ScreenControl& b) { return a.y < b.y; });
    return rows;
  }
  void waitForList(bool open, const std::string& how) {
    ASSERT_TRUE(screen_.waitUntil([&] { return listRows().empty() != open; }, kWaitMs)) << how;
  }
  // Whether the pictures `a` and `b` (PNG files of the screen) show the same pixels in `area`.
  static bool samePixels(const std::string& a, const std::string& b, const ScreenControl& area) {
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    bool same = cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS;
    for (int y = area.y; same && y < area.y + area.height; ++y) {
      const auto row = [y](cairo_surface_t* shot) {
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot));
      };
      same = std::equal(row(first) + area.x, row(first) + area.x + area.width, row(second) + area.x);
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return same;
  }
  // Leaves Meter Settings for Patient with `leave` (keys or a click), waits until Patient or the
  // unsaved-changes question shows, and keeps a picture `picture` of it once drawn (where its
  // first field or the question's Don't Save button shows, the screen no longer looks as before);
  // whether it asked.
  bool askedOnLeaving(const std::function<void()>& leave, const std::string& picture) {
    const std::string before = (layout_.artefacts / (picture + "-before.png")).string();
    EXPECT_TRUE(screen_.screenshot(before));
    leave();
    bool asked = false;
    EXPECT_TRUE(screen_.waitUntil([&] {
      asked = screen_.find(text(kDontSave), "CustomButton").has_value();
      return asked || showsClass("Profile");
    }, kWaitMs)) << "neither Patient nor a question";
    shootOnceDrawn(picture, before, asked ? screen_.find(text(kDontSave), "CustomButton") : patientsField());
    return asked;
  }
  std::optional<ScreenControl> patientsField() {
    return screen_.waitFor([](const ScreenControl& c) { return c.type == "CustomTextField"; }, kWaitMs);
  }
  // Takes pictures of the screen as `picture` until the place of `shown` (a control of what shows
  // now) no longer looks as in the picture `before`: what shows now has been drawn.
  void shootOnceDrawn(const std::string& picture, const std::string& before, const std::optional<ScreenControl>& shown) {
    ASSERT_TRUE(shown) << "nothing to look at for " << picture;
    const std::string after = (layout_.artefacts / (picture + ".png")).string();
    EXPECT_TRUE(screen_.waitUntil([&] { return screen_.screenshot(after) && !samePixels(before, after, *shown); }, kWaitMs))
        << picture << ": the screen was never drawn anew";
  }
  // The id of the meter language the list calls `name`: the names are the bundle's settings, in
  // the table's language where the bundle has them in it; -1 for none.
  int languageId(const std::string& name) {
    const std::string resources = bundleWith(GetParam().table) + "/Contents/Resources/";
    std::map<std::string, std::string> names;
    for (const std::string& file : {resources + "App_Config.xml", resources + "lang/" + GetParam().table + "_App_Config.xml"}) {
      if (const auto read = XMLparser().getTagFromXMLFile(file, "Id", "Value")) {
        for (const auto& [id, value] : *read) names[id] = value;
      }
    }
    for (int id = 0; id < 9; ++id) {
      if (names[std::to_string(id)] == name) return id;
    }
    return -1;
  }
  // The same when it must not ask: a question asked is a failure, answered Don't Save to go on.
  void expectLeftWithoutAsking(const std::function<void()>& leave, const std::string& picture, const std::string& after) {
    if (!askedOnLeaving(leave, picture)) return;
    ADD_FAILURE() << "leaving Meter Settings asked after " << after;
    ASSERT_NO_FATAL_FAILURE(clickText(text(kDontSave), "CustomButton"));
    ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("Profile"); }, kWaitMs));
  }
  // A click on the navigation's Patient.
  void clickPatient() { clickText(text(kPatient), "kit::Label"); }
  // The meter's language as metersim holds it.
  int meterLanguage() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(meter_->model(model, error)) << error;
    return model.language;
  }
};

TEST_P(UnsavedChangesWalk, TheLanguageListLeftUnchangedAsksNothingAndAChosenLanguageIsSaved) {
  ASSERT_NO_FATAL_FAILURE(startInLanguage());
  const int languageBefore = layout_.meter.language;
  ASSERT_TRUE(screen_.waitUntil([&] {
    if (auto tab = screen_.find(text(kMeterTab), "kit::Button")) screen_.click(*tab);
    return screen_.waitForText(text(kMeterSettings), "kit::Label", 10000).has_value();
  }, kWaitMs)) << "no meter screens";

  // From the keyboard: Tab to the list, Down opens it, Escape closes it; then Tab to the
  // navigation, Up to Patient and Return.
  ASSERT_NO_FATAL_FAILURE(openMeterSettings());
  const std::string box = "focused combo box \"" + text(kLanguageLabel) + "\"";
  std::string focus = tabUntil(box);
  ASSERT_NE(focus.find(box), std::string::npos) << "Tab never reached the language list\n" << focus;
  ASSERT_TRUE(screen_.key("Down"));
  ASSERT_NO_FATAL_FAILURE(waitForList(true, "Down opened no list"));
  shoot("1-list-opened-from-the-keyboard");
  ASSERT_TRUE(screen_.key("Escape"));
  ASSERT_NO_FATAL_FAILURE(waitForList(false, "Escape left the list open"));
  const std::string item = "focused list item \"" + text(kMeterSettings) + "\"";
  focus = tabUntil(item);
  ASSERT_NE(focus.find(item), std::string::npos) << "Tab never reached the navigation\n" << focus;
  ASSERT_TRUE(screen_.key("Up"));
  const std::string patient = "focused list item \"" + text(kPatient) + "\"";
  ASSERT_TRUE(screen_.waitUntil([&] { return focused().find(patient) != std::string::npos; }, kWaitMs)) << focused();
  ASSERT_NO_FATAL_FAILURE(expectLeftWithoutAsking([&] { screen_.key("Return"); }, "2-left-by-keyboard",
                                                  "the list opened and closed with Escape"));

  // With the mouse: the list opened and closed by a click on the box; then opened and its
  // language clicked again. Each time the screen is left with a click on Patient.
  struct MouseUse {
    const char* what;
    const char* picture;
    std::function<void(const ScreenControl& box)> close;
  };
  const MouseUse uses[] = {
      {"closed by a click on the box", "3-left-after-a-click-on-the-box", [&](const ScreenControl& box) { screen_.click(box); }},
      {"its language clicked again", "4-left-after-the-same-language",
       [&](const ScreenControl& box) {
         for (const ScreenControl& row : listRows()) {
           if (row.text == box.text) screen_.click(row);
         }
       }},
  };
  for (const MouseUse& use : uses) {
    SCOPED_TRACE(use.what);
    ASSERT_NO_FATAL_FAILURE(openMeterSettings());
    auto list = languageBox();
    ASSERT_TRUE(list) << "no language list";
    ASSERT_TRUE(screen_.click(*list)) << screen_.lastOutput();
    ASSERT_NO_FATAL_FAILURE(waitForList(true, "a click opened no list"));
    use.close(*list);
    ASSERT_NO_FATAL_FAILURE(waitForList(false, "the list stays open"));
    EXPECT_TRUE(screen_.waitForText(list->text, "CustomComboBox", kWaitMs)) << "the language shown changed";
    ASSERT_NO_FATAL_FAILURE(expectLeftWithoutAsking([&] { clickPatient(); }, use.picture, std::string("the list ") + use.what));
  }
  EXPECT_EQ(meterLanguage(), languageBefore) << "nothing was written";

  // Another language: leaving asks, and Save takes it to the meter.
  ASSERT_NO_FATAL_FAILURE(openMeterSettings());
  auto list = languageBox();
  ASSERT_TRUE(list && screen_.click(*list)) << screen_.lastOutput();
  ASSERT_NO_FATAL_FAILURE(waitForList(true, "a click opened no list"));
  const std::vector<ScreenControl> rows = listRows();
  const auto other = std::find_if(rows.begin(), rows.end(), [&](const ScreenControl& row) { return row.text != list->text; });
  ASSERT_NE(other, rows.end()) << "the list offers one language";
  const int chosen = languageId(other->text);
  ASSERT_NE(chosen, -1) << "no meter language is called " << other->text;
  ASSERT_NE(chosen, languageBefore);
  ASSERT_TRUE(screen_.click(*other)) << screen_.lastOutput();
  ASSERT_TRUE(screen_.waitForText(other->text, "CustomComboBox", kWaitMs)) << "the list did not take " << other->text;
  ASSERT_TRUE(askedOnLeaving([&] { clickPatient(); }, "5-asked-after-another-language")) << "another language left without a question";
  ASSERT_NO_FATAL_FAILURE(clickText(text(kSave), "CustomButton"));
  EXPECT_TRUE(screen_.waitUntil([&] { return meterLanguage() == chosen; }, kWaitMs)) << "the meter holds " << meterLanguage();
  EXPECT_TRUE(screen_.waitUntil([&] { return showsClass("Profile"); }, kWaitMs)) << "the save did not go on to Patient";
  shootOnceDrawn("6-saved-and-left", (layout_.artefacts / "5-asked-after-another-language-before.png").string(), patientsField());
}

INSTANTIATE_TEST_SUITE_P(Languages, UnsavedChangesWalk,
                         ::testing::Values(TableLanguage{"EN_US", "en_US"}, TableLanguage{"DE_DE", "de_DE"}),
                         [](const ::testing::TestParamInfo<TableLanguage>& info) { return std::string(info.param.table); });

// ---- Escape on the unsaved-changes question is its Cancel, in every language: a first name typed
// on Patient, Reminders chosen, Escape on the question keeps Patient with the name typed, and
// Save to Meter then takes it to the meter (metersim's model).

class UnsavedChangesEscapeWalk : public UnsavedChangesWalk {
 protected:
  static constexpr int kReminders = 1230, kSaveToMeter = 1250;
  std::string meterFirstName() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(meter_->model(model, error)) << error;
    return model.firstName;
  }
};

TEST_P(UnsavedChangesEscapeWalk, EscapeOnTheQuestionKeepsTheTypedNameAndSaveToMeterTakesIt) {
  ASSERT_NO_FATAL_FAILURE(startInLanguage());
  const std::string before = layout_.meter.firstName, typed = "Ingrid";
  ASSERT_NE(before, typed);
  ASSERT_TRUE(screen_.waitUntil([&] {
    if (auto tab = screen_.find(text(kMeterTab), "kit::Button")) screen_.click(*tab);
    return screen_.waitForText(text(kPatient), "kit::Label", 10000).has_value();
  }, kWaitMs)) << "no meter screens";
  ASSERT_NO_FATAL_FAILURE(clickPatient());
  ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("Profile"); }, kWaitMs)) << "no Patient screen";
  ASSERT_TRUE(screen_.typeOver(before, typed, kWaitMs)) << "the first name did not take " << typed;
  shoot("1-name-typed");

  ASSERT_NO_FATAL_FAILURE(clickText(text(kReminders), "kit::Label"));
  const std::optional<ScreenControl> dontSave = screen_.waitForText(text(kDontSave), "CustomButton", kWaitMs);
  ASSERT_TRUE(dontSave) << "leaving Patient with a typed name asked nothing";
  const std::string question = (layout_.artefacts / "2-question.png").string();
  ASSERT_TRUE(screen_.screenshot(question));
  ASSERT_TRUE(screen_.key("Escape")) << screen_.lastOutput();
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find(text(kDontSave), "CustomButton"); }, kWaitMs))
      << "Escape left the question open";
  EXPECT_TRUE(showsClass("Profile")) << "Escape left the Patient screen";
  EXPECT_FALSE(showsClass("ReminderComponent")) << "Escape went on to Reminders";
  EXPECT_TRUE(screen_.waitForText(typed, "CustomTextField", kWaitMs)) << "the typed name is gone";
  EXPECT_EQ(meterFirstName(), before) << "something reached the meter before Save to Meter";
  shootOnceDrawn("3-escape-kept-patient", question, dontSave);

  ASSERT_NO_FATAL_FAILURE(clickText(text(kSaveToMeter), "CustomButton"));
  EXPECT_TRUE(screen_.waitUntil([&] { return meterFirstName() == typed; }, kWaitMs)) << "the meter holds " << meterFirstName();
  shoot("4-saved");
}

INSTANTIATE_TEST_SUITE_P(Languages, UnsavedChangesEscapeWalk,
                         ::testing::Values(TableLanguage{"EN_US", "en_US"}, TableLanguage{"ES_US", "es_US"},
                                           TableLanguage{"IT_IT", "it_IT"}),
                         [](const ::testing::TestParamInfo<TableLanguage>& info) { return std::string(info.param.table); });

// ---- The keyboard on each new screen, keys only, as a screen reader hears it: after every press
// that changes the screen (Guided Set-up, End set-up, each step's Next, View on Screen, Close) the
// keyboard is on the new screen's first control, which a screen reader is told of by name. In
// English and in German with the other region's tables.

// Where the keyboard landed, as the probe's announcements:: told it.
struct Landing {
  std::string role, name, states;
  int x = 0, y = 0, width = 0, height = 0;
  bool has(const std::string& state) const { return ("," + states + ",").find("," + state + ",") != std::string::npos; }
};

// Without the blanks a title is laid out with ("    Reports").
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

class KeyboardLandingWalk : public LanguageWalk {
 protected:
  void TearDown() override {
    if (announcements_) std::ofstream(layout_.artefacts / "announcements.txt") << announcements_->output();
    announcements_.reset();
    LanguageWalk::TearDown();
  }

  // The probe's announcements:: beside the test, once it listens.
  void listen() {
    announcements_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(announcements_->start("/usr/bin/python3", {"-u", kProbe, "3600", "announcements::"}, busEnvironment(accessibilityAddress_)));
    ASSERT_TRUE(announcements_->waitForOutput("listening\n", kWaitMs)) << announcements_->output();
    heard_ = announcements_->output().find("listening\n") + 10;
  }

  // The next control the keyboard landed on, as heard (a generous deadline); nullopt for none.
  std::optional<Landing> nextLanding() {
    if (!announcements_->waitForOutput("announced ", kWaitMs, heard_)) return std::nullopt;
    const size_t at = announcements_->output().find("announced ", heard_);
    if (!announcements_->waitForOutput("\n", kWaitMs, at)) return std::nullopt;
    const size_t end = announcements_->output().find('\n', at);
    const std::string line = announcements_->output().substr(at, end - at);
    heard_ = end + 1;
    static const std::regex told("^announced (.+?) \"(.*)\" (-?\\d+) (-?\\d+) (\\d+) (\\d+) ?(.*)$");
    std::smatch m;
    if (!std::regex_match(line, m, told)) return Landing{"?", line, ""};
    return Landing{m[1], trimmed(m[2]), m[7], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
  }

  // Presses `keys` and answers where the keyboard landed.
  std::optional<Landing> press(const std::string& keys) {
    if (!screen_.key(keys)) return std::nullopt;
    return nextLanding();
  }

  // Presses Tab until the control named `name` has the keyboard (80 presses at most); false when
  // it never does. Every stop on the way is heard.
  bool tabTo(const std::string& name) {
    for (int i = 0; i < 80; ++i) {
      const std::optional<Landing> stop = press("Tab");
      if (!stop) return false;
      if (stop->name == trimmed(name)) return true;
    }
    return false;
  }

  std::unique_ptr<ChildProcess> announcements_;
  size_t heard_ = 0;
};

TEST_P(KeyboardLandingWalk, EveryPressThatChangesTheScreenLeavesTheKeyboardOnTheNewScreensFirstControl) {
  constexpr int kTitle = 1273, kReportsTab = 1239, kGuidedSetUp = 2620, kNext = 1192, kEndSetUp = 1101, kViewOnScreen = 1323,
                kClose = 1052;
  ASSERT_NO_FATAL_FAILURE(startInLanguage());
  ASSERT_NO_FATAL_FAILURE(listen());
  // The window takes the keyboard as a window manager gives it; Tab and Space open the reports.
  const std::vector<unsigned long> windows = screen_.waitForWindowsTitled(ScreenDriver::titlePattern(text(kTitle)), kWaitMs);
  ASSERT_FALSE(windows.empty()) << "no main window";
  ASSERT_TRUE(screen_.focus(windows.front())) << screen_.lastOutput();
  ASSERT_TRUE(tabTo(text(kReportsTab))) << "Tab never reached the Reports tab";
  ASSERT_TRUE(screen_.key("space"));
  ASSERT_TRUE(screen_.waitForText(text(kGuidedSetUp), "CustomButton", kWaitMs)) << "no Create Reports with its guided set-up";

  struct Press {
    int control;          // the text of the button pressed
    const char* screen;   // a view class the new screen shows
    const char* role;     // what the keyboard lands on there
    int name;
    const char* picture;  // a picture of the screen, for some
  };
  const Press presses[] = {
      {kGuidedSetUp, "NameConfirmationView", "text", 1105, "1-guided-name"},
      {kEndSetUp, "ReportHomeView", "list item", 1062, "2-reports-home"},
      {kGuidedSetUp, "NameConfirmationView", "text", 1105, nullptr},
      {kNext, "TimeFrameClassView", "combo box", 9784, "3-guided-time-frame"},
      {kNext, "ReportsClassView", "toggle button", 1276, nullptr},
      {kNext, "GlucoseTargetsClassView", "text", 1380, nullptr},
      {kNext, "AutoSaveClassView", "check box", 1339, nullptr},
      {kNext, "ReadyToCreateClassView", "push button", 1215, nullptr},
      {kViewOnScreen, "PrintController", "combo box", 9543, "4-viewer"},
      {kClose, "CreateReportsView", "list item", 1062, "5-create-reports"},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(text(p.control) + " -> " + p.screen);
    ASSERT_TRUE(tabTo(text(p.control))) << "Tab never reached " << text(p.control);
    const std::optional<Landing> landing = press("Return");
    ASSERT_TRUE(landing) << "no control was announced after " << text(p.control);
    ASSERT_TRUE(screen_.waitUntil([&] { return showsClass(p.screen); }, kWaitMs)) << "no " << p.screen;
    EXPECT_EQ(landing->role + " \"" + landing->name + "\"", std::string(p.role) + " \"" + trimmed(text(p.name)) + "\"");
    EXPECT_TRUE(landing->has("focused") && landing->has("showing")) << landing->states;
    if (p.picture) shoot(p.picture);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardLandingWalk,
                         ::testing::Values(TableLanguage{"EN_US", "en_US"}, TableLanguage{"DE_DE", "de_DE"}),
                         [](const ::testing::TestParamInfo<TableLanguage>& info) { return std::string(info.param.table); });

// ---- The date popups in a table's language, in English and in German: what a screen reader reads
// of their calendars, and the daily statistics popup from the keyboard.

// How a table's calendars write a day ("{day}. {month} {year}") and the weekday their weeks start
// on (0 Sunday), as its language's region has them; written out by hand.
struct CalendarForm {
  const char* day;
  int firstWeekday;
};
const std::map<std::string, CalendarForm> kCalendarForms = {{"EN_US", {"{month} {day}, {year}", 0}},
                                                            {"DE_DE", {"{day}. {month} {year}", 1}}};

std::string dayInForm(std::string form, int day, const std::string& month, const std::string& year) {
  for (const auto& [field, value] : {std::pair<std::string, std::string>{"{day}", std::to_string(day)}, {"{month}", month}, {"{year}", year}}) {
    form.replace(form.find(field), field.size(), value);
  }
  return form;
}

class CalendarLanguageWalk : public LanguageWalk {
 protected:
  // The parts of the calendar called `name` as the probe reads them out.
  std::vector<ReadPart> calendarParts(const std::string& name) {
    std::string output;
    EXPECT_EQ(0, probe(accessibilityAddress_, {"parts:calendar:" + name}, output)) << output;
    return readParts(output);
  }
  static std::string titleOf(const std::vector<ReadPart>& parts) {
    for (const ReadPart& part : parts) {
      if (part.role == "label") return part.name;
    }
    return "";
  }
  // The month (1-12) a title names, by the table's month names; 0 for none.
  int monthOf(const std::string& title) const {
    for (int month = 1; month <= 12; ++month) {
      if (title.rfind(text(kJanuary + month - 1) + " ", 0) == 0) return month;
    }
    return 0;
  }
  static constexpr int kJanuary = 1399, kSunday = 1411;
};

// The end date's calendar of Create Reports names its days with the table's month in the order of
// its region, holds no English month name the table does not share, and shows the weekdays over its
// columns from the region's first (where the month shown is named alike in English, Page Up turns
// to one that is not). In the daily statistics popup, a day picked with Return leaves the keyboard
// on the end date's calendar button, and Escape closes the popup, the report not chosen; a day
// picked in the end date's calendar leaves it on Done, and Return takes the report.
TEST_P(CalendarLanguageWalk, TheDatePopupsSpeakTheTablesLanguageAndKeepTheKeyboard) {
  const std::string table = GetParam().table;
  const CalendarForm form = kCalendarForms.at(table);
  ASSERT_NO_FATAL_FAILURE(startInLanguage());
  constexpr int kReportsTab = 1239, kStartDate = 1108, kEndDate = 1308, kChooseStart = 2803, kChooseEnd = 2804, kDone = 1085,
                kDaily = 1071;
  ASSERT_NO_FATAL_FAILURE(clickText(text(kReportsTab), "kit::Button"));
  ASSERT_TRUE(screen_.reportTile(text(kDaily), kWaitMs)) << "no create reports screen";

  std::vector<ReadPart> parts = expectCalendarSets("create reports", text(kChooseEnd), text(kEndDate), "");
  const std::map<std::string, std::string> english = textsOf("EN_US");
  const auto englishMonth = [&](int month) { return english.at(std::to_string(kJanuary + month - 1)); };
  int month = monthOf(titleOf(parts));
  ASSERT_NE(month, 0) << "the title \"" << titleOf(parts) << "\" names no month of the table";
  for (int turned = 0; table != "EN_US" && text(kJanuary + month - 1) == englishMonth(month) && turned < 12; ++turned) {
    const std::string before = titleOf(parts);
    ASSERT_TRUE(screen_.key("Prior")) << screen_.lastOutput();
    ASSERT_TRUE(screen_.waitUntil([&] { return titleOf(parts = calendarParts(text(kEndDate))) != before; }, kWaitMs))
        << "Page Up did not turn the month of " << before;
    month = monthOf(titleOf(parts));
    ASSERT_NE(month, 0) << titleOf(parts);
  }
  ASSERT_NO_FATAL_FAILURE(shootCalendar("calendar-" + table));
  const std::string monthName = text(kJanuary + month - 1), year = titleOf(parts).substr(monthName.size() + 1);
  EXPECT_TRUE(std::regex_match(year, std::regex("20[0-9]{2}"))) << titleOf(parts);
  std::vector<std::string> days, weekdays, expectedWeekdays;
  for (const ReadPart& part : parts) {
    if (part.role == "table cell") days.push_back(part.name);
    if (part.role == "column header") weekdays.push_back(part.name);
  }
  ASSERT_GE(days.size(), 28u);
  for (size_t day = 0; day < days.size(); ++day) {
    EXPECT_EQ(days[day], dayInForm(form.day, static_cast<int>(day) + 1, monthName, year));
  }
  for (int column = 0; column < 7; ++column) expectedWeekdays.push_back(text(kSunday + (form.firstWeekday + column) % 7));
  EXPECT_EQ(weekdays, expectedWeekdays);
  // No English month name the table does not also use.
  for (int m = 1; m <= 12; ++m) {
    bool shared = false;
    for (int own = 1; own <= 12; ++own) shared = shared || text(kJanuary + own - 1) == englishMonth(m);
    if (shared) continue;
    for (const ReadPart& part : parts) {
      EXPECT_EQ(part.name.find(englishMonth(m)), std::string::npos) << part.role << " \"" << part.name << "\"";
    }
  }
  ASSERT_TRUE(screen_.key("Escape")) << screen_.lastOutput();
  ASSERT_TRUE(screen_.waitUntil([&] { return !showsClass("kit::MonthCalendar"); }, kWaitMs)) << "Escape left the calendar open";

  // The daily statistics popup: a fresh choice of its tile opens it.
  // The tile shows chosen while its popup is up: the state after the popup is waited for.
  const auto dailyChosen = [&](bool chosen) {
    return screen_.waitUntil([&] {
      const auto tile = screen_.reportTile(text(kDaily), 0);
      return tile && (tile->state == "selected") == chosen;
    }, kWaitMs);
  };
  // The popup's button called `name` has the keyboard, as a screen reader reads it.
  std::string popup, said;
  const auto focusedButton = [&](int name) {
    return screen_.waitUntil([&] {
      probe(accessibilityAddress_, {"in::" + popup, "find:push button:" + text(name)}, said, 10);
      return ("," + statesIn(said, "find push button \"" + text(name) + "\"") + ",").find(",focused,") != std::string::npos;
    }, kWaitMs);
  };
  ASSERT_NO_FATAL_FAILURE(pickReport(text(kDaily), true));
  ASSERT_NO_FATAL_FAILURE(giveKeyboardToPopupWith(text(kDone), popup));
  expectCalendarSets("daily statistics popup", text(kChooseStart), text(kStartDate), "Return", popup);
  EXPECT_TRUE(focusedButton(kChooseEnd)) << "after the start date's pick:\n" << said;
  shoot("daily-popup-after-start-pick-" + table);
  ASSERT_TRUE(screen_.key("Escape")) << screen_.lastOutput();
  ASSERT_NO_FATAL_FAILURE(waitGone(text(kDone), "kit::Button"));
  EXPECT_TRUE(dailyChosen(false)) << "Escape after a fresh choice leaves the report out";

  ASSERT_NO_FATAL_FAILURE(pickReport(text(kDaily), true));
  ASSERT_NO_FATAL_FAILURE(giveKeyboardToPopupWith(text(kDone), popup));
  expectCalendarSets("daily statistics popup", text(kChooseEnd), text(kEndDate), "Return", popup);
  EXPECT_TRUE(focusedButton(kDone)) << "after the end date's pick:\n" << said;
  ASSERT_TRUE(screen_.key("Return")) << screen_.lastOutput();
  ASSERT_NO_FATAL_FAILURE(waitGone(text(kDone), "kit::Button"));
  EXPECT_TRUE(dailyChosen(true)) << "Return on Done takes the report";
}

// ---- The main window through a screen reader in the language of each string table: every
// control it names reads in that language (no word of English the table does not hold itself, no
// missing text), and the tabs carry the table's own names.
class MainWindowLanguageWalk : public LanguageWalk {};

TEST_P(MainWindowLanguageWalk, EveryNameAScreenReaderReadsComesFromTheTable) {
  constexpr int kMeterTab = 1170, kReportsTab = 1239;
  const std::string table = GetParam().table;
  ASSERT_NO_FATAL_FAILURE(startInLanguage());
  std::string output;
  const int status = probe(accessibilityAddress_, {"names::"}, output);
  std::ofstream(layout_.artefacts / "probe-main-window.txt") << output;
  shoot("main-window");
  EXPECT_EQ(0, status) << faultsIn(output);
  const std::set<std::string> english =
      table.rfind("EN_", 0) == 0 ? std::set<std::string>{} : vantrel_test::englishOnlyWords(table);
  const std::regex control("control ([^\"]*) \"([^\"]*)\" in window \"([^\"]*)\"");
  std::vector<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, control)) names.push_back(m[2]);
  }
  ASSERT_GT(names.size(), 5u) << output;
  for (const std::string& name : names) {
    EXPECT_FALSE(std::regex_search(name, std::regex("ID:[0-9]"))) << "a text is missing: " << name;
    for (const std::string& word : vantrel_test::wordsOf(name)) {
      EXPECT_EQ(english.count(word), 0u) << "\"" << word << "\" of \"" << name << "\" is English";
    }
  }
  for (const int tab : {kMeterTab, kReportsTab}) {
    EXPECT_NE(std::find(names.begin(), names.end(), text(tab)), names.end()) << text(tab) << "\n" << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, MainWindowLanguageWalk,
                         ::testing::ValuesIn(kEveryTable),
                         [](const ::testing::TestParamInfo<TableLanguage>& info) { return std::string(info.param.table); });

INSTANTIATE_TEST_SUITE_P(Tables, CalendarLanguageWalk,
                         ::testing::Values(TableLanguage{"EN_US", "en_US"}, TableLanguage{"DE_DE", "de_DE"}),
                         [](const ::testing::TestParamInfo<TableLanguage>& info) { return std::string(info.param.table); });

}  // namespace

// The patient's name, ID, results and insulin settings as the program would log them.
const std::vector<std::string> kPatientDataLogged = {"Maria", "Lindqvist", "PT-20451", "Glu: value", "CARBSRV"};

// None of the patient's data is in any of `lines` (of `where`).
void expectNoPatientData(const std::vector<std::string>& lines, const std::string& where) {
  for (const std::string& data : kPatientDataLogged) {
    for (const std::string& line : lines) EXPECT_EQ(line.find(data), std::string::npos) << data << " in " << where << ": " << line;
  }
}

// Started from the desktop, the program's output is kept in the system's journal: it carries
// none of the patient's data, and nothing of it reaches the system log.
TEST_F(DesktopUserEndToEnd, ThePatientsDataStaysOutOfTheProgramsOutputAndTheSystemLog) {
  std::string output;
  std::vector<std::string> systemLog;
  ASSERT_NO_FATAL_FAILURE(showTheMeterSettingsReport({}, output, systemLog));
  expectNoPatientData({output}, "the program's output");
  expectNoPatientData(systemLog, "the system log");
}

// Asked for with -v, the detail of the meter's read and of the report goes to the program's
// own output, still never to the system log.
TEST_F(DesktopUserEndToEnd, TheDetailAskedForGoesToTheProgramsOutputOnly) {
  std::string output;
  std::vector<std::string> systemLog;
  ASSERT_NO_FATAL_FAILURE(showTheMeterSettingsReport({"-v"}, output, systemLog));
  for (const char* detail : {"PTID [PT-20451]  Name [Maria]  [E]  [Lindqvist]", "Glu: value", "CARBSRV=2, 2"}) {
    EXPECT_NE(output.find(detail), std::string::npos) << detail;
  }
  expectNoPatientData(systemLog, "the system log");
}

// A user whose locale writes decimals with a comma: LANG=de_DE.UTF-8, a real locale made for the
// test (the toolkit sets the program's numeric locale from it), the English string table, and a
// meter in mmol/L. Every target typed with the comma is checked on its value, reaches the meter
// (metersim's model) or the report preferences file in mg/dL, and shows as typed when its screen
// is opened again; a point, no decimal character of this user's, is dropped as typed.
class DecimalCommaUserEndToEnd : public DesktopUserEndToEnd {
 protected:
  void SetUp() override {
    DesktopUserEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    const std::string locales = CommaLocale::folder(error);
    ASSERT_FALSE(locales.empty()) << error;
    layout_.meter.glucoseUnits = 0;
    layout_.meter.weeklyTrend[0] = 1;
    layout_.meter.weeklyTrend[1] = 70;
    layout_.meter.weeklyTrend[2] = 180;
    ASSERT_TRUE(writeDosaltoScenario(layout_.scenario, layout_.meter));
    ASSERT_NO_FATAL_FAILURE(startProgram("1280x1024", {{"LANG", CommaLocale::kLang}, {"LOCPATH", locales},
                                                       {"LC_ALL", std::nullopt}, {"LC_NUMERIC", std::nullopt}}));
  }

  DosaltoMeterModel meterModel() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(meter_->model(model, error)) << error;
    return model;
  }
  // The report preferences file's records, without their CR LF ("" when there is no such record).
  std::string preferencesRecord(size_t index) {
    std::ifstream in(root_ / "Applications/Vantrel Obrixa/Reportsettting.mrx", std::ios::binary);
    std::string record;
    for (size_t i = 0; std::getline(in, record, '\n'); ++i)
      if (i == index) return record.substr(0, record.find('\r'));
    return "";
  }
  // Types `typed` over the text field showing `old`, key by key, whatever the field keeps of it.
  void typeInto(const std::string& old, const std::string& typed) {
    auto field = screen_.waitForText(old, kTextField, kWaitMs);
    ASSERT_TRUE(field) << "no field showing " << old;
    ASSERT_TRUE(screen_.click(*field) && screen_.key("ctrl+a") && screen_.type(typed)) << screen_.lastOutput();
  }
  void expectFields(const std::vector<std::string>& texts, const std::string& type = kTextField) {
    for (const std::string& text : texts) EXPECT_TRUE(screen_.waitForText(text, type, kWaitMs)) << "no field showing " << text;
  }

  static constexpr const char* kTextField = "CustomTextField";
  static constexpr const char* kTargetField = "GlucoseTargetView::TargetField";
  static constexpr const char* kMealField = "GlucoseTargetTriangle::TargetField";
};

TEST_F(DecimalCommaUserEndToEnd, WeeklyPatternTargetsReachTheMeterAndATargetAboveTheLimitIsRefused) {
  clickText("Meter", "kit::Button");
  clickText("Personalization", "kit::Label");
  clickText("Weekly Pattern", "kit::Label");
  expectFields({"3,9", "10,0"});
  shoot("1-weekly-pattern");

  // 10,5 is above 10,0: Save to meter shows the alert and nothing reaches the meter.
  ASSERT_TRUE(screen_.typeOver("10,0", "10,5", kWaitMs));
  clickText("Save to meter", "CustomButton");
  EXPECT_TRUE(screen_.waitForText("The target range must lie between 3,9 and 10,0\u00a0mmol/L.", "", kWaitMs)) << "no alert";
  shoot("2-refused");
  EXPECT_EQ(meterModel().weeklyTrend[2], 180);

  ASSERT_TRUE(screen_.typeOver("10,5", "8,0", kWaitMs));
  ASSERT_NO_FATAL_FAILURE(typeInto("3,9", "5.5"));
  EXPECT_TRUE(screen_.waitForText("55", "CustomTextField", kWaitMs)) << "the point was not dropped";
  ASSERT_TRUE(screen_.typeOver("55", "5,5", kWaitMs));
  shoot("3-typed");
  clickText("Save to meter", "CustomButton");
  ASSERT_TRUE(screen_.waitUntil([&] {
    const DosaltoMeterModel m = meterModel();
    return m.weeklyTrend[0] == 1 && m.weeklyTrend[1] == 99 && m.weeklyTrend[2] == 144;
  }, kWaitMs)) << "the meter holds " << meterModel().weeklyTrend[1] << " and " << meterModel().weeklyTrend[2];
  ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs));

  // Elsewhere and back: the screen shows what the meter holds, with the comma.
  clickText("Patient", "kit::Label");
  ASSERT_TRUE(screen_.waitForText("Maria", "CustomTextField", kWaitMs));
  clickText("Personalization", "kit::Label");
  clickText("Weekly Pattern", "kit::Label");
  expectFields({"5,5", "8,0"});
  shoot("4-opened-again");
}

TEST_F(DecimalCommaUserEndToEnd, GlucoseAndMealEventTargetsReachTheReportPreferences) {
  clickText("Reports", "kit::Button");
  clickText("Report Set-up", "kit::Label");
  clickText("Glucose Targets", "kit::Label");
  expectFields({"3,9", "7,8", "3,3"}, kTargetField);
  shoot("1-glucose-targets");
  ASSERT_TRUE(screen_.typeOver("7,8", "10,5", kWaitMs, kTargetField));
  EXPECT_TRUE(screen_.waitForText("The target range must lie between 3,9 and 10,0\u00a0mmol/L.", "", kWaitMs)) << "no alert";
  shoot("2-refused");
  ASSERT_TRUE(screen_.typeOver("10,5", "8,0", kWaitMs, kTargetField));
  ASSERT_TRUE(screen_.typeOver("3,9", "5,5", kWaitMs, kTargetField));
  // 3,3 shown unchanged keeps its 60 mg/dL.
  ASSERT_TRUE(screen_.waitUntil([&] { return preferencesRecord(3) == "0\t99\t144\t60\t"; }, kWaitMs))
      << "the file holds \"" << preferencesRecord(3) << "\"";
  clickText("Time Frame", "kit::Label");
  clickText("Glucose Targets", "kit::Label");
  expectFields({"5,5", "8,0", "3,3"}, kTargetField);
  shoot("3-glucose-targets-again");

  // The meal-event report's popup: before meals 3,9-7,2, after meals 5,6 (the lowest it takes)
  // to 10,0 to start with.
  clickText("Report Set", "kit::Label");
  const std::optional<ScreenControl> meal = screen_.reportTile("Meal Event Averages", kWaitMs);
  ASSERT_TRUE(meal) << "no meal-event tile";
  ASSERT_TRUE(screen_.click(*meal));
  expectFields({"3,9", "7,2", "5,6", "10,0"}, kMealField);
  ASSERT_TRUE(screen_.typeOver("3,9", "4,5", kWaitMs, kMealField));
  ASSERT_TRUE(screen_.typeOver("7,2", "7,0", kWaitMs, kMealField));
  ASSERT_TRUE(screen_.typeOver("5,6", "6,0", kWaitMs, kMealField));
  ASSERT_TRUE(screen_.typeOver("10,0", "10,5", kWaitMs, kMealField));
  clickText("Done", "kit::Button");
  EXPECT_TRUE(screen_.waitForText("After-meal targets must be between 5,5 and 10,0\u00a0mmol/L.", "", kWaitMs)) << "no message";
  shoot("4-meal-refused");
  ASSERT_TRUE(screen_.typeOver("10,5", "9,5", kWaitMs, kMealField));
  clickText("Done", "kit::Button");
  ASSERT_TRUE(screen_.waitUntil([&] { return preferencesRecord(2).find("6114\t81\t126\t108\t171\t") != std::string::npos; }, kWaitMs))
      << "the file holds \"" << preferencesRecord(2) << "\"";
  EXPECT_EQ(preferencesRecord(3), "0\t99\t144\t60\t");
  shoot("5-meal-taken");

  // Opened again from the tile's edit link, the popup shows what it took.
  ASSERT_TRUE(screen_.waitUntil([&] { const auto t = screen_.reportTile("Meal Event Averages", 0); return t && t->state == "selected"; }, kWaitMs));
  const std::optional<ScreenControl> edit = screen_.waitFor([&](const ScreenControl& c) {
    return c.type == "CustomLabel" && c.text == "Edit" && c.x >= meal->x && c.x + c.width <= meal->x + meal->width && c.y >= meal->y &&
           c.y + c.height <= meal->y + meal->height;
  }, kWaitMs);
  ASSERT_TRUE(edit) << "no edit link on the meal-event tile";
  ASSERT_TRUE(screen_.click(*edit));
  expectFields({"4,5", "7,0", "6,0", "9,5"}, kMealField);
  shoot("6-meal-again");
  clickText("Done", "kit::Button");
}
