// The patient's name on the reports with the real program on an X server of the test's own,
// driven only through clicks and keys (xdotool) at the places its control map names, against
// devhubd and a simulated meter (Maria E Lindqvist, ID PT-20451); the saved PDF read with poppler
// and the printed pages taken from a CUPS queue of the test's own.
//  - The hide box ticked by a click alone keeps the name and the ID off every saved and printed
//    page of all six reports (the initials only, the meter settings report's patient section
//    too), is still ticked after Modify and after a visit to the Report Set screen, and the
//    preferences file written there holds the name the person saw with the tick.
//  - The same box on the guided set-up's name step.
//  - A name typed with blanks around it on the guided name step is stored and printed without
//    them, the blanks inside kept.
//  - A person whose locale writes decimals with a comma (German, French) finds no decimal written
//    with a point on any page of all six reports.
//  - A refused switch of mode (an end date after today) leaves both tabs and the View menu on
//    Reports, and the next click on the Meter tab switches.
//  - A French user (decimal comma) with a meter in mmol/L: the guided set-up's View on Screen
//    draws the targets just set in its glucose step, not those typed earlier on Create Reports;
//    Done in the Meal Event popup on Create Reports keeps the report and its targets in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "CommaLocale.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "EndToEndFixture.h"
#include "FileBytes.h"
#include "HiddenName.h"
#include "PdfInspector.h"
#include "PrivateCups.h"
#include "RequiredTools.h"

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

const std::string kPrinter = "Ward";
const std::string kHideBox = "Do not show the name and ID on reports. Only the initials are printed.";
const std::string kNameHeading = "Patient name on reports";
// What the meter's patient must not show on a page once the box is ticked.
const std::vector<std::string> kWholeNameAndId = {"Maria", "Lindqvist", "PT-20451", "ID#"};
// Report preferences with the patient record `name` and all six reports.
std::string sixReports(const std::string& name) {
  return name + "\r\n1\t\r\n6110\t0\t0\t0\t0\t~\t6111\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t~\t"
                "6114\t70\t130\t100\t180\t~\t6115\t0\t0\t0\t0\t\r\n0\t70\t180\t65\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n";
}
// Another patient's name kept in the report preferences, not hidden.
const std::string kOtherPatientsPreferences = sixReports("Anna\tB\tSvensson\tID9\t0\t");
// The meter settings report's title, on its pages only.
const std::string kMeterSettingsTitle = "Meter Settings";

// The first record of a report preferences file (the patient), without its CR LF.
std::string nameRecord(const fs::path& path) {
  std::string record = readBytes(path);
  record = record.substr(0, record.find("\r\n"));
  return record;
}

