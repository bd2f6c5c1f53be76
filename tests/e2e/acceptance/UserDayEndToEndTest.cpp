// A user's day with the real program on an X server of the test's own, driven only from outside
// as a person would: clicks, keys and typing through xdotool at the places the program's control
// map names, pictures of the whole screen kept as artefacts. devhubd serves a simulated meter
// (the default scenario, set up, its clock at the moment the test runs); meterwake, started
// beside the server, launches the program when the meter is plugged in.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "EndToEndFixture.h"
#include "FileBytes.h"
#include "Eventually.h"
#include "LaunchProgramList.h"
#include "PictureBombs.h"
#include "RequiredTools.h"
#include "BuildPaths.h"
#include "VantrelBuildPaths.h"
#include "XWindowCapture.h"

#include <X11/Xlib.h>
#include <cairo.h>

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

const std::string kReadingText = "Please wait...";
const std::vector<std::string> kReports = {"Snapshot", "Modal Day", "Logbook", "Daily Statistics",
                                           "Meal Event Averages", "Meter Settings"};

// The process whose parent is `parent` and whose program is `program`, or 0.
pid_t childRunning(pid_t parent, const std::string& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream stat(readBytes(entry.path() / "stat"));
    std::string pid, comm, state;
    pid_t ppid = 0;
    stat >> pid >> comm >> state >> ppid;
    std::error_code ignored;
    if (ppid == parent && fs::read_symlink(entry.path() / "exe", ignored) == fs::path(program)) return std::stoi(name);
  }
  return 0;
}

