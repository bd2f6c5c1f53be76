// The report viewer in the running application, as a person meets it with a meter read through
// a real devhubd: the default scenario's week as modal day and logbook (the pages the page
// models plan counted and walked with the arrows, the saved file holding the same pages, each
// day once and in order, the engine's values and a day's readings and notes), the snapshot of
// the last two weeks auto-saved, saved and printed with the File menu's Control+P and in one
// step from Create reports, the question before a saved file replaces another, and an older
// meter's weekly logbook. Reports are chosen on the create-reports screen with the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "AutoSavePath.h"
#include "AutoSaveView.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "CReportSettingVO.h"
#include "ChildProcess.h"
#include "Controller.h"
#include "CreateReportsEditorModule.h"
#include "CreateReportsView.h"
#include "DateFormatUtil.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "LogBook_ReportModel.h"
#include "MeterRigFixture.h"
#include "MeterWatch.h"
#include "ModalDay_ReportModel.h"
#include "OQMALClient.h"
#include "PdfInspector.h"
#include "PrintController.h"
#include "MyStatusBar.h"
#include "RecordingPrintService.h"
#include "ReportView.h"
#include "ReportViewerScreenModel.h"
#include "VantrelBuildPaths.h"
#include "VantrelScenario.h"

namespace {

namespace fs = std::filesystem;
using vantrel::testing::AppHarness;
using vantrel_test::ChildProcess;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::PdfInspector;

// Sunday 13 December 2026, 12:00 UTC: the scenarios' last day.
constexpr time_t kScenarioNow = 1797163200;
const CMRXDate kToday(12, 13, 2026);

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
kit::HeadlessBackend& headless() { return static_cast<kit::HeadlessBackend&>(kit::Application::shared().backend()); }

// True when a line of `text` holds `label` followed by `values`, each in a column of its own.
::testing::AssertionResult showsRow(const std::string& text, const std::string& label,
                                    const std::vector<std::string>& values) {
  const auto quoted = [](const std::string& s) { return std::regex_replace(s, std::regex(R"([.()+])"), "\\$&"); };
  std::string pattern = quoted(label);
  for (const std::string& value : values) pattern += "\\s+" + quoted(value);
  if (std::regex_search(text, std::regex(pattern + "(\\s|$)"))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no row /" << pattern << "/ in:\n" << text;
}

CMRXDate daysBefore(int days) {
  CMRXDate date;
  CMRXDate::AddDays(kToday, date, -days);
  return date;
}

class ReportViewerScenario : public vantrel_test::MeterRigFixture {
 protected:
  ReportViewerScenario() : MeterRigFixture(AppHarness::Options{.virtualClock = false, .wallClock = kScenarioNow}) {}

  void SetUp() override {
    MeterRigFixture::SetUp();
    if (HasFatalFailure()) return;
    home_ = app_.root().path() + "/home";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    auto printing = std::make_unique<kit::RecordingPrintService>();
    printing_ = printing.get();
    kit::PrintService::setShared(std::move(printing));
    launch();
    folder_ = AppHarness::artefactFolder();
  }

  void TearDown() override {
    headless().setPanelHandler(nullptr);
    dosalto_.quit();
    if (bridge_.pid() > 0) {
      bridge_.writeInput("quit\n");
      bridge_.wait(5000);
    }
    MeterRigFixture::TearDown();
    kit::PrintService::setShared(std::make_unique<kit::RecordingPrintService>());
  }

  // The default scenario, set up, its clock at the computer's "now"; plugged and read.
  void plugDefaultMeter() {
    ASSERT_TRUE(vantrel_test::defaultDosaltoMeter(scenario_, kScenarioNow, 1, error_)) << error_;
    const std::string path = server_.root() + "/scenario.json";
    ASSERT_TRUE(vantrel_test::writeDosaltoScenario(path, scenario_));
    const int before = readsDone();
    ASSERT_TRUE(dosalto_.start(bus_, "meter1", path)) << dosalto_.output();
    ASSERT_TRUE(AppHarness::waitUntil([&] { return readsDone() > before; }, kWaitMs)) << server_.log();
    ASSERT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());
  }

  // An older meter behind a serial bridge, playing `scenario`; plugged and read.
  void plugVantrel(const std::string& scenario) {
    const int before = readsDone();
    ASSERT_TRUE(bridge_.start(VANTREL_BINARY_DIR "/bin/metersim",
                              {"--bus", bus_, "--name", "bridge1", "--bridge-pid", "0x3410", "--model", "vantrel",
                               "--scenario", scenario}));
    ASSERT_TRUE(bridge_.waitForOutput("ready ")) << bridge_.output();
    ASSERT_TRUE(AppHarness::waitUntil([&] { return readsDone() > before; }, kWaitMs)) << server_.log();
    ASSERT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());
  }