class PatientNameEndToEnd : public EndToEndFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/pdfinfo", "/usr/bin/pdftotext"}));
    std::string error;
    ASSERT_TRUE(screen_.startDisplay(error)) << error;
    root_ = server_.root();
  }

  void TearDown() override {
    if (keepScreenOnFailure()) {
      std::error_code ignored;
      fs::copy_file(root_ / "program.log", layout_.artefacts / "program.log", fs::copy_options::overwrite_existing, ignored);
      if (cups_) std::ofstream(layout_.artefacts / "cupsd.log") << cups_->log();
    }
    program_.reset();
    if (meter_) meter_->quit();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    if (cups_) cups_->stop();
    unsetenv("VANTREL_USB_BUS");
  }

  // Lays out the root with a meter in mmol/L or mg/dL, the report preferences `preferences`
  // (none when empty) and, with `printer`, a CUPS queue; starts devhubd, the meter and the
  // program, and waits until the meter has been read.
  void start(bool mmol, const std::string& preferences, bool printer, const ChildProcess::Environment& environment = {}) {
    if (printer) {
      ASSERT_TRUE(PrivateCups::available());
      cups_ = std::make_unique<PrivateCups>();
      std::string error;
      ASSERT_TRUE(cups_->start(error)) << error;
      ASSERT_TRUE(cups_->addQueue(kPrinter, true, error)) << error;
    }
    ASSERT_NO_FATAL_FAILURE(layout_.layOut(root_, screen_, {"tmp", "Applications/Vantrel Obrixa"},
                                           [mmol](DosaltoMeterModel& meter) { meter.glucoseUnits = mmol ? 0 : 1; }));
    if (!preferences.empty()) {
      std::ofstream(preferencesFile(), std::ios::binary) << preferences;
      fs::permissions(preferencesFile(), fs::perms::owner_read | fs::perms::owner_write);
    }
    std::ofstream(root_ / "Library/Preferences/com.merinth.mal.dosalto", std::ios::binary) << "readMeter 1\r\n";
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(layout_.bus.string(), "meter1", layout_.scenario.string())) << meter_->output();
    program_ = std::make_unique<ChildProcess>();
    ChildProcess::Environment extra = {{"TMPDIR", (root_ / "tmp").string()},
                                       {"CUPS_SERVER", cups_ ? cups_->server() : std::string("/nonexistent")}};
    extra.insert(environment.begin(), environment.end());
    ASSERT_TRUE(program_->start("/bin/sh", loggedStart(kProgram, root_ / "program.log"), programEnvironment(withLocale(extra))));
    ASSERT_TRUE(screen_.waitForWindow(kMainWindow, kWaitMs)) << "the program shows no main window: " << readBytes(root_ / "program.log");
    ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs)) << "the meter was not read";
  }

  fs::path preferencesFile() const { return root_ / "Applications/Vantrel Obrixa/Reportsettting.mrx"; }
  // Record `index` of the report preferences file, without its CR LF ("" when there is none).
  std::string preferencesRecord(size_t index) const {
    std::istringstream in(readBytes(preferencesFile()));
    std::string record;
    for (size_t i = 0; std::getline(in, record, '\n'); ++i)
      if (i == index) return record.substr(0, record.find('\r'));
    return "";
  }

  // `environment` with the user's locale on top (none unless a test sets locale_).
  ChildProcess::Environment withLocale(ChildProcess::Environment environment) const {
    for (const auto& [name, value] : locale_) environment[name] = value;
    return environment;
  }
  ChildProcess::Environment locale_;

  // An item of the side panel (a label of the navigation, narrower than the screen's own texts).
  void clickSideItem(const std::string& text) {
    auto item = screen_.waitFor([&](const ScreenControl& c) { return c.text == text && c.width < 300 && c.type != "CustomButton"; }, kWaitMs);
    ASSERT_TRUE(item) << "no side item " << text;
    ASSERT_TRUE(screen_.click(*item)) << screen_.lastOutput();
  }

  // The mode tab showing `text` ("Meter", "Reports").
  std::optional<ScreenControl> tab(const std::string& text) { return screen_.waitForText(text, "kit::Button", kWaitMs); }

  void toCreateReports() {
    ASSERT_NO_FATAL_FAILURE(clickText("Reports", "kit::Button"));
    ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs)) << "no create reports screen";
    ASSERT_TRUE(screen_.waitForText("Lindqvist", "CustomTextField", kWaitMs)) << "the screen shows the meter's patient";
  }

  // The hide box once it shows in `state` ("checked" or ""); false when it does not within the deadline.
  bool hideBoxIs(const std::string& state) {
    return screen_.waitFor([&](const ScreenControl& c) { return c.type == "MyCheckBox" && c.text == kHideBox && c.state == state; },
                           kWaitMs)
        .has_value();
  }
  void clickHideBox(const std::string& after) {
    auto box = screen_.waitForText(kHideBox, "MyCheckBox", kWaitMs);
    ASSERT_TRUE(box) << "no hide box";
    ASSERT_TRUE(screen_.click(*box, 10, box->height / 2)) << screen_.lastOutput();
    ASSERT_TRUE(hideBoxIs(after)) << "the box is not " << (after.empty() ? "cleared" : after);
  }

  // Waits until poppler reads the PDF file, and keeps it as an artefact.
  void keepWhenReadable(const fs::path& pdf, const std::string& kept) {
    std::string info;
    EXPECT_TRUE(screen_.waitUntil([&] { return ChildProcess::run("/usr/bin/pdfinfo", {pdf.string()}, {}, info) == 0; }, kWaitMs))
        << "no readable PDF at " << pdf << ": " << info;
    std::error_code ignored;
    fs::copy_file(pdf, layout_.artefacts / (kept + ".pdf"), fs::copy_options::overwrite_existing, ignored);
  }
  // The text of a PDF file once poppler reads it, kept as an artefact.
  std::string pdfText(const fs::path& pdf, const std::string& kept) {
    keepWhenReadable(pdf, kept);
    std::string text;
    EXPECT_EQ(0, ChildProcess::run("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}, {}, text));
    return text;
  }

  // Save in the viewer, through the file panel; the saved file's text.
  std::string saveFromViewer(const std::string& name) { return pdfText(saveFile(name), name); }
  // The same; the saved file once poppler reads it (kept as an artefact).
  fs::path saveFile(const std::string& name) {
    const fs::path pdf = root_ / "home" / (name + ".pdf");
    clickText("Save", "CustomButton");
    EXPECT_FALSE(screen_.waitForWindowsTitled("^Save$", kWaitMs).empty()) << "no save panel";
    EXPECT_TRUE(screen_.answerFilePanel("^Save$", pdf.string(), kWaitMs)) << "the save panel stays";
    keepWhenReadable(pdf, name);
    return pdf;
  }

  // The first page (from 1) of `pdf` whose text holds `text`, kept as a picture `name`; 0 when
  // there is none.
  int keepPageWith(const PdfInspector& pdf, const std::string& text, const std::string& name) {
    const std::vector<std::string> pages = pdf.pageTexts();
    for (size_t p = 0; p < pages.size(); ++p) {
      if (pages[p].find(text) == std::string::npos) continue;
      const int page = static_cast<int>(p) + 1;
      EXPECT_TRUE(pdf.renderPage(page, (layout_.artefacts / (name + ".png")).string(), 100));
      return page;
    }
    return 0;
  }

  // Print on Create Reports, through the print dialog (its Print key); the printed pages' text.
  std::string printFromCreateReports(const std::string& name) {
    const int jobs = cups_->completedJobs(kPrinter);
    clickText("Print", "CustomButton");
    const std::vector<unsigned long> dialogs = screen_.waitForWindowsTitled("^Print$", kWaitMs);
    EXPECT_FALSE(dialogs.empty()) << "no print dialog";
    if (dialogs.empty()) return "";
    shoot(name + "-dialog");
    EXPECT_TRUE(screen_.pressUntilGone(dialogs.front(), "^Print$", "alt+p", kWaitMs)) << "the print dialog stays";
    EXPECT_TRUE(screen_.waitUntil([&] { return cups_->completedJobs(kPrinter) > jobs; }, kWaitMs)) << cups_->log();
    return pdfText(cups_->outputOf(kPrinter), name);
  }

  void expectInitialsOnly(const std::string& text, const std::string& where) {
    EXPECT_TRUE(showsOnlyInitials(text, "MEL", kWholeNameAndId)) << where;
  }
  // Every page of the PDF shows the initials and neither the name nor the ID; the meter settings
  // report, whose patient section lists the name, is among them (kept as a picture).
  void expectInitialsOnEveryPage(const fs::path& file, const std::string& where) {
    const PdfInspector pdf(file.string());
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    const std::vector<std::string> pages = pdf.pageTexts();
    for (size_t p = 0; p < pages.size(); ++p) EXPECT_TRUE(showsOnlyInitials(pages[p], "MEL", kWholeNameAndId)) << where << ", page " << p + 1;
    EXPECT_NE(keepPageWith(pdf, kMeterSettingsTitle, where + "-meter-settings"), 0) << where << " has no meter settings page";
  }

  // The View menu's check marks (meter, report) as the open menu shows them; the menu is closed
  // again. Opening it comes after every click given before, so what it shows follows them.
  std::pair<bool, bool> viewMenuChecks(const std::string& picture) {
    auto meterItem = screen_.openMenu("View", "Meter Mode", kWaitMs);
    auto reportItem = screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Report Mode"; }, kWaitMs);
    EXPECT_TRUE(meterItem && reportItem) << "no View menu";
    shoot(picture);
    screen_.key("Escape");
    EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.waitFor([](const ScreenControl& c) { return c.kind == "menu" && c.text == "Meter Mode"; }, 0); }, kWaitMs))
        << "the View menu stays open";
    return {meterItem && meterItem->checked, reportItem && reportItem->checked};
  }

  std::unique_ptr<PrivateCups> cups_;
  DevhubdServer server_;
  std::unique_ptr<DosaltoSimMeter> meter_;
  std::unique_ptr<ChildProcess> program_;
};