class UserDayEndToEnd : public EndToEndFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/pdfinfo", "/usr/bin/pdftotext"}));
    // The program is meterwake's child; once meterwake has ended it becomes this process's,
    // so that its exit status can be collected here.
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
    std::string error;
    ASSERT_TRUE(screen_.startDisplay(error)) << error;
    root_ = server_.root();
    // A 12-hour clock: reminders at "1:30 PM".
    ASSERT_NO_FATAL_FAILURE(layout_.layOut(root_, screen_, {}, [](DosaltoMeterModel& meter) { meter.clockType = 1; }));
    // The built program under a name of this run's own: meterwake starts an application only
    // when no process of its name runs, and other tests run the program too.
    fs::create_directories(root_ / "apps");
    launchPath_ = root_ / "apps" / ("vantrel-obrixa-" + root_.filename().string().substr(root_.filename().string().size() - 6));
    fs::create_symlink(kProgram, launchPath_);
    std::ofstream(root_ / "Library/Preferences/com.merinth.mal.dosalto", std::ios::binary)
        << "readMeter 1\r\nlaunchPathname \"" << launchPath_.string() << "\"\r\n";
    vantrel_test::writeLaunchProgramList(root_, {launchPath_.string()});

    // At its debug level: the drivers' launch lines are its detail.
    ASSERT_TRUE(server_.start({"-v", "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    ASSERT_TRUE(server_.waitForLog("launch [" + launchPath_.string())) << server_.log();
    startMeterwake();
  }

  void TearDown() override {
    // What the program showed, for a look after a failure: the screen and its map as they are
    // at the end, and every line the map held on the way.
    keepScreenOnFailure();
    std::error_code ignored;
    fs::copy_file(screen_.mapFile() + ".seen", layout_.artefacts / "control-map-history.txt", fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(root_ / "meterwake.log", layout_.artefacts / "meterwake-and-program.log", fs::copy_options::overwrite_existing, ignored);
    if (program_ > 0 && waitpid(program_, nullptr, WNOHANG) == 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (meterwake_) {
      meterwake_->writeInput("q\n");
      meterwake_->wait();
    }
    if (meter_) meter_->quit();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_USB_BUS");
  }

  // meterwake with its console on a pipe and its output (and the program's, which it starts)
  // in a file, in the server's root (it finds the server's port there).
  void startMeterwake() {
    meterwake_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(meterwake_->start("/bin/sh", loggedStart(VANTREL_BINARY_DIR "/bin/meterwake", root_ / "meterwake.log"),
                                  programEnvironment()));
    ASSERT_TRUE(server_.waitForLog("Login Launch client", kWaitMs)) << server_.log() << readBytes(root_ / "meterwake.log");
  }

  bool showsClass(const std::string& type) {
    return !screen_.all([&](const ScreenControl& c) { return c.type == type; }).empty();
  }

  // The meter's model as the simulator holds it.
  DosaltoMeterModel meterModel() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(meter_->model(model, error)) << error;
    return model;
  }

  // ---- the steps

  void plugMeterAndLaunch() {
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(layout_.bus, "meter1", layout_.scenario)) << meter_->output();
    ASSERT_TRUE(screen_.waitForWindow(kMainWindow, kWaitMs))
        << "meterwake did not start the program: " << readBytes(root_ / "meterwake.log") << server_.log();
    ASSERT_TRUE(screen_.waitUntil([&] { return (program_ = childRunning(meterwake_->pid(), kProgram)) > 0; }));
    EXPECT_NE(readBytes(root_ / "meterwake.log").find("launching [" + launchPath_.string() + "]"), std::string::npos);
    EXPECT_EQ(1u, screen_.windowsTitled("^" + kMainWindow + "$").size()) << "the main window is found by its title";
    // The first read ends on one of the meter's screens, the status bar telling the meter is there.
    ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs));
    shoot("0-launched-by-meterwake");
  }

  void unplugMeter() {
    meter_->control("unplug");
    ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("NoMeterConnectedView"); }, kWaitMs))
        << "no no-meter screen after the meter left";
  }

  // The reading window's text, kept in the history of what the program showed from line `from` on.
  bool readingWindowSeenSince(size_t from) {
    const std::vector<ScreenControl> seen = screen_.seen();
    return std::any_of(seen.begin() + std::min(from, seen.size()), seen.end(),
                       [](const ScreenControl& c) { return c.type == "CustomLabel" && c.text == kReadingText; });
  }

  // The pictures are named after `step`.
  void plugMeterAndRead(const std::string& step = "1") {
    const size_t before = screen_.seen().size();
    meter_->control("plug");
    // The reading window shows while the meter is read (a second at least, so even a quick
    // read's window reaches the screen), then goes. The map names a window as soon as it is
    // put up, before it is drawn: the picture kept is the last taken while it was up.
    ASSERT_TRUE(screen_.waitUntil([&] {
      if (showsClass("ProgressBarView")) shoot(step + "-reading");
      return readingWindowSeenSince(before) && !showsClass("ProgressBarView");
    }, kWaitMs)) << "no reading window while the meter plugged in again was read, or it stays";
    // Then the read ends on one of the meter's screens.
    ASSERT_TRUE(screen_.waitUntil([&] { return !showsClass("NoMeterConnectedView") && !showsClass("ProgressBarView"); }, kWaitMs))
        << "the meter plugged in again was not read";
    ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs));
    shoot(step + "-read-again");
  }

  void meterTabShowsPatientAndClock() {
    ASSERT_NO_FATAL_FAILURE(meterTabShowsPatient("Maria E Lindqvist"));
    auto clock = screen_.waitFor([](const ScreenControl& c) { return c.text.rfind("Meter time: ", 0) == 0; });
    ASSERT_TRUE(clock);
    // The meter's clock started at the test's "now" and runs on: within a few minutes of it.
    std::smatch hm;
    ASSERT_TRUE(std::regex_match(clock->text, hm, std::regex("Meter time: ([0-9]{1,2}):([0-9]{2}) (am|pm)", std::regex::icase))) << clock->text;
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const int hour = std::stoi(hm[1]) % 12 + (hm[3] == "pm" || hm[3] == "PM" ? 12 : 0);
    const int shown = hour * 60 + std::stoi(hm[2]), computer = local.tm_hour * 60 + local.tm_min;
    EXPECT_LE(std::min((shown - computer + 1440) % 1440, (computer - shown + 1440) % 1440), 5) << clock->text;
    char date[32];
    strftime(date, sizeof date, "Meter date: %b %-d, %Y", &local);
    EXPECT_TRUE(screen_.find(date)) << "no \"" << date << "\" on the meter tab";
    shoot("1-meter-tab");
  }

  void meterTabShowsPatient(const std::string& name) {
    clickText("Meter", "kit::Button");
    ASSERT_TRUE(screen_.waitForText(name, "", kWaitMs)) << "the meter tab does not show " << name;
  }

  // A first name with a blank, typed as a person types it, and a new last name.
  void profileNameReachesTheMeter() {
    clickText("Patient", "kit::Label");
    ASSERT_TRUE(screen_.typeOver("Maria", "Mary Ann", kWaitMs)) << "the first name field did not take \"Mary Ann\"";
    typeOverFieldAndSave("Lindqvist", "Berglund", "2-profile", [](const DosaltoMeterModel& m) { return m.lastName == "Berglund"; });
    const DosaltoMeterModel meter = meterModel();
    EXPECT_EQ(meter.firstName, "Mary Ann");
    EXPECT_EQ(meter.lastName, "Berglund");
  }

  // The meter's reminders that are set (kind not 0).
  static std::vector<DosaltoReminder> heldReminders(const DosaltoMeterModel& meter) {
    std::vector<DosaltoReminder> held;
    for (const DosaltoReminder& r : meter.reminders) {
      if (r.type != 0) held.push_back(r);
    }
    return held;
  }
  // An alarm, switched on, at 13:30, on the text "Walk".
  static bool holdsWalkAtHalfPastOne(const DosaltoMeterModel& meter) {
    for (const DosaltoReminder& r : heldReminders(meter)) {
      if (r.type == 1 && r.status == 1 && r.hour == 13 && r.minute == 30 && r.textIndex >= 1 && r.textIndex <= 12 &&
          meter.reminderTexts[r.textIndex - 1].text == "Walk")
        return true;
    }
    return false;
  }

  void reminderWalkReachesTheMeter() {
    const size_t before = heldReminders(meterModel()).size();
    clickText("Reminders", "kit::Label");
    clickText("Add reminder", "CustomButton");
    // The new reminder's row: its kind's and its text's list say "Select..." until chosen.
    std::vector<ScreenControl> prompts;
    ASSERT_TRUE(screen_.waitUntil([&] {
      prompts = screen_.all([](const ScreenControl& c) { return c.type == "CustomLabel" && c.text == "Select..."; });
      return prompts.size() == 2;
    }, kWaitMs)) << "no new reminder's row";
    std::sort(prompts.begin(), prompts.end(), [](auto& a, auto& b) { return a.x < b.x; });
    const int rowY = prompts[0].centreY();
    auto onTheRow = [&](const ScreenControl& c) { return std::abs(c.centreY() - rowY) < 12; };
    shoot("3-new-row");
    chooseFromList(prompts[0], "Alarm");
    chooseFromList(prompts[1], "New text...");
    // The new text is typed in a field that takes the text list's place.
    auto field = screen_.waitFor([&](const ScreenControl& c) { return c.type == "CustomTextField" && onTheRow(c); }, kWaitMs);
    ASSERT_TRUE(field) << "no field for the new text";
    ASSERT_TRUE(screen_.click(*field));
    ASSERT_TRUE(screen_.type("Walk"));
    ASSERT_TRUE(screen_.waitFor([&](const ScreenControl& c) { return c.type == "CustomTextField" && onTheRow(c) && c.text == "Walk"; }))
        << "the typed text is not in the field";
    // The time: a click on its hour, then hour, minute and PM typed, the arrow key between them.
    auto time = screen_.waitFor([&](const ScreenControl& c) { return c.type == "CustomDatePicker" && onTheRow(c); }, kWaitMs);
    ASSERT_TRUE(time) << "no time on the new reminder's row";
    ASSERT_TRUE(screen_.click(*time, 6, time->height / 2)) << screen_.lastOutput();
    for (const char* keys : {"1", "Right", "3", "0", "Right", "p"}) ASSERT_TRUE(screen_.key(keys));
    ASSERT_TRUE(screen_.waitFor([&](const ScreenControl& c) { return c.type == "CustomDatePicker" && onTheRow(c) && c.text == "1:30 PM"; }))
        << "the new reminder's time is not 1:30 PM";
    shoot("3-reminder-typed");
    clickText("Add", "CustomButton");
    ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("Add", "CustomButton") && screen_.find("Walk", "CustomComboBox"); }, kWaitMs))
        << "no row of the new reminder in the list";
    shoot("3-reminder-added");
    saveToMeter(holdsWalkAtHalfPastOne);
    EXPECT_EQ(before + 1, heldReminders(meterModel()).size()) << "the meter's other reminders stay";
    shoot("3-reminder-saved");
  }

  // Selects every report tile that is not selected, answering the settings popup a tile may
  // open with Done.
  void selectAllReports() {
    for (const std::string& report : kReports) {
      auto label = screen_.waitForText(report, "CustomLabel", kWaitMs);
      ASSERT_TRUE(label) << report;
      auto tileOf = [&](const ScreenControl& c) {
        return c.type == "MyReportImageView" && label->centreX() >= c.x && label->centreX() < c.x + c.width &&
               c.y + c.height <= label->y + 2;
      };
      auto tile = screen_.waitFor(tileOf);
      ASSERT_TRUE(tile) << "no tile above " << report;
      if (tile->state == "selected") continue;
      ASSERT_TRUE(screen_.click(*tile));
      std::optional<ScreenControl> done;
      ASSERT_TRUE(screen_.waitUntil([&] {
        done = screen_.find("Done");
        auto now = screen_.waitFor(tileOf, 0);
        return done || (now && now->state == "selected");
      }, kWaitMs)) << report << " was not selected";
      if (done) {
        shoot("4-settings-of-" + report);
        ASSERT_TRUE(screen_.click(*done));
        ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("Done"); }, kWaitMs));
      }
      ASSERT_TRUE(screen_.waitFor([&](const ScreenControl& c) { return tileOf(c) && c.state == "selected"; }, kWaitMs)) << report;
    }
  }

  // Steps through the viewer's pages with its arrow; the page count the tool bar shows.
  int stepThroughEveryPage(std::vector<std::string>& reportsShown) {
    const std::regex pageCount("([0-9]+) / ([0-9]+)");
    auto counter = [&](const ScreenControl& c) { return std::regex_match(c.text, pageCount); };
    auto label = screen_.waitFor(counter, kWaitMs);
    EXPECT_TRUE(label) << "the viewer shows no page count";
    if (!label) return 0;
    std::smatch m;
    std::regex_match(label->text, m, pageCount);
    EXPECT_EQ("1", m[1].str());
    const int pages = std::stoi(m[2]);
    // The next-page arrow: the button just right of the page count, on its row.
    auto arrows = screen_.all([&](const ScreenControl& c) {
      return c.type == "CustomButton" && c.x >= label->x + label->width - 8 && std::abs(c.centreY() - label->centreY()) < 8;
    });
    EXPECT_FALSE(arrows.empty()) << "no arrow beside the page count";
    if (arrows.empty()) return 0;
    const ScreenControl next = *std::min_element(arrows.begin(), arrows.end(), [](auto& a, auto& b) { return a.x < b.x; });
    for (int page = 1;;) {
      auto report = screen_.waitFor([](const ScreenControl& c) { return c.type == "CustomComboBox"; });
      // A report of several parts names the part after " : " (Daily Statistics : 12/1/2026).
      const std::string name = report ? report->text.substr(0, report->text.find(" : ")) : "";
      if (report && (reportsShown.empty() || reportsShown.back() != name)) {
        reportsShown.push_back(name);
        shoot("4-viewer-page-" + std::to_string(page));
      }
      if (page == pages) break;
      // A click the viewer did not take is given again, after a while long enough for a slow
      // page to come.
      const bool turned = screen_.waitUntil([&] {
        // The hand comes to the arrow from the page count, as a person's would.
        screen_.moveTo(label->centreX(), label->centreY());
        screen_.click(next);
        return screen_.waitFor([&](const ScreenControl& c) { return counter(c) && c.text != label->text; }, 30000).has_value();
      }, kWaitMs * 2);
      label = screen_.waitFor(counter, 0);
      if (!turned || !label || !std::regex_match(label->text, m, pageCount) || std::stoi(m[1]) <= page) {
        ADD_FAILURE() << "the arrow did not turn page " << page << ": " << (label ? label->text : "no count");
        break;
      }
      page = std::stoi(m[1]);
    }
    return pages;
  }

  // Saves the viewed reports through the save panel, typing the file's path; the path.
  fs::path saveAsPdf(const std::string& name = "user-day-reports.pdf", const std::string& picture = "4-save-panel") {
    const fs::path pdf = root_ / "home" / name;
    clickText("Save", "CustomButton");
    answerFilePanel("^Save$", pdf, picture);
    return pdf;
  }

  // The text of the PDF at `pdf` once it can be read ("" when it cannot), kept as an artefact
  // named `kept`.
  std::string savedPdfText(const fs::path& pdf, const std::string& kept) {
    std::string info;
    const bool readable =
        screen_.waitUntil([&] { return ChildProcess::run("/usr/bin/pdfinfo", {pdf.string()}, {}, info) == 0; }, kWaitMs);
    EXPECT_TRUE(readable) << "no readable PDF at " << pdf << ": " << info;
    if (!readable) return "";
    std::error_code ignored;
    fs::copy_file(pdf, layout_.artefacts / kept, fs::copy_options::overwrite_existing, ignored);
    std::string text;
    EXPECT_EQ(0, ChildProcess::run("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}, {}, text));
    return text;
  }

  // The name fields of the create-reports screen hold the meter's patient.
  void nameFieldsShowThePatient(const std::string& where) {
    for (const char* part : {"Maria", "E", "Lindqvist", "PT-20451"})
      ASSERT_TRUE(screen_.waitForText(part, "CustomTextField", kWaitMs)) << where << " does not show " << part;
  }

  // The program opens on the create-reports screen of the meter just read: reports made from
  // there at once carry the meter's patient, and the screen still shows it back from the viewer.
  void reportsFromTheOpeningScreenCarryThePatient() {
    ASSERT_TRUE(screen_.waitForText("Time Frame", "CustomLabel", kWaitMs)) << "the program does not open on create reports";
    ASSERT_NO_FATAL_FAILURE(nameFieldsShowThePatient("create reports"));
    shoot("0-opening-create-reports");
    clickText("View on Screen", "CustomButton");
    auto counter = screen_.waitFor([](const ScreenControl& c) { return std::regex_match(c.text, std::regex("[0-9]+ / [0-9]+")); }, kWaitMs);
    ASSERT_TRUE(counter) << "no viewer";
    shoot("0-opening-viewer");
    const std::string text = savedPdfText(saveAsPdf("opening-screen-reports.pdf", "0-save-panel"), "opening-screen-reports.pdf");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Maria E Lindqvist"), std::string::npos) << "the PDF lacks the patient's name:\n" << text;
    EXPECT_NE(text.find("PT-20451"), std::string::npos) << "the PDF lacks the patient's ID:\n" << text;
    // The viewer's close button: the last control on the tool bar's row.
    auto row = screen_.all([&](const ScreenControl& c) {
      return c.kind == "view" && c.type.find("Button") != std::string::npos && std::abs(c.centreY() - counter->centreY()) < 12;
    });
    ASSERT_FALSE(row.empty()) << "no buttons on the viewer's tool bar";
    const ScreenControl close = *std::max_element(row.begin(), row.end(), [](auto& a, auto& b) { return a.x < b.x; });
    ASSERT_TRUE(clickUntil(close, [&] { return screen_.find("Time Frame", "CustomLabel").has_value(); })) << "the viewer stays";
    ASSERT_NO_FATAL_FAILURE(nameFieldsShowThePatient("back from the viewer, create reports"));
    shoot("0-back-from-the-viewer");
  }

  // Types `path` into the file panel titled `title` (a regular expression) and presses Return.
  void answerFilePanel(const std::string& title, const fs::path& path, const std::string& picture) {
    ASSERT_FALSE(screen_.waitForWindowsTitled(title, kWaitMs).empty()) << "no file panel " << title;
    shoot(picture);
    EXPECT_TRUE(screen_.answerFilePanel(title, path.string(), kWaitMs)) << "the file panel " << title << " stays";
  }

  // Opens a drop-down list with a click on `opener` and clicks its row showing `entry`; a click
  // the list did not take is given again.
  void chooseFromList(const ScreenControl& opener, const std::string& entry) {
    auto isRow = [&](const ScreenControl& c) { return c.type == "kit::ComboList::Row" && c.text == entry; };
    std::optional<ScreenControl> row;
    ASSERT_TRUE(clickUntil(opener, [&] { return (row = screen_.waitFor(isRow, 0)).has_value(); }))
        << "no list showing \"" << entry << "\"";
    ASSERT_TRUE(screen_.click(*row));
    ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.waitFor(isRow, 0); }, kWaitMs)) << "the list stays open";
  }

  // Types over the text field showing `old` and saves it to the meter; `reached` tells when the
  // meter holds it.
  void typeOverFieldAndSave(const std::string& old, const std::string& typed, const std::string& picture,
                            const std::function<bool(const DosaltoMeterModel&)>& reached) {
    ASSERT_TRUE(screen_.typeOver(old, typed, kWaitMs)) << "no field showing " << old << " took " << typed;
    shoot(picture + "-typed");
    saveToMeter(reached);
    shoot(picture + "-saved");
  }

  // Save to meter; waits until the meter holds the change and the save's progress has gone.
  void saveToMeter(const std::function<bool(const DosaltoMeterModel&)>& reached) {
    clickText("Save to meter", "CustomButton");
    ASSERT_TRUE(screen_.waitUntil([&] { return reached(meterModel()); }, kWaitMs)) << "the meter did not get the change";
    ASSERT_TRUE(screen_.waitUntil([&] { return !showsClass("ProgressBarView"); }, kWaitMs)) << "the save's progress stays";
  }

  void reportsReachThePdf() {
    clickText("Reports", "kit::Button");
    // The time frame's list, under its title.
    auto title = screen_.waitForText("Time Frame", "CustomLabel", kWaitMs);
    ASSERT_TRUE(title) << "no create reports screen";
    auto frame = screen_.waitFor([&](const ScreenControl& c) { return c.type == "CustomComboBox" && c.x == title->x && c.y > title->y; }, kWaitMs);
    ASSERT_TRUE(frame) << "no time frame on the create reports screen";
    EXPECT_EQ("Last 2 weeks", frame->text);
    selectAllReports();
    if (HasFatalFailure()) return;
    shoot("4-create-reports");
    clickText("View on Screen", "CustomButton");
    std::vector<std::string> shown;
    const int pages = stepThroughEveryPage(shown);
    EXPECT_EQ(kReports, shown) << "the viewer's reports, in order";
    const fs::path pdf = saveAsPdf();
    const std::string text = savedPdfText(pdf, "reports.pdf");
    ASSERT_FALSE(text.empty());
    std::string info;
    ASSERT_EQ(0, ChildProcess::run("/usr/bin/pdfinfo", {pdf.string()}, {}, info));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages:\\s+([0-9]+)"))) << info;
    EXPECT_EQ(pages, std::stoi(m[1])) << "the PDF has the pages the viewer counted";
    for (const std::string& report : kReports) EXPECT_NE(text.find(report), std::string::npos) << report;
    EXPECT_NE(text.find("Mary Ann E Berglund"), std::string::npos) << "the PDF lacks the patient's new name as typed";
    EXPECT_EQ(text.find("Lindqvist"), std::string::npos) << "the PDF holds the old last name";
    shoot("4-saved");
  }

  void backupPutsTheOldNameBack() {
    // File -> Save Backup, into a file of the user's home.
    const fs::path backup = root_ / "home" / "user-day.mrx";
    clickText("Meter", "kit::Button");
    ASSERT_TRUE(screen_.waitForText("Backup and Restore", "kit::Label", kWaitMs)) << "no meter screens";
    clickMenuItem("File", "Save Backup", "5-file-menu");
    ASSERT_NO_FATAL_FAILURE(answerFilePanel("^Save Backup$", backup, "5-backup-panel"));
    ASSERT_TRUE(screen_.waitUntil([&] { return fs::exists(backup) && fs::file_size(backup) > 0; }, kWaitMs)) << "no backup at " << backup;
    fs::copy_file(backup, layout_.artefacts / "backup.mrx", fs::copy_options::overwrite_existing);
    // The meter's name changed in the profile.
    clickText("Patient", "kit::Label");
    typeOverFieldAndSave("Mary Ann", "Ingrid", "5-name", [](const DosaltoMeterModel& m) { return m.firstName == "Ingrid"; });
    // Backup and Restore -> Restore Settings: the file, its preview, the confirmation.
    clickText("Backup and Restore", "kit::Label");
    clickText("Restore Settings", "CustomButton");
    ASSERT_NO_FATAL_FAILURE(answerFilePanel("^Backup and Restore$", backup, "5-open-panel"));
    ASSERT_TRUE(screen_.waitForWindow("Restore Settings", kWaitMs)) << "no preview of the backup";
    auto inPreview = [&](const std::string& text) {
      return screen_.waitFor([&](const ScreenControl& c) { return c.window == "Restore Settings" && c.text == text; }, 0).has_value();
    };
    ASSERT_TRUE(screen_.waitUntil([&] { return inPreview("Mary Ann"); }, kWaitMs)) << "the preview lacks the backed-up name";
    EXPECT_FALSE(inPreview("Ingrid")) << "the preview shows the meter's name, not the backup's";
    shoot("5-preview");
    auto restore = screen_.waitFor([](const ScreenControl& c) { return c.window == "Restore Settings" && c.type == "CustomButton" && c.text == "Restore"; });
    ASSERT_TRUE(restore);
    ASSERT_TRUE(clickUntil(*restore, [&] { return screen_.find("Replace", "CustomButton").has_value(); })) << "no confirmation";
    shoot("5-confirmation");
    auto replace = screen_.find("Replace", "CustomButton");
    ASSERT_TRUE(replace);
    ASSERT_TRUE(clickUntil(*replace, [&] { return !screen_.find("Replace", "CustomButton"); })) << "the confirmation stays";
    ASSERT_TRUE(screen_.waitUntil([&] { return meterModel().firstName == "Mary Ann"; }, kWaitMs)) << "the meter kept the new name";
    ASSERT_TRUE(screen_.waitUntil([&] { return showsClass("MeterHasBeenUpdatedView") && !showsClass("ProgressBarView"); }, kWaitMs))
        << "no meter-updated screen after the restore";
    const DosaltoMeterModel meter = meterModel();
    EXPECT_EQ(meter.lastName, "Berglund") << "the backup was taken after the last name changed";
    EXPECT_TRUE(holdsWalkAtHalfPastOne(meter)) << "the backup was taken after the reminder was added";
    shoot("5-restored");
  }

  // Clicks `control` until `done` (a window that has just come may not take the first click: it
  // is not on the screen yet).
  bool clickUntil(const ScreenControl& control, const std::function<bool()>& done) {
    return screen_.waitUntil([&] {
      if (done()) return true;
      screen_.click(control);
      return screen_.waitUntil(done, 10000);
    }, kWaitMs);
  }

  // Opens the menu bar's `menu` and clicks its item `item`; a click the menu did not take is given again.
  void clickMenuItem(const std::string& menu, const std::string& item, const std::string& picture) {
    auto isItem = [&](const ScreenControl& c) { return c.kind == "menu" && c.text == item && c.state == "enabled"; };
    auto title = screen_.waitFor([&](const ScreenControl& c) { return c.kind == "menu" && c.text == menu; }, kWaitMs);
    ASSERT_TRUE(title) << "no menu " << menu;
    std::optional<ScreenControl> found;
    ASSERT_TRUE(clickUntil(*title, [&] { return (found = screen_.waitFor(isItem, 0)).has_value(); }))
        << "no menu item " << menu << " -> " << item;
    shoot(picture);
    ASSERT_TRUE(screen_.click(*found));
  }

  void unplugAndQuit() {
    unplugMeter();
    shoot("6-no-meter");
    // meterwake's part is done; the program becomes this process's child when it ends.
    meterwake_->writeInput("q\n");
    EXPECT_EQ(0, meterwake_->wait(kWaitMs));
    meterwake_.reset();
    // Application menu -> Quit; a click the menu did not take is given again.
    int status = -1;
    bool shot = false;
    const bool ended = screen_.waitUntil([&] {
      auto quit = screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Quit " + kMainWindow; }, 0);
      if (quit) {
        if (!shot) shoot("6-application-menu"), shot = true;
        screen_.click(*quit);
      } else if (auto menu = screen_.find(kMainWindow)) {
        screen_.click(*menu);
        screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Quit " + kMainWindow; }, 10000);
        return false;
      }
      return screen_.waitUntil([&] { return waitpid(program_, &status, WNOHANG) == program_; }, 10000);
    }, kWaitMs * 2);
    ASSERT_TRUE(ended) << "the program runs on";
    program_ = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::vector<std::string> left;
    if (fs::exists(root_ / "tmp")) {
      for (const auto& entry : fs::recursive_directory_iterator(root_ / "tmp")) {
        if (!entry.is_directory()) left.push_back(entry.path().string());
      }
    }
    EXPECT_TRUE(left.empty()) << "left in the shared temporary folder: " << ::testing::PrintToString(left);
  }

  DevhubdServer server_;
  fs::path launchPath_;
  std::unique_ptr<ChildProcess> meterwake_;
  std::unique_ptr<DosaltoSimMeter> meter_;
  pid_t program_ = 0;
};