  // The create-reports screen the meter's read led to.
  static CreateReportsView& createReports() {
    CreateReportsView* view = nullptr;
    EXPECT_TRUE(AppHarness::waitUntil([&] { return (view = AppHarness::currentPiece<CreateReportsView>()); }, kWaitMs));
    if (!view) throw std::runtime_error("no create-reports screen");
    return *view;
  }

  // Clicks the report icons so that exactly `wanted` are chosen, and the time-frame entry.
  static void choose(CreateReportsView& view, const std::set<ReportType>& wanted, int timeFrame) {
    ReportSelectionView& panel = view.objReportSelectionView();
    for (const ReportSelectionModel::Icon& icon : panel.model().icons()) {
      if (!icon.present || icon.selected == (wanted.count(icon.type) > 0)) continue;
      ASSERT_NE(panel.icon(icon.type), nullptr);
      ASSERT_TRUE(AppHarness::click(*panel.icon(icon.type)));
    }
    for (ReportType type : wanted) ASSERT_TRUE(panel.model().icon(type).selected);
    ASSERT_NO_FATAL_FAILURE(pick(view.objTimeFrameComponent().comboBoxTimeFrame(), timeFrame));
  }

  // Opens a list's popup and clicks its entry `index`.
  static void pick(kit::ComboBox& list, int index) {
    ASSERT_TRUE(AppHarness::clickListEntry(list, index));
    ASSERT_EQ(list.indexOfSelectedItem(), index);
  }

  // Turns auto-saving on in the create-reports screen's small editor: the box, a file-name format and
  // the folder, chosen in the folder panel.
  void autoSaveInto(CreateReportsView& view, int format, const std::string& folder) {
    auto* module = dynamic_cast<CreateReportsEditorModule<AutoSaveView>*>(view.objAutoSaveView());
    ASSERT_NE(module, nullptr);
    AutoSaveView& editor = module->editor();
    if (editor.autoSaveCheckBox().state() == 0) { ASSERT_TRUE(AppHarness::click(editor.autoSaveCheckBox())); }
    ASSERT_NO_FATAL_FAILURE(pick(editor.comboBoxInAutoSave(), format));
    std::filesystem::create_directories(folder);
    headless().setPanelHandler([folder](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {folder}}; });
    ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
    headless().setPanelHandler(nullptr);
  }

  static MyStatusBar& statusBar() {
    if (MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>()) return *bar;
    throw std::runtime_error("no status bar");
  }

  // View on Screen of the create-reports screen.
  static PrintController& viewOnScreen() {
    EXPECT_TRUE(AppHarness::click(statusBar().cancelChanges_button()));
    PrintController* viewer = ReportViewerScreenModel::currentViewer();
    if (!viewer) throw std::runtime_error("the viewer did not open");
    return *viewer;
  }

  // Answers the next save panels with `path`.
  void answerSavePanel(const std::string& path) {
    headless().setPanelHandler([path](const kit::FilePanelRequest&) {
      kit::FilePanelResult answer;
      answer.ok = true;
      answer.paths = {path};
      return answer;
    });
  }

  // Saves the set with the tool bar's Save button at `path`, where no file is, and reads the
  // file back.
  PdfInspector save(ReportViewerComponent& bar, const std::string& path) {
    fs::remove(path);  // a file from an earlier run would bring up the replace question
    answerSavePanel(path);
    EXPECT_TRUE(AppHarness::click(bar.saveButton()));
    return PdfInspector(path);
  }

  DosaltoSimMeter dosalto_;
  ChildProcess bridge_;
  DosaltoMeterModel scenario_;
  std::string home_, folder_, error_;
  kit::RecordingPrintService* printing_ = nullptr;
};

std::string caption(const CMRXDate& date) { return DateFormatUtil().longDateFormatWithDayNameFirst(date); }