class HideBoxOnCreateReports : public PatientNameEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(HideBoxOnCreateReports, AClickKeepsNameAndIdOffSavedAndPrintedPagesAndTheFileHoldsWhatWasShown) {
  ASSERT_NO_FATAL_FAILURE(start(GetParam(), kOtherPatientsPreferences, true));
  ASSERT_NO_FATAL_FAILURE(toCreateReports());
  ASSERT_TRUE(hideBoxIs("")) << "another patient's name was stored, not hidden";
  ASSERT_NO_FATAL_FAILURE(clickHideBox("checked"));
  shoot("1-ticked");

  // On screen and saved: the initials, no name, no ID.
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  shoot("2-viewer");
  const fs::path saved = saveFile("2-saved");
  expectInitialsOnly(pdfText(saved, "2-saved"), "the saved PDF");
  expectInitialsOnEveryPage(saved, "2-saved");

  // Modify: still ticked; printed: the initials only.
  ASSERT_NO_FATAL_FAILURE(clickText("Modify", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs));
  EXPECT_TRUE(hideBoxIs("checked")) << "the tick is lost after Modify";
  shoot("3-after-modify");
  expectInitialsOnly(printFromCreateReports("3-printed"), "the printed pages");
  expectInitialsOnEveryPage(layout_.artefacts / "3-printed.pdf", "3-printed");

