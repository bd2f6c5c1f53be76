// The report viewer as a person uses it: paging through the set with the arrows and the report
// list, saving, printing, auto-saving on opening, Modify and close. Page models that draw a
// marker per page show that the page on screen, the page count and the pages of the written
// files all follow one plan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>

#include "AppConfig.h"
#include "AppHarness.h"
#include "EventInjector.h"
#include "Eventually.h"
#include "Button.h"
#include "CReportSettingVO.h"
#include "Controller.h"
#include "CustomCombinationButtonCell.h"
#include "CustomPrintingObject.h"
#include "FakeReportPages.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "MkdirGate.h"
#include "OtherUser.h"
#include "PdfInspector.h"
#include "PrintController.h"
#include "PrivateFolder.h"
#include "RecordingPrintService.h"
#include "ReportView.h"
#include "ReportTestSupport.h"
#include "ReportViewerScreenModel.h"
#include "stDeviceObject.h"

namespace {

namespace fs = std::filesystem;
using vantrel::testing::AppHarness;
using vantrel_test::FakeReportPage;
using vantrel_test::PdfInspector;

using SetCase = vantrel_test::FakeReportSet;
using vantrel_test::plannedPages;

// Every report type alone at several sizes, and mixed sets.
const SetCase kSets[] = {
    {"snapshot", {{ReportType::Snapshot, {1}}}},
    {"modal_day", {{ReportType::ModalDay, {1}}}},
    {"logbook_5", {{ReportType::LogBook, {5}}}},
    {"daily_days", {{ReportType::DailyStatistics, {1, 3, 1}}}},
    {"meal_events_3", {{ReportType::MealEventAverages, {3}}}},
    {"meter_settings_2", {{ReportType::MeterSettings, {2}}}},
    {"snapshot_logbook_meal", {{ReportType::Snapshot, {1}}, {ReportType::LogBook, {3}}, {ReportType::MealEventAverages, {3}}}},
    {"all_six",
     {{ReportType::Snapshot, {1}},
      {ReportType::ModalDay, {1}},
      {ReportType::LogBook, {2}},
      {ReportType::DailyStatistics, {2, 1}},
      {ReportType::MealEventAverages, {2}},
      {ReportType::MeterSettings, {3}}}},
};

kit::HeadlessBackend& headless() { return static_cast<kit::HeadlessBackend&>(kit::Application::shared().backend()); }

// The page models a case puts into the one report view, which outlives the case: when the case
// ends the application's own models go back and the view plans its document anew, so no later
// case meets a fake.
class InstalledPageModels {
 public:
  InstalledPageModels() = default;
  InstalledPageModels(const InstalledPageModels&) = delete;
  InstalledPageModels& operator=(const InstalledPageModels&) = delete;
  ~InstalledPageModels() {
    if (replaced_.empty()) return;
    ReportView& view = *ReportView::sharedReportView({});
    for (auto& [type, model] : replaced_) view.installPageModel(type, std::move(model));
    view.setPageModel(nullptr);
    view.loadTransformerObjectForReports();
  }
  void install(ReportType type, std::shared_ptr<ReportPageModel> model) {
    auto replaced = ReportView::sharedReportView({})->installPageModel(type, std::move(model));
    replaced_.try_emplace(type, std::move(replaced));  // the first one replaced is the application's
  }

 private:
  std::map<ReportType, std::shared_ptr<ReportPageModel>> replaced_;
};

class ReportViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = app_.root().path() + "/home";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    auto printing = std::make_unique<kit::RecordingPrintService>();
    printing_ = printing.get();
    kit::PrintService::setShared(std::move(printing));
    app_.launch();
    app_.skipSplash();
  }
  void TearDown() override {
    // A message the case left open is answered as a person would, so the next case starts clear.
    for (kit::Window* window : AppHarness::visibleWindows()) {
      if (window == &app_.mainWindow()) continue;
      if (auto* ok = AppHarness::findView<kit::Button>(window->contentView())) AppHarness::click(*ok);
    }
    AppHarness::runPending();
    headless().setPanelHandler(nullptr);
    kit::PrintService::setShared(std::make_unique<kit::RecordingPrintService>());
  }

  // Fakes for the set's reports in the report view, and the set in the report preferences.
  void useSet(const SetCase& set) {
    auto reports = std::make_shared<CReportSetVO>();
    auto frame = std::make_shared<CTimeFrameVO>();
    frame->setStartDate(CMRXDate(2013, 3, 1));
    frame->setEndDate(CMRXDate(2013, 3, 14));
    models_.clear();
    int slot = 0;
    for (const auto& [type, pages] : set.reports) {
      auto model = std::make_shared<FakeReportPage>(type, pages);
      models_[type] = model;
      installed_.install(type, model);
      auto report = std::make_shared<CReportVO>();
      report->setReportType(static_cast<unsigned>(type));
      report->setTimeFrame(frame);
      reports->setReportSet(report, slot++);
    }
    CReportSettingVO::Instance().setReportSet(reports);
  }

  PrintController& openViewer() {
    Controller::sharedController().execute(2, 7);
    PrintController* viewer = ReportViewerScreenModel::currentViewer();
    EXPECT_NE(viewer, nullptr);
    return *viewer;
  }

  // The fake whose page the screen drew last, checked against the expected page.
  ::testing::AssertionResult screenShows(ReportType type, int page, int documentPage, int documentPages) {
    app_.mainWindow().snapshot();
    ReportView& view = *ReportView::sharedReportView({});
    if (view.pageModel() != models_[type].get())
      return ::testing::AssertionFailure() << "the view shows another report on page " << documentPage;
    const FakeReportPage::ScreenDraw& drawn = models_[type]->lastScreenDraw();
    if (drawn.page != page || drawn.documentPage != documentPage || drawn.documentPages != documentPages)
      return ::testing::AssertionFailure() << "drawn page " << drawn.page << " as " << drawn.documentPage << "/"
                                           << drawn.documentPages << ", expected " << page << " as "
                                           << documentPage << "/" << documentPages;
    return ::testing::AssertionSuccess();
  }

  // The set: the snapshot of the last `days` days, today the last.
  static void askForSnapshotOfLastDays(int days = 14) {
    auto frame = std::make_shared<CTimeFrameVO>();
    frame->setStartDate(reporttest::reportDate(1 - days));
    frame->setEndDate(reporttest::reportDate(0));
    auto snapshot = std::make_shared<CReportVO>();
    snapshot->setReportType(static_cast<unsigned>(ReportType::Snapshot));
    snapshot->setTimeFrame(frame);
    auto reports = std::make_shared<CReportSetVO>();
    reports->setReportSet(snapshot, 0);
    CReportSettingVO::Instance().setReportSet(reports);
  }

  // Opens the viewer as Create Reports' View on Screen does (askedForReports) or as the guided
  // set-up, the reports home and the preference screens do, saves the set as `name`.pdf (its
  // first page kept as `name`.png) and answers the first page's text.
  std::string viewedAndSaved(bool askedForReports, const std::string& name) {
    GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(askedForReports);
    ReportViewerComponent& bar = openViewer().reportViewer();
    app_.mainWindow().snapshot();
    const std::string saved = AppHarness::artefactFolder() + name + ".pdf";
    answerSavePanel(saved);
    EXPECT_TRUE(AppHarness::click(bar.saveButton()));
    const PdfInspector pdf(saved);
    pdf.renderPage(1, AppHarness::artefactFolder() + name + ".png");
    return pdf.text(1);
  }

  // Picks list entry `index` with the mouse: opens the list, clicks the entry's row.
  static void chooseInList(kit::ComboBox& list, int index) { ASSERT_TRUE(AppHarness::clickListEntry(list, index)); }

  // The texts of the labels of every visible window but the main window.
  std::string messagesShown() const {
    std::string all;
    for (kit::Window* window : AppHarness::visibleWindows()) {
      if (window == &app_.mainWindow()) continue;
      for (const std::string& text : AppHarness::labelTexts(window->contentView())) all += text + "\n";
    }
    return all;
  }

  // Clicks OK on the alert that tells a failure; false when none is shown.
  bool dismissMessage() {
    for (kit::Window* window : AppHarness::visibleWindows()) {
      if (window == &app_.mainWindow()) continue;
      auto* ok = AppHarness::findView<CustomButton>(window->contentView(), [](CustomButton& b) { return b.title() == "OK"; });
      if (ok) return AppHarness::click(*ok) && messagesShown().empty();
    }
    return false;
  }

  // Answers the next save panels with `path` (empty: Cancel); the requests are kept.
  // A file left by an earlier run at `path` goes first: it would bring up the replace question.
  void answerSavePanel(const std::string& path) {
    if (!path.empty() && fs::is_regular_file(path)) fs::remove(path);
    headless().setPanelHandler([this, path](const kit::FilePanelRequest& request) {
      panelRequests_.push_back(request);
      kit::FilePanelResult answer;
      answer.ok = !path.empty();
      if (answer.ok) answer.paths = {path};
      return answer;
    });
  }
  std::vector<kit::FilePanelRequest> panelRequests_;

  AppHarness app_;
  std::string home_;
  kit::RecordingPrintService* printing_ = nullptr;
  std::map<ReportType, std::shared_ptr<FakeReportPage>> models_;
  InstalledPageModels installed_;
};

