// Texts fit where they are drawn, in the language of the table in use: the program's screens
// (in process, through the harness) are drawn one after another with the window kit reporting
// every text wider or taller than its frame, and the report pages of a simulated meter's data are
// read back from their PDFs for words that run into each other or off the page. A failure names
// the screen or page, the control, the language and the text. Pictures of every screen and page
// are kept per language.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "BackUpScreenView.h"
#include "BackUpScreenWindow.h"
#include "CropViewController.h"
#include "CustomButton.h"
#include "CReportSettingVO.h"
#include "ControlMap.h"
#include "Controller.h"
#include "DailyStatisticsReportModel.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "LogBook_ReportModel.h"
#include "MealEventAverages_ReportModel.h"
#include "Menu.h"
#include "MeterWatch.h"
#include "MeterSettingsReportModel.h"
#include "ModalDay_ReportModel.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "PdfInspector.h"
#include "PersonalizationView.h"
#include "ReportPageTestSupport.h"
#include "ReportViewerScreenModel.h"
#include "ReportedFortnight.h"
#include "ScenarioMeterReading.h"
#include "ShellScreens.h"
#include "Snapshot_ReportModel.h"
#include "TableFragments.h"
#include "TextOverflow.h"
#include "Timer.h"
#include "UpdateReportObject.h"
#include "View.h"
#include "stDeviceObject.h"

namespace {

using vantrel::testing::AppHarness;
using vantrel_test::PdfInspector;

// The language code of the table in use (its own text of string 1000).
std::string tableLanguage() { return AppConfig::sharedConfigFile().getValueOfKey(1000); }

std::string className(const kit::View& view) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? name.get() : typeid(view).name();
}

// Collects the kit's reports of texts that do not fit while it is installed. A report is written
// out as it comes, while its view is alive: the screen that drew it may be gone by the next take.
class OverflowRecorder {
 public:
  OverflowRecorder() {
    kit::TextOverflow::setReporter([this](const kit::TextOverflowReport& r) { reports_.push_back(describe(r)); });
  }
  ~OverflowRecorder() { kit::TextOverflow::setReporter({}); }
  // The reports since the last call, one line each, naming `screen`; a text told twice once.
  std::vector<std::string> take(const std::string& screen) {
    std::vector<std::string> lines;
    std::set<std::string> seen;
    for (const std::string& report : reports_) {
      const std::string line = screen + ": " + report;
      if (seen.insert(line).second) lines.push_back(line);
    }
    reports_.clear();
    return lines;
  }

 private:
  static std::string describe(const kit::TextOverflowReport& r) {
    std::ostringstream line;
    line << (r.view ? className(*r.view) : std::string("(no view)"));
    if (r.view && r.view->tag() != 0) line << " tag " << r.view->tag();
    line << " in " << tableLanguage() << ": \"" << r.text << "\" needs " << r.needed.width << " x " << r.needed.height
         << ", has " << r.frame.width << " x " << r.frame.height;
    return line.str();
  }