  // The Report Set screen: a report taken off there writes the preferences file with the meter's
  // name and the tick, as Create Reports showed them.
  ASSERT_NO_FATAL_FAILURE(clickText("Modify", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs));
  ASSERT_NO_FATAL_FAILURE(clickSideItem("Report Set-up"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find(kNameHeading, "CustomLabel"); }, kWaitMs)) << "Create Reports stays";
  ASSERT_TRUE(screen_.chooseReport("Logbook", false, kWaitMs)) << screen_.lastOutput();
  shoot("4-report-set");
  const std::string expected = "Maria\tE\tLindqvist\tPT-20451\t1\t";
  EXPECT_TRUE(screen_.waitUntil([&] { return nameRecord(preferencesFile()) == expected; }, kWaitMs))
      << "the file holds " << nameRecord(preferencesFile());

  // Back on Create Reports the box is still ticked.
  ASSERT_NO_FATAL_FAILURE(clickSideItem("Create Reports"));
  ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs));
  EXPECT_TRUE(hideBoxIs("checked")) << "the tick is lost after the Report Set screen";
  shoot("5-back");
}

INSTANTIATE_TEST_SUITE_P(Units, HideBoxOnCreateReports, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "mmol" : "mgdl"; });

// Without report preferences Create Reports offers the guided set-up; the box ticked on its name
// step is written with the name, and Create Reports and the pages follow it.
TEST_F(PatientNameEndToEnd, TheGuidedNameStepsHideBoxReachesTheFileCreateReportsAndThePages) {
  ASSERT_NO_FATAL_FAILURE(start(false, "", false));
  ASSERT_NO_FATAL_FAILURE(toCreateReports());
  ASSERT_NO_FATAL_FAILURE(clickText("Guided Set-up", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Confirm the patient's name", "", kWaitMs)) << "no name step";
  ASSERT_TRUE(hideBoxIs(""));
  ASSERT_NO_FATAL_FAILURE(clickHideBox("checked"));
  shoot("1-name-step");
  ASSERT_NO_FATAL_FAILURE(clickText("Next", "CustomButton"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("Confirm the patient's name"); }, kWaitMs)) << "Next did not go on";
  ASSERT_NO_FATAL_FAILURE(clickText("Exit Setup", "CustomButton"));
  EXPECT_TRUE(screen_.waitUntil([&] { return nameRecord(preferencesFile()) == "Maria\tE\tLindqvist\tPT-20451\t1\t"; }, kWaitMs))
      << "the file holds " << nameRecord(preferencesFile());

  ASSERT_NO_FATAL_FAILURE(clickSideItem("Create Reports"));
  ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs));
  EXPECT_TRUE(hideBoxIs("checked")) << "Create Reports does not show the choice of the set-up";
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  expectInitialsOnly(saveFromViewer("2-saved"), "the saved PDF");
}