TEST_F(ReportViewerTest, SteppingThroughTheSetMeetsExactlyTheWritersPages) {
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(set.name);
    useSet(set);
    PrintController& viewer = openViewer();
    ReportViewerComponent& bar = viewer.reportViewer();
    const auto planned = plannedPages(set);
    const int n = static_cast<int>(planned.size());
    ASSERT_EQ(bar.numberofPages(), n);

    // Forward from the first page to the last, by the arrow.
    for (int p = 1; p <= n; ++p) {
      EXPECT_EQ(bar.pageText(), std::to_string(p) + " / " + std::to_string(n));
      EXPECT_TRUE(screenShows(planned[p - 1].first, planned[p - 1].second, p, n));
      EXPECT_EQ(bar.backArrow().isEnabled(), p > 1) << "page " << p;
      EXPECT_EQ(bar.forwardArrow().isEnabled(), p < n) << "page " << p;
      const int item = ReportView::sharedReportView({})->document().itemOfPage(p);
      EXPECT_EQ(bar.reportList().indexOfSelectedItem(), item) << "page " << p;
      if (p == 2) AppHarness::writePNG(app_.mainWindow(), std::string(set.name) + "-page2");
      if (p < n) { ASSERT_TRUE(AppHarness::click(bar.forwardArrow())); }
    }
    // Pressing the disabled arrow on the last page changes nothing; back to page 1.
    AppHarness::click(bar.forwardArrow());
    EXPECT_EQ(bar.pageNo(), n);
    for (int p = n; p > 1; --p) ASSERT_TRUE(AppHarness::click(bar.backArrow()));
    EXPECT_EQ(bar.pageNo(), 1);
    EXPECT_TRUE(screenShows(planned[0].first, planned[0].second, 1, n));

    // The saved file holds the same pages in the same order.
    const std::string path = AppHarness::artefactFolder() + set.name + ".pdf";
    answerSavePanel(path);
    ASSERT_TRUE(AppHarness::click(bar.saveButton()));
    const PdfInspector pdf(path);
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    ASSERT_EQ(pdf.pageCount(), n);
    const std::vector<std::string> texts = pdf.pageTexts();
    ASSERT_GE(static_cast<int>(texts.size()), n);
    for (int p = 1; p <= n; ++p) {
      const bool blackAndWhite = !CReportSettingVO::Instance().isColorPrint();
      const std::string marker =
          FakeReportPage::marker(planned[p - 1].first, planned[p - 1].second, blackAndWhite, false, p, n);
      EXPECT_NE(texts[p - 1].find(marker), std::string::npos) << texts[p - 1];
    }
  }
}

// The tool bar is drawn with the application's own controls: the report list is its combo box,
// which leaves the unsaved-changes flag alone; the page arrows and the close button are brown
// buttons, the arrows each rounded on their own side and dimmed when they cannot turn.
TEST_F(ReportViewerTest, ToolBarUsesTheApplicationsListAndBrownArrowButtons) {
  useSet(kSets[6]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  CustomButtonCell brown;
  brown.setBrownButton();
  struct ArrowCase {
    CustomButton* button;
    signed char direction;
    bool enabled;
  };
  for (const ArrowCase& arrow : {ArrowCase{&bar.backArrow(), 0, false}, ArrowCase{&bar.forwardArrow(), 1, true}}) {
    auto* cell = dynamic_cast<CustomCombinationButtonCell*>(&arrow.button->getButtonCell());
    ASSERT_NE(cell, nullptr) << "an arrow without its arrow face";
    EXPECT_EQ(cell->arrowDirection(), arrow.direction);
    EXPECT_EQ(cell->startColor(), brown.startColor()) << "arrow " << int(arrow.direction) << " is not brown";
    EXPECT_EQ(arrow.button->isEnabled(), arrow.enabled);
    // The arrow's outer corners are rounded, the ones at the page number square: the far
    // outer corner shows the tool bar's green, the inner one the button's face.
    const kit::Rect frame = arrow.button->convertRectToWindow(arrow.button->bounds());
    const double outerX = arrow.direction == 0 ? frame.x + 5.5 : frame.maxX() - 5.5;
    const double innerX = arrow.direction == 0 ? frame.maxX() - 5.5 : frame.x + 5.5;
    const kittest::Pixel outer = AppHarness::pixelAt(app_.mainWindow(), outerX, frame.y + 5.5);
    const kittest::Pixel inner = AppHarness::pixelAt(app_.mainWindow(), innerX, frame.y + 5.5);
    EXPECT_GE(outer.g - outer.r, 8) << "outer corner of arrow " << int(arrow.direction) << " not rounded";
    EXPECT_LE(std::abs(inner.g - inner.r), 3) << "inner corner of arrow " << int(arrow.direction) << " rounded";
  }
  EXPECT_EQ(bar.closeButton().getButtonCell().startColor(), brown.startColor());
  EXPECT_FALSE(bar.reportList().comboBoxCell().bMakeDirty());
  GlobalVariableClass::sharedGlobalVariableClass().dirty = false;
  bar.reportList().popUp();
  EXPECT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().dirty) << "looking through the reports marks a change";
  AppHarness::writePNG(app_.mainWindow(), "viewer-tool-bar");
}