  std::vector<std::string> reports_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// The screens a user reaches, by the shell's category and tag: the welcome and meter screens
// (set-up wizard, the meter's editors, backup, no meter, meter updated) and the report screens;
// the report viewer follows.
struct Screen {
  int category, tag;
  const char* name;
};
const Screen kScreens[] = {
    {0, 1, "meter ready"},        {0, 2, "meter clock out of sync"}, {1, 1, "set-up: your name"},
    {1, 2, "set-up: time, date, language"}, {1, 3, "set-up: ready to save"}, {1, 4, "meter"},
    {1, 5, "profile"},            {1, 6, "settings"},               {1, 7, "insulin"},
    {1, 8, "notes"},              {1, 9, "reminders"},              {1, 11, "weekly pattern"},
    {1, 12, "insulin calculator"}, {1, 13, "backup and restore"},   {1, 14, "personalisation"},
    {1, 16, "meter has been updated"}, {2, 0, "ready to create reports"},
    {2, 1, "report set-up step 1"}, {2, 2, "report set-up step 2"}, {2, 3, "report set-up step 3"},
    {2, 4, "report set-up step 4"}, {2, 5, "report set-up step 5"}, {2, 6, "report set-up step 6"},
    {2, 13, "reports home"},      {2, 9, "report set"},             {2, 10, "time frame preference"},
    {2, 11, "glucose targets preference"}, {2, 14, "auto-save preference"}, {2, 15, "print colour preference"},
    {2, 16, "quick print preference"}, {2, 8, "create reports"},    {1, 15, "no meter connected"},
};

// The meter the walk's screens show: set up, in mg/dL, its owner named, its clock right.
void giveTheWalkAMeter() {
  AppHarness::giveTheScreensAMeter();
  CReportSettingVO::Instance().Reset();
  UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
}

// A picture of `window` named after `name` in the table's language, and the recorder's lines of
// what it drew, naming it.
void recordWindow(kit::Window& window, const std::string& name, OverflowRecorder& recorder,
                  std::vector<std::string>& overflows) {
  std::string file = name + "-" + tableLanguage();
  for (char& c : file) {
    if (c == ' ' || c == ':' || c == ',') c = '-';
  }
  AppHarness::writePNG(window, file);
  for (const std::string& line : recorder.take(name)) overflows.push_back(line);
}

TEST(OverflowWalk, EveryScreenFitsItsTexts) {
  AppHarness app;
  OverflowRecorder recorder;
  app.launch();
  app.skipSplash();
  std::vector<std::string> overflows;
  const std::string language = tableLanguage();
  AppHarness::writePNG(app.mainWindow(), "no-meter-" + language);
  for (const std::string& line : recorder.take("no meter connected (start)")) overflows.push_back(line);

  giveTheWalkAMeter();
  // Shows each screen of `category` (0: all) and records what does not fit, under its name and `suffix`.
  const auto walk = [&](int category, const std::string& suffix) {
    for (const Screen& screen : kScreens) {
      if (category != 0 && screen.category != category) continue;
      GlobalVariableClass::sharedGlobalVariableClass().dirty = false;
      Controller::sharedController().execute(screen.category, screen.tag);
      AppHarness::runPending();
      recordWindow(app.mainWindow(), screen.name + suffix, recorder, overflows);
    }
  };
  walk(0, "");
  // A meter that keeps a weekly pattern offers its own range beside the custom one wherever the
  // report screens show the glucose targets: they are walked again with it.
  const auto keepsAWeeklyPattern = [](int on) {
    stDeviceObject::sharedDevObj().nStatus_$wktrend = on;
    GlobalVariableClass::sharedGlobalVariableClass().readMeterData()->nStatus_$wktrend = on;
  };
  keepsAWeeklyPattern(1);
  walk(2, " with a weekly pattern");
  keepsAWeeklyPattern(0);
  // The report viewer with the snapshot, from the create-reports screen's View on Screen.
  GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);
  CReportSettingVO::Instance().Reset();
  UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  Controller::sharedController().execute(2, 8);
  MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(AppHarness::click(bar->cancelChanges_button()));
  AppHarness::runPending();
  EXPECT_NE(ReportViewerScreenModel::currentViewer(), nullptr) << "no report viewer";
  AppHarness::writePNG(app.mainWindow(), "report-viewer-" + language);
  for (const std::string& line : recorder.take("report viewer")) overflows.push_back(line);
  EXPECT_TRUE(overflows.empty()) << overflows.size() << " text(s) do not fit:\n" << joined(overflows);
}

// The separate windows a step opens, answered from inside their modal loops as a person would:
// a look every 20 ms (in every run-loop mode) records the next one once it is open (picture and
// overflows) and closes it. The windows recorded are kept by name.
class SeparateWindows {
 public:
  struct Step {
    std::string name;
    std::function<kit::Window*()> open;  // the window while it is open, null otherwise
    std::function<void()> close;
  };
  SeparateWindows(std::vector<Step> steps, OverflowRecorder& recorder, std::vector<std::string>& overflows)
      : steps_(std::move(steps)), recorder_(recorder), overflows_(overflows) {
    timer_ = kit::Timer::scheduled(0.02, true, [this](kit::Timer&) { look(); }, kit::CommonRunLoopModes);
  }
  ~SeparateWindows() { timer_->invalidate(); }
  SeparateWindows(const SeparateWindows&) = delete;
  SeparateWindows& operator=(const SeparateWindows&) = delete;
  std::vector<std::string> seen() const { return seen_; }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const Step& step : steps_) all.push_back(step.name);
    return all;
  }

 private:
  void look() {
    if (seen_.size() == steps_.size()) return;
    const Step& step = steps_[seen_.size()];
    kit::Window* window = step.open();
    if (window == nullptr) return;
    seen_.push_back(step.name);
    recordWindow(*window, step.name, recorder_, overflows_);
    step.close();
  }

  std::vector<Step> steps_;
  OverflowRecorder& recorder_;
  std::vector<std::string>& overflows_;
  std::vector<std::string> seen_;
  std::shared_ptr<kit::Timer> timer_;
};

kit::Window* openAlert(AlertBox* alert) { return alert != nullptr && alert->isOpen() ? alert->alertWindow() : nullptr; }