// A first name typed with a blank before it and two inside, and a last name with one after it, on
// the guided name step: the file holds them without the outer blanks, and the page prints the
// name where it prints a name: on the meter settings page's header it starts where the ID
// starts (a leading blank would move it on by a blank's width).
TEST_F(PatientNameEndToEnd, ANameTypedWithBlanksAroundItOnTheGuidedNameStepIsStoredAndPrintedWithoutThem) {
  ASSERT_NO_FATAL_FAILURE(start(false, "", false));
  ASSERT_NO_FATAL_FAILURE(toCreateReports());
  ASSERT_NO_FATAL_FAILURE(clickText("Guided Set-up", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Confirm the patient's name", "", kWaitMs)) << "no name step";
  // Typed key by key; the control map gives a field's text without its outer blanks.
  for (const auto& [old, typed, shown] : {std::tuple{"Maria", " Jo  Ann", "Jo  Ann"}, std::tuple{"Lindqvist", "Lindqvist ", "Lindqvist"}}) {
    auto field = screen_.waitForText(old, "CustomTextField", kWaitMs);
    ASSERT_TRUE(field) << "no field showing " << old;
    ASSERT_TRUE(screen_.click(*field) && screen_.key("ctrl+a") && screen_.type(typed)) << screen_.lastOutput();
    ASSERT_TRUE(screen_.waitForText(shown, "CustomTextField", kWaitMs)) << "the field does not show " << typed;
  }
  shoot("1-typed");
  // Next through the steps, each once its title shows.
  for (const char* title : {"Choose a time frame", "Choose the reports", "Set the glucose targets", "Set up auto-save",
                            "Ready to create reports"}) {
    ASSERT_NO_FATAL_FAILURE(clickText("Next", "CustomButton"));
    ASSERT_TRUE(screen_.waitForText(title, "", kWaitMs)) << "Next did not lead to " << title;
    if (std::string(title) == "Choose the reports") {
      ASSERT_TRUE(screen_.chooseReport("Meter Settings", true, kWaitMs)) << screen_.lastOutput();
    }
  }
  EXPECT_TRUE(screen_.waitUntil([&] { return nameRecord(preferencesFile()) == "Jo  Ann\tE\tLindqvist\tPT-20451\t0\t"; }, kWaitMs))
      << "the file holds \"" << nameRecord(preferencesFile()) << "\"";
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  shoot("2-viewer");
  const PdfInspector pdf(saveFile("3-saved").string());
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const int page = keepPageWith(pdf, kMeterSettingsTitle, "3-meter-settings");
  ASSERT_NE(page, 0) << "no meter settings page";
  const std::optional<PdfWord> first = pdf.find("Jo", page), id = pdf.find("ID#PT-20451", page);
  ASSERT_TRUE(first && id) << pdf.text(page);
  EXPECT_TRUE(pdf.findPhrase("Jo Ann E Lindqvist", page)) << pdf.text(page);
  // The header reads upwards: a text starts at the bottom of its box.
  EXPECT_NEAR(first->yMax, id->yMax, 0.5) << "the name starts " << id->yMax - first->yMax << " points from the ID";
}

// A person whose locale writes decimals with a comma, the English string table and a meter in
// mmol/L: no page of all six reports holds a decimal written with a point, and the pages do hold
// decimals written with her comma (the mark's legend among them).
class CommaUsersPages : public PatientNameEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(CommaUsersPages, NoPageOfSixReportsWritesADecimalWithAPoint) {
  std::string error;
  const std::string locales = CommaLocale::folder(error);
  ASSERT_FALSE(locales.empty()) << error;
  ASSERT_NO_FATAL_FAILURE(start(true, sixReports("Maria\tE\tLindqvist\tPT-20451\t0\t"), false,
                                {{"LANG", GetParam()}, {"LOCPATH", locales}, {"LC_ALL", std::nullopt}, {"LC_NUMERIC", std::nullopt}}));
  ASSERT_NO_FATAL_FAILURE(toCreateReports());
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  shoot("1-viewer");
  const PdfInspector pdf(saveFile("2-saved").string());
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::vector<std::string> pages = pdf.pageTexts();
  ASSERT_GE(pages.size(), 6u);
  const std::regex point("[0-9]\\.[0-9]"), comma("[0-9],[0-9]");
  int commas = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    std::smatch found;
    EXPECT_FALSE(std::regex_search(pages[p], found, point)) << "page " << p + 1 << " writes \"" << found.str() << "\":\n" << pages[p];
    commas += static_cast<int>(std::distance(std::sregex_iterator(pages[p].begin(), pages[p].end(), comma), std::sregex_iterator()));
  }
  EXPECT_GT(commas, 9) << "the pages write few decimals with the comma";
  EXPECT_NE(pdf.text().find("Reading above 19,4"), std::string::npos) << "no legend with the comma";
  EXPECT_NE(keepPageWith(pdf, "Modal Day", "3-modal-day"), 0) << "no modal day page";
  EXPECT_NE(keepPageWith(pdf, kMeterSettingsTitle, "4-meter-settings"), 0) << "no meter settings page";
}

INSTANTIATE_TEST_SUITE_P(Locales, CommaUsersPages, ::testing::Values(CommaLocale::kLang, CommaLocale::kFrenchLang),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param).substr(0, 2); });