// The keyboard turns the pages as the arrows do, from the viewer's margin around the page (a click
// there gives it the keyboard) and from its tool bar's list of reports, where the keyboard lands
// when a press opens the viewer (Down there opens the list instead).
TEST_F(ReportViewerTest, PageKeysAndArrowKeysTurnThePages) {
  struct Case {
    const char* where;
    std::vector<std::pair<kit::Key, int>> steps;  // a key and the page it leads to
  };
  const Case cases[] = {
      {"the margin", {{kit::Key::PageDown, 2}, {kit::Key::Right, 3}, {kit::Key::PageUp, 2}, {kit::Key::Left, 1},
                      {kit::Key::Down, 2}, {kit::Key::Up, 1}, {kit::Key::PageUp, 1}}},
      {"the list of reports", {{kit::Key::PageDown, 2}, {kit::Key::Right, 3}, {kit::Key::PageUp, 2}, {kit::Key::Up, 1}}},
  };
  useSet(kSets[7]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    PrintController& viewer = openViewer();
    ReportViewerComponent& bar = viewer.reportViewer();
    ASSERT_GE(bar.numberofPages(), 3);
    kit::Window& window = app_.mainWindow();
    if (std::string(c.where) == "the margin") {
      const kit::Rect frame = viewer.convertRectToWindow(viewer.bounds());
      ASSERT_TRUE(AppHarness::click(window, {frame.x + 5, frame.midY()}));
      ASSERT_EQ(window.firstResponder(), &viewer);
    } else {
      ASSERT_TRUE(window.makeFirstResponder(&bar.reportList()));
    }
    for (const auto& [key, page] : c.steps) {
      ASSERT_TRUE(kit::EventInjector::pressKey(window, key));
      EXPECT_EQ(bar.pageNo(), page);
    }
  }
}

TEST_F(ReportViewerTest, ChoosingAListEntryShowsItsFirstPage) {
  useSet(kSets[7]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  const ReportDocument& document = ReportView::sharedReportView({})->document();
  const auto planned = plannedPages(kSets[7]);
  ASSERT_EQ(bar.reportList().numberOfItems(), static_cast<int>(document.items().size()));
  // The daily statistics' second day, the meter settings, the first day, the logbook.
  for (const int item : {4, 6, 3, 2}) {
    SCOPED_TRACE(item);
    chooseInList(bar.reportList(), item);
    const int page = document.items()[item].documentPage;
    EXPECT_EQ(bar.pageNo(), page);
    EXPECT_EQ(bar.reportList().indexOfSelectedItem(), item);
    EXPECT_EQ(bar.pageText(), std::to_string(page) + " / 12");
    EXPECT_TRUE(screenShows(planned[page - 1].first, planned[page - 1].second, page, 12));
  }
  AppHarness::writePNG(app_.mainWindow(), "logbook-chosen");
}

}  // namespace

namespace {

TEST_F(ReportViewerTest, SaveAsksWhereInTheAutoSaveFolderAndTellsAFailure) {
  CReportSettingVO::Instance().getAutoSave()->setPath("~/Reports");
  CReportSettingVO::Instance().setColorPrint(1);
  useSet(kSets[6]);
  ReportViewerComponent& bar = openViewer().reportViewer();

  // Cancel writes nothing.
  answerSavePanel("");
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  ASSERT_EQ(panelRequests_.size(), 1u);
  EXPECT_EQ(panelRequests_[0].kind, kit::FilePanelRequest::Kind::Save);
  EXPECT_EQ(panelRequests_[0].allowedTypes, std::vector<std::string>{"pdf"});
  EXPECT_EQ(panelRequests_[0].directory, home_ + "/Reports") << "the panel opens in the auto-save folder";
  EXPECT_TRUE(messagesShown().empty());

  // A colour file, with the folders made.
  const std::string path = home_ + "/Reports/new/report.pdf";
  answerSavePanel(path);
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  const PdfInspector pdf(path);
  ASSERT_EQ(pdf.pageCount(), 7);
  EXPECT_NE(pdf.text(1).find(FakeReportPage::marker(ReportType::Snapshot, 0, false, false, 1, 7)), std::string::npos);
  EXPECT_DOUBLE_EQ(pdf.pageSize(7).width, 843);

  // A place that cannot take the file: the user is told, the folder stays as it was.
  fs::create_directories(home_ + "/Reports/taken.pdf");
  answerSavePanel(home_ + "/Reports/taken.pdf");
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  EXPECT_NE(messagesShown().find("could not be saved"), std::string::npos) << messagesShown();
  EXPECT_TRUE(fs::is_directory(home_ + "/Reports/taken.pdf"));
}

TEST_F(ReportViewerTest, SavePanelSuggestsTheAutoSaveNameAsOnePlainFileName) {
  CAutoSaveVO& autoSave = *CReportSettingVO::Instance().getAutoSave();
  autoSave.setPath("~/Reports");
  std::strcpy(stDeviceObject::sharedDevObj().sz_SerialNumber, "DOS4812073365");
  useSet(kSets[6]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  // The harness's today is 14 March 2013: a composed name carries that date.
  struct Case {
    unsigned format;
    std::string stored;
    std::string suggested;
  } cases[] = {
      {0, "", "DOS4812073365_031413.pdf"},                              // no auto-save name: serial and date
      {1, "Lindqvist_Maria_E_030113.pdf", "Lindqvist_Maria_E_031413.pdf"},  // the date of the save
      {2, "PT-20451_030113", "PT-20451_030113.pdf"},                     // not a composed name: as stored
      {1, "../../etc/Lind qvist_Maria_E_030113.pdf", "_._.._etc_Lind qvist_Maria_E_031413.pdf"},
      {0, "Lindqvist/Maria", "Lindqvist_Maria.pdf"},
  };
  for (const Case& c : cases) {
    autoSave.setFileNameFormat(c.format);
    autoSave.setStrFileNameFormat(c.stored);
    panelRequests_.clear();
    answerSavePanel("");
    ASSERT_TRUE(AppHarness::click(bar.saveButton()));
    ASSERT_EQ(panelRequests_.size(), 1u);
    EXPECT_EQ(panelRequests_[0].nameFieldString, c.suggested) << c.stored;
    EXPECT_EQ(panelRequests_[0].directory, home_ + "/Reports");
  }

  // Taken as offered, the name saves the set in the auto-save folder.
  const std::string offered = home_ + "/Reports/" + cases[3].suggested;
  answerSavePanel(offered);
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  EXPECT_EQ(PdfInspector(offered).pageCount(), 7);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ + "/Reports"), fs::directory_iterator()), 1);
}