TEST_F(UserDayEndToEnd, ReadEditReportAndQuitThroughTheXServer) {
  ASSERT_NO_FATAL_FAILURE(plugMeterAndLaunch());
  ASSERT_NO_FATAL_FAILURE(reportsFromTheOpeningScreenCarryThePatient());
  ASSERT_NO_FATAL_FAILURE(unplugMeter());
  ASSERT_NO_FATAL_FAILURE(plugMeterAndRead());
  ASSERT_NO_FATAL_FAILURE(meterTabShowsPatientAndClock());
  ASSERT_NO_FATAL_FAILURE(profileNameReachesTheMeter());
  ASSERT_NO_FATAL_FAILURE(reminderWalkReachesTheMeter());
  ASSERT_NO_FATAL_FAILURE(reportsReachThePdf());
  ASSERT_NO_FATAL_FAILURE(backupPutsTheOldNameBack());
  // The restored name comes back whole from the next read of the meter.
  ASSERT_NO_FATAL_FAILURE(unplugMeter());
  ASSERT_NO_FATAL_FAILURE(plugMeterAndRead("6"));
  ASSERT_NO_FATAL_FAILURE(meterTabShowsPatient("Mary Ann E Berglund"));
  shoot("6-meter-tab");
  ASSERT_NO_FATAL_FAILURE(unplugAndQuit());
}