// An end date after today: the Meter tab and View, Meter Mode are refused, and both tabs and the
// View menu stay on Reports; mended, the next click on the Meter tab switches, and the Reports
// tab switches back.
TEST_F(PatientNameEndToEnd, ARefusedSwitchLeavesBothTabsAndTheViewMenuOnReportsAndTheNextClickSwitches) {
  ASSERT_NO_FATAL_FAILURE(start(false, kOtherPatientsPreferences, false));
  ASSERT_NO_FATAL_FAILURE(toCreateReports());
  const auto tabsShow = [&](const std::string& meter, const std::string& reports) {
    return screen_.waitUntil([&] {
      auto m = screen_.find("Meter", "kit::Button");
      auto r = screen_.find("Reports", "kit::Button");
      return m && r && m->state == meter && r->state == reports;
    }, kWaitMs);
  };
  ASSERT_TRUE(tabsShow("", "selected"));

  // A custom range whose end is a year after today.
  auto list = screen_.waitFor([](const ScreenControl& c) { return c.text == "Last 2 weeks" && c.type == "CustomComboBox"; }, kWaitMs);
  ASSERT_TRUE(list) << "no time frame list";
  ASSERT_TRUE(screen_.waitUntil([&] {
    if (screen_.find("Custom date range", "CustomComboBox")) return true;
    auto row = screen_.waitFor([](const ScreenControl& c) { return c.type == "kit::ComboList::Row" && c.text == "Custom date range"; }, 0);
    if (row) screen_.click(*row); else screen_.click(*list);
    return screen_.waitForText("Custom date range", "CustomComboBox", 5000).has_value();
  }, kWaitMs)) << "the custom range is not chosen";
  const std::regex dateText("([0-9]+)/([0-9]+)/([0-9]{4})");
  const auto dates = screen_.all([&](const ScreenControl& c) { return c.type == "CustomTextField" && std::regex_match(c.text, dateText); });
  ASSERT_EQ(dates.size(), 2u) << "the two date fields";
  const ScreenControl end = dates[0].x > dates[1].x ? dates[0] : dates[1];
  std::smatch m;
  ASSERT_TRUE(std::regex_match(end.text, m, dateText));
  // The same month of the next year, on a day every month has (29 February has no next year's day).
  const std::string later =
      m[1].str() + "/" + std::to_string(std::min(std::stoi(m[2].str()), 28)) + "/" + std::to_string(std::stoi(m[3].str()) + 1);
  ASSERT_TRUE(screen_.typeOver(end.text, later, kWaitMs)) << screen_.lastOutput();
  ASSERT_TRUE(screen_.waitForText("The end date cannot be later than today.", "", kWaitMs)) << "no alert";
  shoot("1-end-after-today");

  // Refused, by the tab and by the menu.
  auto meterTab = tab("Meter");
  ASSERT_TRUE(meterTab);
  ASSERT_TRUE(screen_.click(*meterTab)) << screen_.lastOutput();
  EXPECT_EQ(viewMenuChecks("2-view-menu-after-tab"), std::make_pair(false, true)) << "the View menu's check moved";
  EXPECT_TRUE(tabsShow("", "selected")) << "the tabs show the refused mode";
  EXPECT_TRUE(screen_.find(kNameHeading, "CustomLabel")) << "the screen was left";
  auto meterMode = screen_.openMenu("View", "Meter Mode", kWaitMs);
  ASSERT_TRUE(meterMode) << "no View, Meter Mode";
  ASSERT_TRUE(screen_.click(*meterMode)) << screen_.lastOutput();
  EXPECT_EQ(viewMenuChecks("3-view-menu-after-item"), std::make_pair(false, true));
  EXPECT_TRUE(tabsShow("", "selected"));
  EXPECT_TRUE(screen_.find(kNameHeading, "CustomLabel"));
  shoot("3-refused");

  // Mended: the next click on the Meter tab switches, and the Reports tab back.
  ASSERT_TRUE(screen_.typeOver(later, end.text, kWaitMs)) << screen_.lastOutput();
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("The end date cannot be later than today."); }, kWaitMs));
  ASSERT_TRUE(screen_.click(*tab("Meter"))) << screen_.lastOutput();
  EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.find(kNameHeading, "CustomLabel"); }, kWaitMs)) << "the Meter tab did not switch";
  EXPECT_TRUE(tabsShow("selected", ""));
  EXPECT_EQ(viewMenuChecks("4-view-menu-meter"), std::make_pair(true, false));
  shoot("4-meter-mode");
  ASSERT_TRUE(screen_.click(*tab("Reports"))) << screen_.lastOutput();
  EXPECT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs)) << "the Reports tab did not switch";
  EXPECT_TRUE(tabsShow("", "selected"));
  EXPECT_EQ(viewMenuChecks("5-view-menu-reports"), std::make_pair(false, true));
}