TEST_F(ReportViewerTest, AutoSaveWritesTheSetOnEveryOpening) {
  CAutoSaveVO& autoSave = *CReportSettingVO::Instance().getAutoSave();
  autoSave.setEnabled(1);
  autoSave.setPath("~/Saved reports/");
  autoSave.setStrFileNameFormat("Lindqvist/Maria");
  useSet(kSets[2]);
  openViewer();
  const std::string path = home_ + "/Saved reports/Lindqvist_Maria.pdf";
  ASSERT_TRUE(fs::exists(path)) << "the file is written on opening, with a clean name";
  EXPECT_EQ(PdfInspector(path).pageCount(), 5);
  EXPECT_TRUE(messagesShown().empty()) << messagesShown();

  // The next opening writes the set again, replacing the file without asking.
  std::ofstream(path) << "old";
  useSet(kSets[7]);
  openViewer();
  EXPECT_EQ(PdfInspector(path).pageCount(), 12);

  // A folder that cannot be made is told.
  std::ofstream(home_ + "/blocked") << "x";
  autoSave.setPath(home_ + "/blocked/reports");
  openViewer();
  EXPECT_NE(messagesShown().find("could not be saved automatically"), std::string::npos) << messagesShown();

  // Another user's folder, or one open to every user, takes no patient data: told, nothing written.
  if (!vantrel_test::OtherUser::available()) return;
  struct Foreign {
    const char* folder;
    bool otherUsers;  // else the user's own, open to all
  };
  for (const Foreign& f : {Foreign{"/theirs", true}, Foreign{"/open to all", false}}) {
    SCOPED_TRACE(f.folder);
    ASSERT_TRUE(dismissMessage());
    const std::string folder = home_ + f.folder;
    fs::create_directories(folder);
    if (f.otherUsers) {
      ASSERT_TRUE(vantrel_test::OtherUser::give(folder, 0755));
    } else {
      fs::permissions(folder, fs::perms::all);
    }
    autoSave.setPath(folder + "/");
    openViewer();
    EXPECT_NE(messagesShown().find("not your own folder"), std::string::npos) << messagesShown();
    EXPECT_TRUE(fs::is_empty(folder)) << "a report was written into " << folder;
  }
}