// Hostile files chosen in the real program: a FIFO in Restore Settings (no one will ever write
// to it) and, in My Picture, pictures that claim thousands of pixels a side and a drawing that
// blurs a large sheet, saved as ".jpg". Each is refused with an alert at once, the window keeps
// drawing and the program's memory stays small.
// True when the screen's pixel at (x, y) is the blue of the program's default buttons.
bool drawnBlue(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const unsigned long root = DefaultRootWindow(display);
  XCloseDisplay(display);
  cairo_surface_t* screen = captureXWindow(root);
  if (screen == nullptr) return false;
  cairo_surface_flush(screen);
  const auto* pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(screen) +
                                                        y * cairo_image_surface_get_stride(screen)) + x;
  const int red = (*pixel >> 16) & 0xFF, blue = *pixel & 0xFF;
  cairo_surface_destroy(screen);
  return blue > red + 60;
}

// The running program's peak resident memory in kilobytes (0 when it cannot be read).
long programPeakKilobytes(pid_t program) {
  std::ifstream status("/proc/" + std::to_string(program) + "/status");
  long kilobytes = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) kilobytes = std::stol(line.substr(6));
  }
  return kilobytes;
}

TEST_F(UserDayEndToEnd, AFifoAndPictureBombsChosenAreRefusedAndTheWindowStaysResponsive) {
  // A meter without a picture of its own: a click on My Picture opens the crop window.
  DosaltoMeterModel model;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(layout_.scenario, model, error)) << error;
  model.customTheme.clear();
  ASSERT_TRUE(writeDosaltoScenario(layout_.scenario, model));
  const fs::path fifo = root_ / "home" / "settings.mrx";
  const fs::path bomb = root_ / "home" / "bomb.jpg";
  const fs::path claims = root_ / "home" / "claims.jpg";
  const fs::path drawing = root_ / "home" / "drawing.jpg";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_TRUE(PictureBombs::write(bomb, PictureBombs::png(8000, 8000)));
  ASSERT_TRUE(PictureBombs::write(claims, PictureBombs::jpegClaiming(30000, 30000)));
  // A few hundred bytes that a renderer of drawings would take many seconds and much memory over.
  ASSERT_TRUE(PictureBombs::write(
      drawing, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
               "<filter id=\"b\"><feGaussianBlur stdDeviation=\"400\"/></filter>"
               "<g filter=\"url(#b)\"><rect width=\"4000\" height=\"4000\" fill=\"#c03020\"/>"
               "<circle cx=\"2000\" cy=\"2000\" r=\"1500\" fill=\"#2050c0\"/></g></svg>"));
  ASSERT_NO_FATAL_FAILURE(plugMeterAndLaunch());
  const long peakBeforeKilobytes = programPeakKilobytes(program_);

  // The time from the answer in the file panel to the alert on the screen, and that the window
  // draws again after it (the alert's OK taken and the alert gone).
  auto refusedAtOnce = [&](const std::string& alertText, const std::string& picture) {
    const auto answered = std::chrono::steady_clock::now();
    auto alert = screen_.waitFor([&](const ScreenControl& c) { return c.text == alertText; }, kWaitMs);
    ASSERT_TRUE(alert) << "no refusal told: the window is held";
    auto ok = screen_.waitForText("OK", "CustomButton", kWaitMs);
    ASSERT_TRUE(ok);
    // Drawn, not only put up: the alert's blue OK button is on the screen's pixels.
    ASSERT_TRUE(screen_.waitUntil([&] { return drawnBlue(ok->centreX(), ok->centreY()); }, kWaitMs))
        << "the alert was never drawn";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count();
    RecordProperty(picture + "-seconds-to-the-alert", std::to_string(seconds));
    std::printf("%s: the refusal was drawn %.2f s after the file panel's answer\n", picture.c_str(), seconds);
    shoot(picture);
    ASSERT_TRUE(clickUntil(*ok, [&] { return !screen_.find(alertText); })) << "the alert stays";
  };

  // Backup and Restore -> Restore Settings, the FIFO.
  clickText("Meter", "kit::Button");
  clickText("Backup and Restore", "kit::Label");
  clickText("Restore Settings", "CustomButton");
  ASSERT_NO_FATAL_FAILURE(answerFilePanel("^Backup and Restore$", fifo, "7-open-panel-fifo"));
  ASSERT_NO_FATAL_FAILURE(refusedAtOnce(
      "This backup file cannot be restored to the meter. The file is damaged, or it was made on a meter with another "
      "glucose unit, language or insulin calculator setting. Nothing was changed.",
      "7-fifo-refused"));

  // Personalization -> My Picture -> Choose, each picture bomb; Cancel then ends the window.
  // Only JPEGs are taken, and only up to a size: the PNG named ".jpg" and the drawing are no
  // JPEGs, the JPEG's header claims 900 million pixels.
  clickText("Personalization", "kit::Label");
  for (const fs::path& picture : {bomb, claims, drawing}) {
    SCOPED_TRACE(picture);
    std::vector<ScreenControl> tiles;
    ASSERT_TRUE(screen_.waitUntil([&] {
      tiles = screen_.all([](const ScreenControl& c) { return c.type == "MyReportImageView"; });
      return tiles.size() == 18;
    }, kWaitMs)) << "no tiles of the personalisation screen";
    // My Picture is the last tile, bottom right.
    const ScreenControl myPicture = *std::max_element(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
      return std::tie(a.y, a.x) < std::tie(b.y, b.x);
    });
    auto cropWindowUp = [&] { return screen_.waitForWindow("Choose Your Picture", 0).has_value(); };
    ASSERT_TRUE(clickUntil(myPicture, cropWindowUp)) << "no crop window";
    auto choose = screen_.waitFor([](const ScreenControl& c) { return c.window == "Choose Your Picture" && c.text == "Choose"; }, kWaitMs);
    ASSERT_TRUE(choose);
    ASSERT_TRUE(clickUntil(*choose, [&] { return !screen_.windowsTitled("^My Picture$").empty(); })) << "no open panel";
    ASSERT_NO_FATAL_FAILURE(answerFilePanel("^My Picture$", picture, "8-open-panel-" + picture.stem().string()));
    ASSERT_NO_FATAL_FAILURE(refusedAtOnce("This picture cannot be used.", "8-" + picture.stem().string() + "-refused"));
    auto cancel = screen_.waitFor([](const ScreenControl& c) { return c.window == "Choose Your Picture" && c.text == "Cancel"; }, kWaitMs);
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(clickUntil(*cancel, [&] { return !cropWindowUp(); })) << "the crop window stays";
  }
  // The program's memory at its peak, pictures and all, and what the pictures added to it. A
  // sanitizer build's program carries the sanitizer's own memory: there only the growth is held.
  const long peakKilobytes = programPeakKilobytes(program_);
  std::printf("the program's peak resident memory: %ld MB (%ld MB before the pictures)\n", peakKilobytes / 1024,
              peakBeforeKilobytes / 1024);
  EXPECT_GT(peakKilobytes, 0);
#if defined(__SANITIZE_ADDRESS__)
  // Freed memory waits in the sanitizer's quarantine (256 MB) before it is reused; an unbounded
  // decode of the 30000-pixel picture alone would take 2.7 GB, the drawing's blur hundreds of MB.
  EXPECT_LT(peakKilobytes - peakBeforeKilobytes, 600 * 1024) << "kilobytes the pictures added";
#else
  EXPECT_LT(peakKilobytes - peakBeforeKilobytes, 250 * 1024) << "kilobytes the pictures added";
  EXPECT_LT(peakKilobytes, 300 * 1024) << "kilobytes";
#endif
  ASSERT_NO_FATAL_FAILURE(unplugAndQuit());
}

}  // namespace