// Glucose readings of the scenario between first and last (control tests and meter limits left
// out), by day of the period.
std::map<int, std::vector<DosaltoResult>> glucoseByDay(const DosaltoMeterModel& scenario, const CMRXDate& first,
                                                       const CMRXDate& last) {
  std::map<int, std::vector<DosaltoResult>> days;
  for (const DosaltoResult& r : scenario.results) {
    const CMRXDate date(r.month, r.day, r.year + 2000);
    if (r.type != 0 || date.Compare(first) < 0 || date.Compare(last) > 0) continue;
    if (r.rest.size() < 7 || r.rest[0] != "0" || r.rest[4] != "0") continue;
    const int value = std::atoi(r.rest[5].c_str());
    if (value > 0 && value <= 600) days[date - first].push_back(r);
  }
  return days;
}

TEST_F(ReportViewerScenario, WeekAsModalDayAndLogbookIsCountedWalkedAndSaved) {
  ASSERT_NO_FATAL_FAILURE(plugDefaultMeter());
  // Create reports: modal day and logbook over the last week.
  const CMRXDate first = daysBefore(6);
  CreateReportsView& screen = createReports();
  ASSERT_NO_FATAL_FAILURE(choose(screen, {ReportType::ModalDay, ReportType::LogBook}, 0));
  AppHarness::writePNG(app_.mainWindow(), "create-reports");
  ReportViewerComponent& bar = viewOnScreen().reportViewer();
  ReportView& view = *ReportView::sharedReportView({});

  // The pages the two page models plan: the modal day's one and the logbook's three days a page.
  const int modalPages = view.pageModelFor(ReportType::ModalDay)->pagePlan().pageCount();
  const int logbookPages = view.pageModelFor(ReportType::LogBook)->pagePlan().pageCount();
  ASSERT_EQ(modalPages, 1);
  ASSERT_EQ(logbookPages, 3);
  const int n = modalPages + logbookPages;
  ASSERT_EQ(bar.numberofPages(), n);
  ASSERT_EQ(bar.reportList().numberOfItems(), 2);

  // The arrows walk the pages; the list follows the report on display.
  for (int p = 1; p <= n; ++p) {
    EXPECT_EQ(bar.pageText(), std::to_string(p) + " / " + std::to_string(n));
    EXPECT_EQ(bar.backArrow().isEnabled(), p > 1);
    EXPECT_EQ(bar.forwardArrow().isEnabled(), p < n);
    EXPECT_EQ(bar.reportList().indexOfSelectedItem(), p == 1 ? 0 : 1) << p;
    EXPECT_EQ(view.pageModel()->reportType(), p == 1 ? ReportType::ModalDay : ReportType::LogBook) << p;
    EXPECT_EQ(view.page(), p == 1 ? 0 : p - 2) << p;
    AppHarness::writePNG(app_.mainWindow(), "week-page" + std::to_string(p));
    if (p < n) { ASSERT_TRUE(AppHarness::click(bar.forwardArrow())); }
  }
  for (int p = n; p > 1; --p) ASSERT_TRUE(AppHarness::click(bar.backArrow()));
  EXPECT_EQ(bar.pageText(), "1 / " + std::to_string(n));

  // The saved file holds the same pages: landscape, numbered through, each day once and in order.
  const PdfInspector pdf = save(bar, folder_ + "week.pdf");
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), n);
  const std::vector<std::string> pages = pdf.pageTexts();
  for (int p = 1; p <= n; ++p) {
    EXPECT_DOUBLE_EQ(pdf.pageSize(p).width, 843);
    EXPECT_DOUBLE_EQ(pdf.pageSize(p).height, 597);
    EXPECT_NE(pages[p - 1].find("Page " + std::to_string(p) + " of " + std::to_string(n)), std::string::npos)
        << pages[p - 1];
    pdf.renderPage(p, folder_ + "week-saved-" + std::to_string(p) + ".png", 100);
  }
  EXPECT_NE(pages[0].find("Modal Day"), std::string::npos);
  const std::string all = pdf.text();
  EXPECT_EQ(all.find("ID:"), std::string::npos) << all;
  size_t previous = 0;
  for (int day = 0; day < 7; ++day) {
    CMRXDate date;
    CMRXDate::AddDays(first, date, day);
    const size_t at = all.find(caption(date));
    ASSERT_NE(at, std::string::npos) << caption(date);
    EXPECT_EQ(all.find(caption(date), at + 1), std::string::npos) << caption(date) << " twice";
    EXPECT_GT(at, previous) << caption(date);
    previous = at;
    const auto word = pdf.findPhrase(caption(date));
    ASSERT_TRUE(word);
    EXPECT_EQ(word->page, 2 + day / 3) << caption(date);
  }

  // The modal day tables show the engine's figures of the period.
  auto* modal = dynamic_cast<ModalDay_ReportModel*>(view.pageModelFor(ReportType::ModalDay));
  ASSERT_NE(modal, nullptr);
  const CReportTable& t = modal->transformer()->m_dResultTable;
  const auto shown = [](double v, int decimals) {
    return v == 0 ? std::string("\u2014") : GlobalVariableClass::convert(v, decimals);
  };
  const struct {
    const char* label;
    int row, decimals;
  } rows[] = {{"Average", 3, 0}, {"Highest", 4, 0}, {"Lowest", 5, 0}, {"Readings per day", 7, 1}};
  for (const auto& r : rows) {
    std::vector<std::string> values{shown(t.at(2, r.row - 3), r.decimals)};
    for (int b = 0; b < 12; ++b) values.push_back(shown(t.at(r.row, b), r.decimals));
    EXPECT_TRUE(showsRow(pages[0], r.label, values));
  }
  const auto readings = glucoseByDay(scenario_, first, kToday);
  int count = 0;
  for (const auto& [day, list] : readings) count += static_cast<int>(list.size());
  EXPECT_TRUE(showsRow(pages[0], "Readings per day", {GlobalVariableClass::convert(count / 7.0, 1)}));

  // A day with a tagged reading: each of its readings in the day's glucose row, and the tag's
  // text among the day's notes.
  const DosaltoTagTable& tags = scenario_.tagTables.at(scenario_.tagTable);
  const auto tagged = std::find_if(readings.begin(), readings.end(), [](const auto& day) {
    return std::any_of(day.second.begin(), day.second.end(), [](const DosaltoResult& r) { return r.rest[6] != "0"; });
  });
  ASSERT_NE(tagged, readings.end()) << "a reading of the week carries a tag";
  CMRXDate sample;
  CMRXDate::AddDays(first, sample, tagged->first);
  const auto heading = pdf.findPhrase(caption(sample));
  ASSERT_TRUE(heading);
  const std::string page = pages[heading->page - 1];
  const size_t from = page.find(caption(sample));
  CMRXDate dayAfter;
  CMRXDate::AddDays(sample, dayAfter, 1);
  const size_t next = page.find(caption(dayAfter), from + 1);
  const std::string table = page.substr(from, next == std::string::npos ? std::string::npos : next - from);
  std::vector<std::string> values;
  for (const DosaltoResult& r : tagged->second) values.push_back(r.rest[5]);
  EXPECT_TRUE(showsRow(table, "Glucose (mg/dL)", values)) << table;
  // The tag field holds one bit per tag of the meter's table.
  for (const DosaltoResult& r : tagged->second) {
    const unsigned mask = static_cast<unsigned>(std::atoi(r.rest[6].c_str()));
    for (size_t bit = 0; bit < tags.tags.size(); ++bit) {
      if (!(mask & (1u << bit))) continue;
      const std::string& tag = tags.tags[bit].text;
      EXPECT_NE(table.find(tag), std::string::npos) << "tag " << bit << " \"" << tag << "\" in\n" << table;
    }
  }
}