// The windows of the user's day beside the main one: the backup screen's restore preview, its
// confirmation, its refusal of a file that is no backup and its save error; the My Picture crop
// window; About; the alert about another user's program on the device server's port; and the
// set-up wizard's welcome screen.
TEST(OverflowWalk, EverySeparateWindowFitsItsTexts) {
  AppHarness::Options options;
  options.virtualClock = false;  // the looks into the modal loops run on timers
  AppHarness app(options);
  OverflowRecorder recorder;
  app.launch();
  ASSERT_TRUE(app.waitUntilStartedWithoutMeter());
  giveTheWalkAMeter();
  std::vector<std::string> overflows;
  std::string panelAnswer;
  auto& backend = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  backend.setPanelHandler([&panelAnswer](const kit::FilePanelRequest&) {
    kit::FilePanelResult result;
    result.ok = !panelAnswer.empty();
    if (result.ok) result.paths = {panelAnswer};
    return result;
  });
  // Runs `step` (a click that opens the windows) and checks every window of `windows` came up.
  auto walk = [&](std::vector<SeparateWindows::Step> windows, const std::function<void()>& step) {
    SeparateWindows driver(std::move(windows), recorder, overflows);
    step();
    AppHarness::runPending();
    EXPECT_TRUE(AppHarness::waitUntil([&] { return driver.seen() == driver.names(); }))
        << ::testing::PrintToString(driver.seen());
  };

  Controller::sharedController().execute(1, 13);
  AppHarness::runPending();
  BackUpScreenView* backup = AppHarness::currentPiece<BackUpScreenView>();
  ASSERT_NE(backup, nullptr);
  const std::string file = app.root().path() + "/Ada.mrx";
  panelAnswer = file;
  AppHarness::click(backup->saveBackUpFileButton());
  ASSERT_TRUE(std::filesystem::exists(file));
  // The preview's Restore asks for the confirmation, whose Cancel writes nothing.
  walk({{"restore preview",
         [backup] {
           BackUpScreenWindow* preview = backup->meterSettingsWindow();
           return preview != nullptr && preview->isOpen() ? &preview->window() : nullptr;
         },
         [backup] { AppHarness::click(backup->meterSettingsWindow()->restoreButton()); }},
        {"restore confirmation", [backup] { return openAlert(backup->alert()); },
         [backup] { AppHarness::click(*backup->alert()->secondButton()); }}},
       [backup] { AppHarness::click(backup->restoreSettingsButton()); });
  panelAnswer = app.root().path() + "/Not a backup.mrx";
  std::ofstream(panelAnswer) << "no backup";
  walk({{"restore refused alert", [backup] { return openAlert(backup->alertN()); },
         [backup] { AppHarness::click(*backup->alertN()->firstButton()); }}},
       [backup] { AppHarness::click(backup->restoreSettingsButton()); });
  panelAnswer = app.root().path() + "/missing-folder/Ada.mrx";
  walk({{"backup save error alert", [backup] { return openAlert(backup->saveErrorAlert()); },
         [backup] { AppHarness::click(*backup->saveErrorAlert()->firstButton()); }}},
       [backup] { AppHarness::click(backup->saveBackUpFileButton()); });
  backend.setPanelHandler(nullptr);

  GlobalVariableClass::sharedGlobalVariableClass().dirty = false;
  Controller::sharedController().execute(1, 14);
  AppHarness::runPending();
  PersonalizationView* personalisation = AppHarness::currentPiece<PersonalizationView>();
  ASSERT_NE(personalisation, nullptr);
  walk({{"my picture crop window",
         [personalisation] {
           CropViewController* crop = personalisation->cropViewController();
           return crop != nullptr && crop->isOpen() ? crop->cropWindow() : nullptr;
         },
         [personalisation] { AppHarness::click(personalisation->cropViewController()->cancelButton()); }}},
       [personalisation] { AppHarness::click(personalisation->tile(PersonalizationView::kMyPictureTheme)); });

  walk({{"about", [] { return kit::Application::shared().modalWindow(); },
         [] {
           kit::Window* about = kit::Application::shared().modalWindow();
           if (auto* close = AppHarness::findView<CustomButton>(about->contentView())) AppHarness::click(*close);
         }}},
       [] { kit::Application::shared().mainMenu()->findItemWithTag(AppDelegate::kAboutItemTag)->performAction(); });

  // The alert about a program of another user on the device server's port (the meter link is
  // told of one, as its network would be), its user named by a long id.
  OQMALClient* link = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(link, nullptr);
  link->trustListener(65535, 4000000000u);
  MeterWatch& watch = app.delegate().meterWatch();
  walk({{"port held alert", [&watch] { return openAlert(watch.portHolderAlert()); },
         [&watch] { AppHarness::click(*watch.portHolderAlert()->firstButton()); }}},
       [&watch] { watch.handleUIScreen(); });

  GlobalVariableClass::sharedGlobalVariableClass().dirty = false;
  ShellScreens::meterGuidedWelcome();
  AppHarness::runPending();
  recordWindow(app.mainWindow(), "set-up welcome", recorder, overflows);
  EXPECT_TRUE(overflows.empty()) << overflows.size() << " text(s) do not fit:\n" << joined(overflows);
}