// A French user: fr_FR.UTF-8 made for the test (a decimal comma), the built string table, a meter
// in mmol/L and no report preferences yet, so that Create Reports offers the guided set-up.
class FrenchReportSettingsEndToEnd : public PatientNameEndToEnd {
 protected:
  void SetUp() override {
    PatientNameEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(toolsPresent({"/usr/bin/pdftoppm"}));
    std::string error;
    const std::string locales = CommaLocale::folder(error);
    ASSERT_FALSE(locales.empty()) << error;
    locale_ = {{"LANG", CommaLocale::kFrenchLang}, {"LOCPATH", locales}, {"LC_ALL", std::nullopt}, {"LC_NUMERIC", std::nullopt},
               {"LANGUAGE", std::nullopt}};
    ASSERT_NO_FATAL_FAILURE(start(true, "", false));
    ASSERT_NO_FATAL_FAILURE(toCreateReports());
  }

  // Types each (shown, typed) pair over the field of `type` showing the first.
  void typeOver(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& type) {
    for (const auto& [shown, typed] : fields) ASSERT_TRUE(screen_.typeOver(shown, typed, kWaitMs, type)) << shown << ": " << screen_.lastOutput();
  }
  // Next on a guided step, then waits for the title of the step it leads to.
  void next(const std::string& title) {
    ASSERT_NO_FATAL_FAILURE(clickText("Next", "CustomButton"));
    ASSERT_TRUE(screen_.waitForText(title, "", kWaitMs)) << "no step \"" << title << "\"";
  }
  // Page `page` of the PDF at `pdf` as a picture kept with the artefacts.
  void keepPage(const fs::path& pdf, int page, const std::string& name) {
    std::string output;
    EXPECT_EQ(0, ChildProcess::run("/usr/bin/pdftoppm", {"-png", "-r", "110", "-f", std::to_string(page), "-l", std::to_string(page),
                                                         "-singlefile", pdf.string(), (layout_.artefacts / name).string()},
                                   {}, output))
        << output;
  }

  void expectFields(const std::vector<std::string>& texts, const std::string& type) {
    for (const std::string& text : texts) EXPECT_TRUE(screen_.waitForText(text, type, kWaitMs)) << "no field showing " << text;
  }
  // Per page of a PDF's text that states target ranges in mmol/L, the ranges it states (blanks
  // taken out, "4,2-9,1"), joined by "|".
  static std::vector<std::string> statedRanges(const std::string& text) {
    std::vector<std::string> pages;
    const std::regex range("[0-9]+,[0-9] ?- ?[0-9]+,[0-9] mmol/L");
    std::istringstream in(text);
    for (std::string page; std::getline(in, page, '\f');) {
      std::string stated;
      for (auto it = std::sregex_iterator(page.begin(), page.end(), range); it != std::sregex_iterator(); ++it) {
        std::string found = it->str().substr(0, it->str().find(" mmol"));
        found.erase(std::remove(found.begin(), found.end(), ' '), found.end());
        stated += (stated.empty() ? "" : "|") + found;
      }
      if (!stated.empty()) pages.push_back(stated);
    }
    return pages;
  }
  static std::string firstPage(const std::string& text) { return text.substr(0, text.find('\f')); }

  static constexpr const char* kTargetField = "GlucoseTargetView::TargetField";
  static constexpr const char* kMealField = "GlucoseTargetTriangle::TargetField";
};