TEST_F(ReportViewerTest, PrintSendsOnePortraitJobAndLeavesNoPrintFile) {
  CReportSettingVO::Instance().setColorPrint(0);
  useSet(kSets[6]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  ASSERT_TRUE(AppHarness::click(bar.forwardArrow()));
  ASSERT_TRUE(AppHarness::click(bar.forwardArrow()));
  const std::string appFolder = app_.root() / "/Applications/Vantrel Obrixa/";

  // No printer: the user is told, nothing is sent, no file is left.
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  EXPECT_TRUE(printing_->jobs().empty());
  EXPECT_NE(messagesShown().find("No Printer Connected"), std::string::npos) << messagesShown();
  EXPECT_FALSE(fs::exists(appFolder + "blackAndWhite.pdf"));
  ASSERT_TRUE(dismissMessage());

  // A printer that refuses the job: the user is told why, no file is left.
  printing_->setPrinters({"Office"});
  printing_->setRefusal("Quota limit reached.");
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  EXPECT_TRUE(printing_->jobs().empty());
  EXPECT_NE(messagesShown().find("The report could not be printed."), std::string::npos) << messagesShown();
  EXPECT_NE(messagesShown().find("Quota limit reached."), std::string::npos) << messagesShown();
  EXPECT_FALSE(fs::exists(appFolder + "blackAndWhite.pdf"));
  ASSERT_TRUE(dismissMessage());
  printing_->setRefusal("");

  // The dialog cancelled: no job, no file.
  printing_->setPrinters({"Office"});
  printing_->setDialogAnswer(false);
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  EXPECT_TRUE(printing_->jobs().empty());
  EXPECT_FALSE(fs::exists(appFolder + "blackAndWhite.pdf"));

  // Printed, pages 2 and 3 asked for: the file is written on a thread of its own while the
  // dialog is up (the page on screen held meanwhile), the whole set goes to the printing system
  // with the pages and black and white asked of it, handed over off the main thread.
  printing_->setDialogAnswer(true);
  printing_->setPageRangesAnswer({{1, 2}});
  bool heldDuringDialog = false, writtenDuringDialog = false;
  printing_->setWhileDialogShows([&] {
    heldDuringDialog = ReportView::sharedReportView({})->pageHeld();
    writtenDuringDialog = vantrel_test::eventually([&] { return fs::exists(appFolder + "blackAndWhite.pdf"); }, 60000, 5);
  });
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  printing_->setWhileDialogShows(nullptr);
  EXPECT_TRUE(heldDuringDialog);
  EXPECT_TRUE(writtenDuringDialog) << "the print file is not written while the dialog is up";
  EXPECT_FALSE(ReportView::sharedReportView({})->pageHeld());
  ASSERT_EQ(printing_->jobs().size(), 1u);
  const kit::RecordingPrintService::Job& job = printing_->jobs()[0];
  EXPECT_EQ(job.path, appFolder + "blackAndWhite.pdf");
  EXPECT_TRUE(job.options.fitToPage);
  EXPECT_FALSE(job.onDialogThread) << "the file was handed over on the main thread";
  EXPECT_EQ(job.choice.pageRanges, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_TRUE(job.choice.monochrome);
  EXPECT_FALSE(fs::exists(job.path)) << "the print file goes once the job has it";
  EXPECT_EQ(job.fileMode, 0600u) << "the print file holds patient data";
  EXPECT_EQ(job.folderMode, 0700u);
  struct stat folder {};
  ASSERT_EQ(stat(appFolder.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  const std::string copy = AppHarness::artefactFolder() + "printed.pdf";
  std::ofstream(copy, std::ios::binary) << job.contents;
  const PdfInspector pdf(copy);
  ASSERT_EQ(pdf.pageCount(), 7);
  const std::vector<std::string> texts = pdf.pageTexts();
  for (int p = 1; p <= 7; ++p) {
    EXPECT_DOUBLE_EQ(pdf.pageSize(p).width, 597);
    EXPECT_DOUBLE_EQ(pdf.pageSize(p).height, 843);
  }
  EXPECT_NE(texts[3].find(FakeReportPage::marker(ReportType::LogBook, 2, true, true, 4, 7)), std::string::npos)
      << texts[3];
  // The viewer stays on the page it showed.
  EXPECT_EQ(bar.pageNo(), 3);
  EXPECT_TRUE(screenShows(ReportType::LogBook, 1, 3, 7));
}

// A disk that stalls while a print makes (or checks) its files' folder holds up no window: the
// folder is made on the print's own thread, and the main loop keeps turning until the disk
// answers; then the print goes out.
TEST_F(ReportViewerTest, PrintWaitsForTheDiskOffTheWindowsThread) {
  useSet(kSets[0]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  printing_->setPrinters({"Office"});
  std::string folder = PrivateFolder::applicationFolderPath();
  folder.pop_back();  // as mkdir is asked for it
  vantrel_test::MkdirGate& disk = vantrel_test::MkdirGate::instance();
  bool turnedWhileHeld = false;
  // Told on the thread the disk holds: the main loop is asked to run one piece of work
  // meanwhile, which lets the disk go on.
  disk.arm(folder, [&] {
    kit::Application::performOnMainThread([&] {
      turnedWhileHeld = disk.holding();
      disk.release();
    });
  });
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  ASSERT_TRUE(disk.wasHeld()) << "the print did not ask for its folder";
  EXPECT_TRUE(turnedWhileHeld) << "the main loop stood still while the disk held the folder";
  EXPECT_FALSE(disk.timedOut()) << "the disk was let go only by its limit";
  EXPECT_NE(disk.heldOn(), std::this_thread::get_id()) << "the folder was made on the window's thread";
  ASSERT_EQ(printing_->jobs().size(), 1u) << messagesShown();
  EXPECT_EQ(printing_->jobs()[0].folderMode, 0700u);
  EXPECT_FALSE(fs::exists(printing_->jobs()[0].path)) << "the print file goes once the job has it";
}

// A printing system slow to say which printers it has holds up no window: the list is asked on a
// thread of its own while the progress window is up and answers clicks and keys. Once the list
// comes, the print goes on as before (the dialog, or "No Printer Connected"); a print cancelled
// or ended from outside meanwhile shows no dialog and prints nothing, and the next print works.
TEST_F(ReportViewerTest, PrintAsksForThePrintersOffTheWindowsThread) {
  useSet(kSets[0]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  const std::string appFolder = app_.root() / "/Applications/Vantrel Obrixa/";
  // The progress window in front while the list is awaited, else null.
  const auto progressWindow = [&]() -> kit::Window* {
    for (kit::Window* window : AppHarness::visibleWindows()) {
      if (window == &app_.mainWindow()) continue;
      if (AppHarness::labelWithText(window->contentView(), "Preparing the report for printing.")) return window;
    }
    return nullptr;
  };
  enum class WhileWaiting { Wait, ClickCancel, PressEscape, EndFromOutside };
  struct Case {
    const char* what;
    std::vector<std::string> printers;
    WhileWaiting act;
    bool printed;
    const char* told;  // the message shown afterwards ("" none)
  };
  const Case cases[] = {
      {"answered later", {"Office"}, WhileWaiting::Wait, true, ""},
      {"no printer, answered later", {}, WhileWaiting::Wait, false, "No Printer Connected"},
      {"Cancel clicked", {"Office"}, WhileWaiting::ClickCancel, false, ""},
      {"Escape pressed", {"Office"}, WhileWaiting::PressEscape, false, ""},
      {"ended from outside", {"Office"}, WhileWaiting::EndFromOutside, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printing_->setPrinters(c.printers);
    const size_t jobsBefore = printing_->jobs().size();
    const int dialogsBefore = printing_->dialogsShown(), answeredBefore = printing_->printerListsAnswered();
    bool shownWhileWaiting = false, handledWhileWaiting = false;
    // Told on the asking thread as it waits: the main loop is given the person's step, then
    // the list is let go.
    printing_->holdPrinterList([&] {
      kit::Application::performOnMainThread([&] {
        kit::Window* progress = progressWindow();
        shownWhileWaiting = progress != nullptr && kit::Application::shared().modalWindow() == progress;
        if (progress) AppHarness::writePNG(*progress, "printer-list-pending");
        auto* cancel = progress ? AppHarness::findView<CustomButton>(progress->contentView(), [](CustomButton& b) {
          return b.title() == "Cancel" && !b.isHidden();
        }) : nullptr;
        switch (c.act) {
          case WhileWaiting::Wait: handledWhileWaiting = cancel != nullptr; break;
          case WhileWaiting::ClickCancel: handledWhileWaiting = cancel && AppHarness::click(*cancel); break;
          case WhileWaiting::PressEscape:
            handledWhileWaiting = progress && AppHarness::pressKey(*progress, kit::Key::Escape);
            break;
          case WhileWaiting::EndFromOutside:
            handledWhileWaiting = progress != nullptr;
            kit::Application::shared().abortModal();
            break;
        }
        printing_->releasePrinterList();
      });
    });
    ASSERT_TRUE(AppHarness::click(bar.printButton()));
    printing_->holdPrinterList(nullptr);
    printing_->releasePrinterList();
    // The asking thread is done with the service before the case goes on.
    ASSERT_TRUE(vantrel_test::eventually([&] { return printing_->printerListsAnswered() > answeredBefore; }, 60000, 5));
    AppHarness::runPending();
    EXPECT_TRUE(shownWhileWaiting) << "no progress window while the printers were asked for";
    EXPECT_TRUE(handledWhileWaiting) << "the window did not take the step while the printers were asked for";
    EXPECT_FALSE(printing_->printerListTimedOut()) << "the list was let go only by its limit";
    EXPECT_FALSE(printing_->printerListAskedOnMainThread()) << "the printers were asked on the window's thread";
    EXPECT_EQ(progressWindow(), nullptr) << "the progress window stayed";
    EXPECT_EQ(printing_->jobs().size(), jobsBefore + (c.printed ? 1 : 0)) << messagesShown();
    EXPECT_EQ(printing_->dialogsShown(), dialogsBefore + (c.printed ? 1 : 0));
    EXPECT_FALSE(fs::exists(appFolder + "color.pdf") || fs::exists(appFolder + "blackAndWhite.pdf"));
    if (*c.told) {
      EXPECT_NE(messagesShown().find(c.told), std::string::npos) << messagesShown();
      EXPECT_TRUE(dismissMessage());
    } else {
      EXPECT_EQ(messagesShown(), "");
    }
  }
  // After all that, a print with a printing system that answers at once goes out.
  printing_->setPrinters({"Office"});
  const size_t jobsBefore = printing_->jobs().size();
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  EXPECT_EQ(printing_->jobs().size(), jobsBefore + 1) << messagesShown();
}

// A print files' folder that cannot be used (a link put in its place) is told to the user once
// the dialog is answered; nothing is sent and nothing is written through the link.
TEST_F(ReportViewerTest, PrintTellsAFolderItCannotUse) {
  useSet(kSets[0]);
  ReportViewerComponent& bar = openViewer().reportViewer();
  printing_->setPrinters({"Office"});
  std::string folder = PrivateFolder::applicationFolderPath();
  folder.pop_back();
  const std::string aside = folder + ".kept", elsewhere = app_.root().path() + "/elsewhere";
  fs::rename(folder, aside);
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, folder);
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  EXPECT_TRUE(printing_->jobs().empty());
  EXPECT_NE(messagesShown().find("The report could not be printed."), std::string::npos) << messagesShown();
  EXPECT_NE(messagesShown().find("is not a folder of its own"), std::string::npos) << messagesShown();
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "a print file was written through the link";
  EXPECT_TRUE(dismissMessage());
  fs::remove(folder);
  fs::rename(aside, folder);
}

// The print dialog offers black and white or colour, showing the preference's choice; the row
// the user leaves chosen decides which pages are printed, for that print only.
TEST_F(ReportViewerTest, PrintDialogsColourChoicePrintsTheChosenPages) {
  CReportSettingVO::Instance().setColorPrint(1);
  const SetCase& set = kSets[6];
  useSet(set);
  ReportViewerComponent& bar = openViewer().reportViewer();
  const std::string appFolder = app_.root() / "/Applications/Vantrel Obrixa/";
  printing_->setPrinters({"Office"});
  const auto pagesAre = [&](const kit::RecordingPrintService::Job& job, bool blackAndWhite) {
    const std::string copy = AppHarness::artefactFolder() + (blackAndWhite ? "bw.pdf" : "colour.pdf");
    std::ofstream(copy, std::ios::binary) << job.contents;
    const std::vector<std::pair<ReportType, int>> planned = plannedPages(set);
    const std::vector<std::string> texts = PdfInspector(copy).pageTexts();
    if (texts.size() != planned.size()) return ::testing::AssertionFailure() << texts.size() << " pages";
    for (size_t p = 0; p < planned.size(); ++p) {
      const int n = static_cast<int>(p) + 1, total = static_cast<int>(planned.size());
      const std::string marker = FakeReportPage::marker(planned[p].first, planned[p].second, blackAndWhite, true, n, total);
      if (texts[p].find(marker) == std::string::npos) return ::testing::AssertionFailure() << marker << " not in " << texts[p];
    }
    return ::testing::AssertionSuccess();
  };
  const std::vector<std::string> rows{"Black & White", "Colour"};

  // Left as shown: the colour of the preference.
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  ASSERT_EQ(printing_->jobs().size(), 1u);
  EXPECT_EQ(printing_->jobs()[0].accessoryChoices, rows);
  EXPECT_EQ(printing_->jobs()[0].accessoryChoice, CustomPrintingObject::kColourRow);
  EXPECT_EQ(printing_->jobs()[0].path, appFolder + "color.pdf");
  EXPECT_TRUE(pagesAre(printing_->jobs()[0], false));

  // Black and white chosen in the dialog: the black-and-white pages, the preference unchanged.
  printing_->setAccessoryAnswer(CustomPrintingObject::kBlackAndWhiteRow);
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  ASSERT_EQ(printing_->jobs().size(), 2u);
  EXPECT_EQ(printing_->jobs()[1].accessoryChoice, CustomPrintingObject::kBlackAndWhiteRow);
  EXPECT_EQ(printing_->jobs()[1].path, appFolder + "blackAndWhite.pdf");
  EXPECT_TRUE(pagesAre(printing_->jobs()[1], true));
  EXPECT_EQ(CReportSettingVO::Instance().isColorPrint(), 1);
  for (const char* file : {"color.pdf", "blackAndWhite.pdf"}) EXPECT_FALSE(fs::exists(appFolder + file)) << file;

  // The next dialog shows the preference's row again; a cancelled one leaves no file either.
  printing_->setAccessoryAnswer(-1);
  printing_->setDialogAnswer(false);
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  EXPECT_TRUE(app_.delegate().customPrintObject().colourSelected());
  EXPECT_EQ(printing_->jobs().size(), 2u);
  for (const char* file : {"color.pdf", "blackAndWhite.pdf"}) EXPECT_FALSE(fs::exists(appFolder + file)) << file;
}

// European Portuguese widens the report list by 10 points and moves Print, Save and Modify right
// by as much; every other language, Brazilian Portuguese among them, has the plain tool bar. The
// places are the tool bar's own measures, read where the controls are drawn in the window.
TEST_F(ReportViewerTest, EuropeanPortugueseWidensTheListAndMovesTheCommandsRight) {
  useSet(kSets[6]);
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const std::string ownTable = AppConfig::sharedConfigFile().getValueOfKey(1000);
  struct Case {
    const char* table;
    double shift;
  } cases[] = {{"EN_GB", 0}, {"PT_PT", 10}, {"PT_BR", 0}, {"DE_DE", 0}, {"PL_PL", 0}, {"EN_US", 0}};
  std::map<std::string, double> printX;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    state.stringFileforLanguage(c.table);
    ReportViewerComponent& bar = openViewer().reportViewer();
    app_.mainWindow().snapshot();
    const kit::Rect barFrame = bar.convertRectToWindow(bar.bounds());
    const auto placed = [&](kit::View& view) {
      const kit::Rect frame = view.convertRectToWindow(view.bounds());
      return kit::Rect{frame.x - barFrame.x, frame.y - barFrame.y, frame.width, frame.height};
    };
    const kit::Rect print = placed(bar.printButton()), save = placed(bar.saveButton());
    const kit::Rect modify = placed(bar.modifyButton()), list = placed(bar.reportList());
    EXPECT_DOUBLE_EQ(print.x, 428 + c.shift);
    EXPECT_DOUBLE_EQ(print.width, 80);
    EXPECT_DOUBLE_EQ(save.x, 528 + c.shift);
    EXPECT_DOUBLE_EQ(modify.x, 628 + c.shift);
    EXPECT_DOUBLE_EQ(list.width, 200 + c.shift);
    // The page arrows follow the list; the close button keeps its corner.
    EXPECT_DOUBLE_EQ(placed(bar.backArrow()).x, list.x + list.width + 30);
    EXPECT_DOUBLE_EQ(placed(bar.closeButton()).x, 948);
    // Nothing overlaps: the list and its arrows end before Print.
    EXPECT_LT(placed(bar.forwardArrow()).x + placed(bar.forwardArrow()).width, print.x);
    printX[c.table] = barFrame.x + print.x;
    AppHarness::writePNG(app_.mainWindow(), std::string("viewer-tool-bar-") + c.table);
  }
  state.stringFileforLanguage(ownTable);
  EXPECT_DOUBLE_EQ(printX["PT_PT"] - printX["EN_GB"], 10);
}

TEST_F(ReportViewerTest, ModifyAndCloseReturnToCreateReports) {
  useSet(kSets[0]);
  // A custom range: coming back from the viewer keeps it as it is.
  auto frame = std::make_shared<CTimeFrameVO>();
  frame->setType(4);
  frame->setStartDate(CMRXDate(2, 3, 2013));
  frame->setEndDate(CMRXDate(2, 9, 2013));
  CReportSettingVO::Instance().setTimeFrame(frame);
  PrintController& viewer = openViewer();
  EXPECT_TRUE(app_.delegate().printEnabled());
  ASSERT_TRUE(AppHarness::click(viewer.reportViewer().modifyButton()));
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  EXPECT_EQ(CReportSettingVO::Instance().getTimeFrame()->getStartDate().Compare(CMRXDate(2, 3, 2013)), 0);
  EXPECT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().bFromViewReports()) << "the screen took the flag";
  EXPECT_FALSE(app_.delegate().printEnabled()) << "Print belongs to the viewer";

  ASSERT_TRUE(AppHarness::click(openViewer().reportViewer().closeButton()));
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  EXPECT_FALSE(app_.delegate().printEnabled()) << "Print is off once the viewer is closed";
}

TEST_F(ReportViewerTest, AnEmptySetShowsAWhitePageAndNoPages) {
  CReportSettingVO::Instance().setReportSet(std::make_shared<CReportSetVO>());
  ReportViewerComponent& bar = openViewer().reportViewer();
  EXPECT_EQ(bar.pageText(), "0 / 0");
  EXPECT_FALSE(bar.backArrow().isEnabled());
  EXPECT_FALSE(bar.forwardArrow().isEnabled());
  EXPECT_EQ(bar.reportList().numberOfItems(), 0);
  app_.mainWindow().snapshot();
  EXPECT_FALSE(ReportView::sharedReportView({})->lastDrawShowedPage());
  // Saving an empty set is refused and told.
  answerSavePanel(AppHarness::artefactFolder() + "empty.pdf");
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  EXPECT_FALSE(fs::exists(AppHarness::artefactFolder() + "empty.pdf"));
  EXPECT_NE(messagesShown().find("could not be saved"), std::string::npos);
  AppHarness::writePNG(app_.mainWindow(), "empty-set");
}

}  // namespace

namespace {

// The snapshot page the application ships, over two weeks of the meter's readings: one page on
// screen, a one-page landscape file saved, one portrait job printed.
TEST_F(ReportViewerTest, SnapshotOfTheMetersReadingsIsShownSavedAndPrinted) {
  reporttest::DeviceBuilder builder;
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = reporttest::dayFromToday(day);
    builder.glucose(d, 7, 30, 100 + (day * 7 + 91) % 60, 1).glucose(d, 12, 15, 160).glucose(d, 19, 0, 130);
  }
  askForSnapshotOfLastDays();
  CReportSettingVO::Instance().setColorPrint(1);

  ReportViewerComponent& bar = openViewer().reportViewer();
  EXPECT_EQ(bar.pageText(), "1 / 1");
  EXPECT_FALSE(bar.backArrow().isEnabled());
  EXPECT_FALSE(bar.forwardArrow().isEnabled());
  ASSERT_EQ(bar.reportList().numberOfItems(), 1);
  EXPECT_EQ(bar.reportList().itemAtIndex(0), "Snapshot");
  app_.mainWindow().snapshot();
  EXPECT_TRUE(ReportView::sharedReportView({})->lastDrawShowedPage());
  AppHarness::writePNG(app_.mainWindow(), "snapshot-viewer");

  const std::string saved = AppHarness::artefactFolder() + "snapshot.pdf";
  answerSavePanel(saved);
  ASSERT_TRUE(AppHarness::click(bar.saveButton()));
  const PdfInspector pdf(saved);
  ASSERT_EQ(pdf.pageCount(), 1);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 843);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 597);
  EXPECT_NE(pdf.text(1).find("Snapshot"), std::string::npos);
  EXPECT_EQ(pdf.text(1).find("ID:"), std::string::npos) << pdf.text(1);
  pdf.renderPage(1, AppHarness::artefactFolder() + "snapshot-saved.png");

  printing_->setPrinters({"Office"});
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  ASSERT_EQ(printing_->jobs().size(), 1u);
  const std::string printed = AppHarness::artefactFolder() + "snapshot-printed.pdf";
  std::ofstream(printed, std::ios::binary) << printing_->jobs()[0].contents;
  const PdfInspector sheet(printed);
  ASSERT_EQ(sheet.pageCount(), 1);
  EXPECT_DOUBLE_EQ(sheet.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(sheet.pageSize(1).height, 843);
  const std::string colourPicture = AppHarness::artefactFolder() + "snapshot-printed.png";
  ASSERT_TRUE(sheet.renderPage(1, colourPicture));
  EXPECT_GT(vantrel_test::pictureColours(colourPicture).colouredPixels, 1000);

  // Black and white chosen in the print dialog: a page in greys only, with as much drawn.
  printing_->setAccessoryAnswer(CustomPrintingObject::kBlackAndWhiteRow);
  ASSERT_TRUE(AppHarness::click(bar.printButton()));
  ASSERT_EQ(printing_->jobs().size(), 2u);
  const std::string greyPrinted = AppHarness::artefactFolder() + "snapshot-printed-bw.pdf";
  std::ofstream(greyPrinted, std::ios::binary) << printing_->jobs()[1].contents;
  const std::string greyPicture = AppHarness::artefactFolder() + "snapshot-printed-bw.png";
  ASSERT_TRUE(PdfInspector(greyPrinted).renderPage(1, greyPicture));
  const vantrel_test::PictureColours grey = vantrel_test::pictureColours(greyPicture);
  EXPECT_EQ(grey.colouredPixels, 0);
  EXPECT_GT(grey.inkedPixels, vantrel_test::pictureColours(colourPicture).inkedPixels / 2);
}

// Whichever way the person reaches the viewer or the printer, the snapshot is drawn with the
// targets she set last. Create Reports marks its View on Screen as asked for reports; the guided
// set-up's View on Screen, the reports home, the preference screens and a print from the open
// viewer do not, and must not find the snapshot still drawn with the targets of an earlier
// opening: its range, its figures and its observations follow the targets it states.
TEST_F(ReportViewerTest, EveryWayToTheViewerAndThePrinterDrawsTheSnapshotWithTheTargetsSetLast) {
  reporttest::DeviceBuilder builder;
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = reporttest::dayFromToday(day);
    builder.glucose(d, 7, 30, 100 + (day * 7 + 91) % 60, 1).glucose(d, 12, 15, 160).glucose(d, 19, 0, 130);
  }
  askForSnapshotOfLastDays();
  CReportSettingVO& settings = CReportSettingVO::Instance();
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();

  struct Targets {
    double low, high, hypo;
    std::string range;  // as the page states it
  };
  const Targets wide{80, 150, 65, "80 - 150"}, narrow{110, 130, 70, "110 - 130"};
  auto setTargets = [&](const Targets& t) {
    CGlucoseTargetsVO& targets = *settings.getGlucoseTargets();
    targets.setTargetRangeType(0);
    targets.setCustomRange(t.low, t.high);
    targets.setHypoThreshold(t.hypo);
  };
  int saves = 0;
  auto viewAndSave = [&](const Targets& t, bool askedForReports) {
    setTargets(t);
    return viewedAndSaved(askedForReports, "targets-" + std::to_string(++saves));
  };

  // Create Reports' View on Screen with each set of targets: the pages to compare with.
  const std::string wideAsked = viewAndSave(wide, true), narrowAsked = viewAndSave(narrow, true);
  ASSERT_NE(wideAsked.find(wide.range), std::string::npos) << wideAsked;
  ASSERT_NE(narrowAsked.find(narrow.range), std::string::npos) << narrowAsked;

  // Opened without the flag (guided set-up, reports home, preference screens), after an opening
  // with other targets: the same page as when asked for.
  EXPECT_EQ(viewAndSave(wide, false), wideAsked);
  EXPECT_EQ(viewAndSave(narrow, false), narrowAsked);

  // Printed from the open viewer after the targets changed elsewhere.
  setTargets(wide);
  state.setIsViewClicked(false);
  printing_->setPrinters({"Office"});
  ASSERT_TRUE(AppHarness::click(ReportViewerScreenModel::currentViewer()->reportViewer().printButton()));
  ASSERT_EQ(printing_->jobs().size(), 1u);
  const std::string printed = AppHarness::artefactFolder() + "targets-printed.pdf";
  std::ofstream(printed, std::ios::binary) << printing_->jobs()[0].contents;
  const std::string sheet = PdfInspector(printed).text(1);
  EXPECT_NE(sheet.find(wide.range), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find(narrow.range), std::string::npos) << sheet;
}

// A carer reads one person's meter, then another's, and opens the reports from the reports home
// (which does not mark reports as asked for) with the same targets and period: the snapshot's
// observations are those of the meter read last, as Create Reports' View on Screen finds them for
// it, never the earlier meter's.
TEST_F(ReportViewerTest, EveryWayToTheViewerDrawsTheSnapshotsObservationsFromTheMeterReadLast) {
  // Each meter's data as its read brings them: one with a low at lunch every day, one without.
  auto meterWithLunchReadings = [](int mgdl) {
    reporttest::DeviceBuilder builder;
    for (int day = -13; day <= 0; ++day) {
      const reporttest::Day d = reporttest::dayFromToday(day);
      builder.glucose(d, 7, 30, 110, 1).glucose(d, 12, 15, mgdl).glucose(d, 19, 0, 130);
    }
    auto read = std::make_unique<stDeviceObject>();
    read->copyFrom(builder.device());
    return read;
  };
  const std::unique_ptr<stDeviceObject> lows = meterWithLunchReadings(50), inRange = meterWithLunchReadings(120);
  askForSnapshotOfLastDays();
  CGlucoseTargetsVO& targets = *CReportSettingVO::Instance().getGlucoseTargets();
  targets.setTargetRangeType(0);
  targets.setCustomRange(70, 180);
  targets.setHypoThreshold(70);
  // How a finished read hands its data to the screens.
  auto arrive = [](const stDeviceObject& read) { stDeviceObject::sharedDevObj().copyFrom(read); };

  // Create Reports' View on Screen for each meter: the pages to compare with.
  arrive(*lows);
  const std::string lowsAsked = viewedAndSaved(true, "meter-lows-asked");
  arrive(*inRange);
  const std::string inRangeAsked = viewedAndSaved(true, "meter-in-range-asked");
  const std::string hypoNote = "readings were below";
  ASSERT_NE(lowsAsked.find(hypoNote), std::string::npos) << lowsAsked;
  ASSERT_EQ(inRangeAsked.find(hypoNote), std::string::npos) << inRangeAsked;

  // The other meter read, then the viewer opened without the flag: its own page, both ways round.
  arrive(*lows);
  EXPECT_EQ(viewedAndSaved(false, "meter-lows-home"), lowsAsked);
  arrive(*inRange);
  EXPECT_EQ(viewedAndSaved(false, "meter-in-range-home"), inRangeAsked);
}

// A person asks for a week's snapshot, then for two weeks' with the same targets and meter data,
// and opens the reports as the guided set-up, the reports home and the preference screens do
// (not marked as asked for): each page's observations are those of its own period, counted by
// hand from the readings, never those of the period asked just before.
TEST_F(ReportViewerTest, EveryWayToTheViewerDrawsTheSnapshotsObservationsForThePeriodAskedLast) {
  // A reading below 70 at lunch on each of the first nine of the fourteen days, two of them in
  // the last week.
  reporttest::DeviceBuilder builder;
  for (int day = -13; day <= 0; ++day) {
    const reporttest::Day d = reporttest::dayFromToday(day);
    builder.glucose(d, 7, 30, 110, 1).glucose(d, 12, 15, day <= -5 ? 50 : 120).glucose(d, 19, 0, 130);
  }
  CGlucoseTargetsVO& targets = *CReportSettingVO::Instance().getGlucoseTargets();
  targets.setTargetRangeType(0);
  targets.setCustomRange(70, 180);
  targets.setHypoThreshold(70);
  const std::string weekLows = "2 readings were below 70 mg/dL", fortnightLows = "9 readings were below 70 mg/dL";
  auto viewed = [&](int days, bool askedForReports) {
    askForSnapshotOfLastDays(days);
    return viewedAndSaved(askedForReports, "period-" + std::to_string(days) + (askedForReports ? "-asked" : "-home"));
  };

  // Create Reports' View on Screen for each period: the pages to compare with.
  const std::string fortnightAsked = viewed(14, true), weekAsked = viewed(7, true);
  ASSERT_NE(fortnightAsked.find(fortnightLows), std::string::npos) << fortnightAsked;
  ASSERT_NE(weekAsked.find(weekLows), std::string::npos) << weekAsked;

  // The other period, then the viewer opened without the flag: its own page, both ways round.
  const std::string fortnightHome = viewed(14, false);
  EXPECT_NE(fortnightHome.find(fortnightLows), std::string::npos) << fortnightHome;
  EXPECT_EQ(fortnightHome.find(weekLows), std::string::npos) << fortnightHome;
  EXPECT_EQ(fortnightHome, fortnightAsked);
  const std::string weekHome = viewed(7, false);
  EXPECT_NE(weekHome.find(weekLows), std::string::npos) << weekHome;
  EXPECT_EQ(weekHome, weekAsked);
}

}  // namespace