class OverflowWalkPages : public ReportedFortnight {};

// Words of `page` outside the page or closer to its edges than a point.
std::vector<std::string> wordsOffThePage(const PdfInspector& pdf, int page) {
  const vantrel_test::PdfPageSize size = pdf.pageSize(page);
  std::vector<std::string> off;
  for (const vantrel_test::PdfWord& w : pdf.words()) {
    if (w.page == page && (w.xMin < 1 || w.yMin < 1 || w.xMax > size.width - 1 || w.yMax > size.height - 1)) {
      off.push_back(w.text);
    }
  }
  return off;
}

// Words of `page` that are English and that no text of the table holds: texts left in English.
std::vector<std::string> englishWordsOn(const PdfInspector& pdf, int page, const std::set<std::string>& english) {
  std::vector<std::string> found;
  for (const vantrel_test::PdfWord& w : pdf.words()) {
    if (w.page == page && english.count(vantrel_test::withoutPunctuation(w.text)) != 0) found.push_back(w.text);
  }
  return found;
}

// The six reports' pages in the table's language: every text inside the page and clear of its
// neighbours, and (for a table of another language than English) no word of English on them.
TEST_F(OverflowWalkPages, EveryReportPageFitsItsTexts) {
  ASSERT_TRUE(readTheMeter());

  struct Page {
    const char* name;
    std::unique_ptr<ReportPageModel> model;
  };
  std::vector<Page> pages;
  pages.push_back({"snapshot", std::make_unique<Snapshot_ReportModel>()});
  pages.push_back({"daily-statistics", std::make_unique<DailyStatisticsReportModel>()});
  pages.push_back({"modal-day", std::make_unique<ModalDay_ReportModel>()});
  pages.push_back({"logbook", std::make_unique<LogBook_ReportModel>()});
  pages.push_back({"meal-event-averages", std::make_unique<MealEventAverages_ReportModel>()});
  pages.push_back({"meter-settings", std::make_unique<MeterSettingsReportModel>()});

  const std::string language = tableLanguage();
  std::set<std::string> english =
      language.rfind("EN_", 0) == 0 ? std::set<std::string>{} : vantrel_test::englishOnlyWords(language);
  // The meter's own texts (its tags and reminders, as its owner wrote them) print as they are.
  std::ifstream scenario(vantrel_test::defaultDosaltoScenario());
  const std::string meterData((std::istreambuf_iterator<char>(scenario)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(meterData.empty());
  for (const std::string& word : vantrel_test::plainWords(meterData)) english.erase(word);
  const std::string folder = PdfInspector::artefactFolder("OverflowWalk");
  std::vector<std::string> overflows;
  for (Page& page : pages) {
    page.model->setTargets({70, 180, 70});
    page.model->setPeriod(CMRXDate(11, 30, 2026), CMRXDate(12, 13, 2026));
    const std::string name = std::string(page.name) + "-" + language;
    const PdfInspector pdf(vantrel_test::writeReportPdf(*page.model, folder, name + ".pdf", PageOutput::SavedPdf, false));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    for (int n = 1; n <= pdf.pageCount(); ++n) {
      const std::string where = std::string(page.name) + " page " + std::to_string(n) + " in " + language;
      for (const std::string& pair : pdf.crossingWords(n, -1)) overflows.push_back(where + ": words run into each other: " + pair);
      for (const std::string& word : wordsOffThePage(pdf, n)) overflows.push_back(where + ": word off the page: " + word);
      for (const std::string& word : englishWordsOn(pdf, n, english)) overflows.push_back(where + ": English word: " + word);
      if (std::regex_search(pdf.text(n), std::regex("ID:[0-9]"))) overflows.push_back(where + ": a text is missing (\"ID:\")");
    }
    EXPECT_TRUE(pdf.renderPage(1, folder + "/" + name + ".png"));
  }
  EXPECT_TRUE(overflows.empty()) << overflows.size() << " overflow(s):\n" << joined(overflows);
}

}  // namespace