// Targets typed on Create Reports and viewed there, then others set in the guided set-up's
// glucose step: the pages viewed from the set-up's last step are drawn with the set-up's.
TEST_F(FrenchReportSettingsEndToEnd, TheGuidedViewOnScreenDrawsTheTargetsSetInItsGlucoseStep) {
  ASSERT_NO_FATAL_FAILURE(typeOver({{"7,8", "8,5"}, {"3,9", "4,5"}, {"3,3", "3,5"}}, kTargetField));
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  shoot("1-create-reports-viewer");
  ASSERT_NO_FATAL_FAILURE(clickText("Modify", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs));

  ASSERT_NO_FATAL_FAILURE(clickText("Guided Set-up", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Confirm the patient's name", "", kWaitMs)) << "no name step";
  ASSERT_NO_FATAL_FAILURE(next("Choose a time frame"));
  ASSERT_NO_FATAL_FAILURE(next("Choose the reports"));
  ASSERT_TRUE(screen_.chooseReport("Modal Day", true, kWaitMs)) << screen_.lastOutput();
  ASSERT_NO_FATAL_FAILURE(next("Set the glucose targets"));
  ASSERT_NO_FATAL_FAILURE(typeOver({{"8,5", "9,1"}, {"4,5", "4,2"}, {"3,5", "3,4"}}, kTargetField));
  shoot("2-glucose-step");
  ASSERT_NO_FATAL_FAILURE(next("Set up auto-save"));
  ASSERT_NO_FATAL_FAILURE(next("Ready to create reports"));
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  shoot("3-guided-viewer");
  // The set-up wrote what was set in its glucose step: 4,2 - 9,1 and 3,4 in mg/dL.
  EXPECT_EQ(preferencesRecord(3), "0\t76\t164\t61\t");

  const std::string guided = saveFromViewer("4-guided-saved");
  keepPage(layout_.artefacts / "4-guided-saved.pdf", 1, "4-guided-snapshot");
  // Each page that states a target range (the Snapshot's "4,2 - 9,1", the Modal Day's legend
  // "4,2-9,1") states the one just set, never the one typed on Create Reports.
  const std::vector<std::string> pages = statedRanges(guided);
  ASSERT_EQ(pages.size(), 2u) << guided;
  EXPECT_EQ(pages, (std::vector<std::string>{"4,2-9,1", "4,2-9,1"})) << guided;
  EXPECT_NE(guided.find("Hypo threshold: 3,4"), std::string::npos) << guided;

  // Create Reports' own View on Screen with the same targets, the way that drew them already:
  // the Snapshot's figures and observations match, word for word.
  ASSERT_NO_FATAL_FAILURE(clickText("Modify", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText(kNameHeading, "CustomLabel", kWaitMs));
  expectFields({"4,2", "9,1", "3,4"}, kTargetField);
  ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
  ASSERT_TRUE(screen_.waitForText("Modify", "CustomButton", kWaitMs)) << "no viewer";
  const std::string created = saveFromViewer("5-create-reports-saved");
  EXPECT_EQ(firstPage(guided), firstPage(created));
}

// Done in the Meal Event popup on Create Reports writes the set with the report and the targets
// just typed; the Report Set screen then shows the report chosen.
TEST_F(FrenchReportSettingsEndToEnd, DoneInTheMealEventPopupOnCreateReportsKeepsTheReportAndItsTargets) {
  const std::optional<ScreenControl> meal = screen_.reportTile("Meal Event Averages", kWaitMs);
  ASSERT_TRUE(meal) << "no meal-event tile";
  ASSERT_TRUE(screen_.click(*meal));
  ASSERT_NO_FATAL_FAILURE(typeOver({{"3,9", "4,5"}, {"7,2", "7,0"}, {"5,6", "6,0"}, {"10,0", "9,5"}}, kMealField));
  shoot("1-meal-typed");
  ASSERT_NO_FATAL_FAILURE(clickText("Done", "kit::Button"));
  EXPECT_TRUE(screen_.waitUntil([&] { return preferencesRecord(2) == "6110\t0\t0\t0\t0\t~\t6114\t81\t126\t108\t171\t"; }, kWaitMs))
      << "the file holds \"" << preferencesRecord(2) << "\"";
  ASSERT_TRUE(screen_.waitUntil([&] { const auto t = screen_.reportTile("Meal Event Averages", 0); return t && t->state == "selected"; }, kWaitMs));
  shoot("2-meal-done");

  // The Report Set screen reads the file: the report is chosen there.
  ASSERT_NO_FATAL_FAILURE(clickSideItem("Report Set-up"));
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find(kNameHeading, "CustomLabel"); }, kWaitMs)) << "Create Reports stays";
  EXPECT_TRUE(screen_.waitUntil([&] { const auto t = screen_.reportTile("Meal Event Averages", 0); return t && t->state == "selected"; }, kWaitMs))
      << "the Report Set screen shows the meal-event report not chosen";
  shoot("3-report-set");
  EXPECT_EQ(preferencesRecord(2), "6110\t0\t0\t0\t0\t~\t6114\t81\t126\t108\t171\t");
}

}  // namespace