TEST_F(ReportViewerScenario, SnapshotOfTwoWeeksShownSavedAndPrinted) {
  ASSERT_NO_FATAL_FAILURE(plugDefaultMeter());
  // The report preferences of this meter: colour, and auto-saving into ~/Reports turned on in the
  // create-reports screen by name and date.
  CReportSettingVO::Instance().setColorPrint(1);
  CreateReportsView& screen = createReports();
  ASSERT_NO_FATAL_FAILURE(autoSaveInto(screen, 1, home_ + "/Reports"));
  CAutoSaveVO& autoSave = *CReportSettingVO::Instance().getAutoSave();

  // Create reports: the name from the meter, the last two weeks, the snapshot.
  const NameModule& name = screen.objNameController().nameModule();
  EXPECT_EQ(name.firstName(), scenario_.firstName);
  EXPECT_EQ(name.lastName(), scenario_.lastName);
  ASSERT_NO_FATAL_FAILURE(choose(screen, {ReportType::Snapshot}, 1));
  EXPECT_FALSE(app_.delegate().printEnabled()) << "no report is shown yet";
  AppHarness::writePNG(app_.mainWindow(), "create-reports");

  ReportViewerComponent& bar = viewOnScreen().reportViewer();
  EXPECT_EQ(bar.pageText(), "1 / 1");
  EXPECT_FALSE(bar.forwardArrow().isEnabled());
  EXPECT_EQ(bar.reportList().itemAtIndex(0), "Snapshot");
  const CTimeFrameVO& frame = *CReportSettingVO::Instance().getTimeFrame();
  EXPECT_EQ(frame.getStartDate().Compare(daysBefore(13)), 0);
  EXPECT_EQ(frame.getEndDate().Compare(kToday), 0);
  EXPECT_TRUE(app_.delegate().printEnabled()) << "Print is offered while a report is shown";
  AppHarness::writePNG(app_.mainWindow(), "snapshot-viewer");

  // Auto-save wrote the set on opening, named after the patient and dated today.
  std::string why;
  const std::string autoSavedPath = AutoSavePath::filePath(autoSave, why);
  ASSERT_EQ(std::filesystem::path(autoSavedPath).parent_path(), home_ + "/Reports") << why;
  EXPECT_EQ(std::filesystem::path(autoSavedPath).filename().string().rfind(scenario_.lastName, 0), 0u) << autoSavedPath;
  const PdfInspector autoSaved(autoSavedPath);
  ASSERT_TRUE(autoSaved.ok()) << autoSaved.error();
  EXPECT_EQ(autoSaved.pageCount(), 1);

  const PdfInspector pdf = save(bar, home_ + "/snapshot.pdf");
  ASSERT_EQ(pdf.pageCount(), 1) << pdf.error();
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 843);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 597);
  EXPECT_NE(pdf.text(1).find("Snapshot"), std::string::npos);
  EXPECT_NE(pdf.text(1).find(scenario_.lastName), std::string::npos) << pdf.text(1);
  EXPECT_EQ(pdf.text(1).find("ID:"), std::string::npos) << pdf.text(1);
  pdf.renderPage(1, folder_ + "snapshot-saved.png", 100);

  // No printer: Control+P tells the user and sends nothing.
  kit::EventInjector::pressCharacter(app_.mainWindow(), "p", kit::ModifierControl);
  EXPECT_TRUE(printing_->jobs().empty());
  CustomButton* ok = nullptr;
  for (kit::Window* window : AppHarness::visibleWindows()) {
    if (window == &app_.mainWindow() || !AppHarness::labelWithText(window->contentView(), "No Printer Connected")) continue;
    ok = AppHarness::findView<CustomButton>(window->contentView(), [](CustomButton& b) { return b.title() == "OK"; });
  }
  ASSERT_TRUE(ok) << "the missing printer is told";
  // The alert holds the application until it is answered.
  ASSERT_TRUE(AppHarness::click(*ok));

  printing_->setPrinters({"Office"});
  kit::EventInjector::pressCharacter(app_.mainWindow(), "p", kit::ModifierControl);
  ASSERT_EQ(printing_->jobs().size(), 1u);
  const std::string printed = folder_ + "snapshot-printed.pdf";
  std::ofstream(printed, std::ios::binary) << printing_->jobs()[0].contents;
  const PdfInspector sheet(printed);
  ASSERT_EQ(sheet.pageCount(), 1);
  EXPECT_DOUBLE_EQ(sheet.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(sheet.pageSize(1).height, 843);
  EXPECT_FALSE(fs::exists(printing_->jobs()[0].path)) << "no print file is left";
  sheet.renderPage(1, folder_ + "snapshot-printed.png", 100);

  // Modify: Create reports with the same choices; Print there opens the viewer and prints at once.
  ASSERT_TRUE(AppHarness::click(bar.modifyButton()));
  CreateReportsView& again = createReports();
  EXPECT_EQ(again.objTimeFrameComponent().comboBoxTimeFrame().indexOfSelectedItem(), 1);
  for (const ReportSelectionModel::Icon& icon : again.objReportSelectionView().model().icons())
    EXPECT_EQ(icon.selected, icon.type == ReportType::Snapshot) << static_cast<int>(icon.type);
  EXPECT_EQ(again.objNameController().nameModule().lastName(), scenario_.lastName);
  EXPECT_FALSE(app_.delegate().printEnabled());
  ASSERT_TRUE(AppHarness::click(statusBar().saveToMeter_button()));
  ASSERT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
  ASSERT_EQ(printing_->jobs().size(), 2u);
  EXPECT_EQ(ReportViewerScreenModel::currentViewer()->reportViewer().pageText(), "1 / 1");

  // Closing the viewer takes Print away again.
  ASSERT_TRUE(AppHarness::click(ReportViewerScreenModel::currentViewer()->reportViewer().closeButton()));
  EXPECT_FALSE(app_.delegate().printEnabled());
  kit::EventInjector::pressCharacter(app_.mainWindow(), "p", kit::ModifierControl);
  EXPECT_EQ(printing_->jobs().size(), 2u);
}

// Clicks the button titled `title` of the alert that runs modally, once it runs.
void answerAlertWith(const std::string& title, bool& asked) {
  kit::Application::performOnMainThread([title, &asked] {
    kit::Window* alert = kit::Application::shared().modalWindow();
    if (!alert) return;
    asked = true;
    auto* button = AppHarness::findView<CustomButton>(alert->contentView(), [&](CustomButton& b) { return b.title() == title; });
    ASSERT_NE(button, nullptr) << title;
    AppHarness::click(*button);
  });
}

TEST_F(ReportViewerScenario, SavingOverAnExistingFileAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(plugDefaultMeter());
  ASSERT_NO_FATAL_FAILURE(choose(createReports(), {ReportType::ModalDay, ReportType::LogBook}, 0));
  ReportViewerComponent& bar = viewOnScreen().reportViewer();
  const std::string path = home_ + "/week.pdf";
  std::ofstream(path) << "kept";

  // Cancel keeps the file as it was.
  bool asked = false;
  answerAlertWith(text(1042), asked);
  answerSavePanel(path);
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  EXPECT_TRUE(asked) << "the user is asked before the file is replaced";
  std::ifstream kept(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

  // Replace writes the set over it.
  asked = false;
  answerAlertWith(text(1234), asked);
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  EXPECT_TRUE(asked);
  EXPECT_EQ(PdfInspector(path).pageCount(), 4);
}

TEST_F(ReportViewerScenario, OlderMeterShowsTheWeeklyLogbook) {
  VantrelScenario scenario;
  std::string error;
  const std::string file = VANTREL_SOURCE_DIR "/resources/scenarios/vantrel-default.json";
  ASSERT_TRUE(loadVantrelScenario(file, scenario, error)) << error;
  scenario.clock = {2026, 12, 13, 12, 0, 0};
  const std::string path = server_.root() + "/vantrel.json";
  std::ofstream(path) << vantrelScenarioJson(scenario);
  ASSERT_NO_FATAL_FAILURE(plugVantrel(path));

  // An older meter whose reports were never set up lands on the reports home; its navigation
  // leads to Create reports. The logbook over the last four weeks, from Monday 16 November.
  if (AppHarness::screenModelName() != "CreateReportsModel") Controller::sharedController().execute(2, 8);
  ASSERT_NO_FATAL_FAILURE(choose(createReports(), {ReportType::LogBook}, 3));
  ReportViewerComponent& bar = viewOnScreen().reportViewer();
  auto* logbook = dynamic_cast<LogBook_ReportModel*>(ReportView::sharedReportView({})->pageModelFor(ReportType::LogBook));
  ASSERT_NE(logbook, nullptr);
  ASSERT_TRUE(logbook->showsWeeks());
  ASSERT_EQ(logbook->weeks().size(), 4u);
  EXPECT_EQ(logbook->weeks().front().start.Compare(CMRXDate(11, 16, 2026)), 0);
  const int n = (4 + logbook->tablesPerPage() - 1) / logbook->tablesPerPage();
  ASSERT_EQ(bar.numberofPages(), n);
  for (int p = 1; p <= n; ++p) {
    EXPECT_EQ(bar.pageText(), std::to_string(p) + " / " + std::to_string(n));
    AppHarness::writePNG(app_.mainWindow(), "weekly-page" + std::to_string(p));
    if (p < n) { ASSERT_TRUE(AppHarness::click(bar.forwardArrow())); }
  }
  EXPECT_FALSE(bar.forwardArrow().isEnabled());

  const PdfInspector pdf = save(bar, folder_ + "weekly.pdf");
  ASSERT_EQ(pdf.pageCount(), n) << pdf.error();
  const std::string all = pdf.text();
  size_t previous = 0;
  for (int w = 1; w <= 4; ++w) {
    const size_t at = all.find("Week " + std::to_string(w) + ":");
    ASSERT_NE(at, std::string::npos) << w << "\n" << all;
    EXPECT_GT(at, previous);
    previous = at;
  }
  EXPECT_NE(all.find("Ketone averages in mmol/L"), std::string::npos);
  EXPECT_EQ(all.find("ID:"), std::string::npos) << all;
}

}  // namespace
