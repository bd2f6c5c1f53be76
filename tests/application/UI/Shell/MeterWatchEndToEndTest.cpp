// The meter watch as a person meets it, against a real devhubd and a simulated meter started by
// the test: the no-meter screen, the reading window while the server reads, the screens of a
// read meter, the meter box of the ready-to-use screen, unplugging and plugging again, the
// question a second meter raises and its answer, auto launch and the mode menus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "AppConfig.h"
#include "AppHarness.h"
#include "CReportSettingVO.h"
#include "CreateReportsView.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterControl.h"
#include "MeterReadyToUseView.h"
#include "MeterRigFixture.h"
#include "NoMeterConnectedView.h"
#include "OQMALClient.h"
#include "PelloraView.h"
#include "TabBarView.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::DosaltoSimMeter;

namespace {

// The server's preference flag that turns automatic launching off.
constexpr unsigned kAutoLaunchOffFlag = 0x4;

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

template <class T>
T* piece() {
  for (const auto& p : AppHarness::currentScreen()) {
    if (auto* found = dynamic_cast<T*>(p.get())) return found;
  }
  return nullptr;
}

class MeterWatchEndToEnd : public vantrel_test::MeterRigFixture {
 protected:
  void SetUp() override {
    MeterRigFixture::SetUp();
    if (HasFatalFailure()) return;
    scenario_ = writeScenario();
    launch();
  }

  void TearDown() override {
    for (auto* sim : {&second_, &meter_}) {
      if (*sim) (*sim)->quit();
      sim->reset();
    }
    MeterRigFixture::TearDown();
  }

  // The default scenario, set up and with its clock at the computer's "now" (12:00, 14 March
  // 2013 in UTC).
  std::string writeScenario() {
    const std::string path = server_.root() + "/scenario.json";
    std::string error;
    EXPECT_TRUE(vantrel_test::writeSetUpDosaltoScenario(path, error)) << error;
    return path;
  }

  std::unique_ptr<DosaltoSimMeter> plug(const std::string& name, const std::vector<std::string>& extra = {}) {
    auto sim = std::make_unique<DosaltoSimMeter>();
    EXPECT_TRUE(sim->start(bus_, name, scenario_, extra)) << sim->output();
    return sim;
  }

  static bool showing(const std::string& model) { return AppHarness::screenModelName() == model; }
  bool meterTabSelected() {
    CustomTabFromButton& tabs = app_.delegate().pelloraView()->newBar()->objCustomTabFromButton();
    return tabs.firstTab().state() == 1 && tabs.secondTab().state() == 0;
  }
  unsigned serverFlags() const {
    const std::string prefs = server_.prefs();
    const size_t at = prefs.find("Flags ");
    return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(prefs.substr(at + 6)));
  }

  // Waits for the reading window while the server reads the meter, then for the read to end.
  void expectReadingThenRead(const std::string& picture) {
    const int before = readsDone();
    ASSERT_TRUE(waitFor([&] { return readingWindowUp() || readsDone() > before; })) << server_.log();
    ASSERT_TRUE(readingWindowUp()) << "the reading window runs while the server reads";
    ProgressBar* bar = app_.delegate().meterWatch().firmwareProgressBar();
    EXPECT_EQ(bar->objHeaderLabel().stringValue(), text(1547));
    EXPECT_FALSE(bar->determinate());
    EXPECT_TRUE(showing("NoMeterConnectedModel"));
    AppHarness::writePNG(bar->progressWindow(), picture);
    ASSERT_TRUE(waitFor([&] { return readsDone() > before; })) << server_.log();
    EXPECT_FALSE(readingWindowUp()) << "the read ends the reading window";
  }

  std::string scenario_;
  std::unique_ptr<DosaltoSimMeter> meter_, second_;
};

TEST_F(MeterWatchEndToEnd, NoMeterReadReadyToUseUnplugAndPlugAgain) {
  // No meter: the no-meter screen, nothing to export or back up.
  ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); }));
  NoMeterConnectedView* none = piece<NoMeterConnectedView>();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->headerTextField().stringValue(), text(1328));
  EXPECT_EQ(none->learnBoxTitle().stringValue(), text(1601));
  EXPECT_NE(none->meterPicture().image(), nullptr);
  EXPECT_FALSE(app_.delegate().exportDataMenuEnabled());
  EXPECT_FALSE(app_.delegate().saveBackUpDataMenuEnabled());
  EXPECT_TRUE(meterTabSelected());
  AppHarness::writePNG(app_.mainWindow(), "1-no-meter");

  // Plugged in: the first answers of the meter come late, so the read takes a few seconds.
  meter_ = plug("meter1", {"--fault", "0x21:late:1:3000"});
  expectReadingThenRead("2-reading");
  // A set-up meter with results: the report side, in report mode.
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  EXPECT_FALSE(meterTabSelected());
  EXPECT_EQ(app_.delegate().reportMenuState(), 1);
  EXPECT_EQ(app_.delegate().meterMenuState(), 0);
  AppHarness::writePNG(app_.mainWindow(), "3-read");

  // Meter mode: the meter tab, the ready-to-use screen with the meter's box.
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  EXPECT_TRUE(meterTabSelected());
  EXPECT_EQ(app_.delegate().meterMenuState(), 1);
  EXPECT_EQ(app_.delegate().reportMenuState(), 0);
  ASSERT_TRUE(showing("MeterReadyToUseScreenModel")) << AppHarness::screenModelName();
  MeterReadyToUseView* ready = piece<MeterReadyToUseView>();
  ASSERT_NE(ready, nullptr);
  const std::shared_ptr<MeterControl>& box = ready->objMeterView();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->label_PatientName()->stringValue(), "Maria E Lindqvist");
  EXPECT_EQ(box->label_PatientID()->stringValue(), text(1209) + "#: PT-20451");
  EXPECT_EQ(box->label_Serial()->stringValue(), text(1262) + " DOS4812073365");
  // The meter's clock is the computer's at the harness's "now".
  const time_t now = AppHarness::kFixedNow;
  struct tm shown {};
  localtime_r(&now, &shown);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", shown.tm_hour, shown.tm_min);
  EXPECT_EQ(box->label_MeterTime()->stringValue(), text(1178) + ": " + clock);
  EXPECT_EQ(box->label_MeterDate()->stringValue(), text(1173) + ": " + text(1700) + " 14, 2013");
  EXPECT_EQ(box->meter_Status()->stringValue(), text(1171));
  AppHarness::writePNG(app_.mainWindow(), "4-ready-to-use");

  // Report mode and back: the tabs and the check marks follow.
  ASSERT_TRUE(app_.delegate().menus().reportMenuItem()->performAction());
  EXPECT_FALSE(meterTabSelected());
  EXPECT_EQ(app_.delegate().reportMenuState(), 1);
  EXPECT_EQ(app_.delegate().meterMenuState(), 0);
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  EXPECT_TRUE(meterTabSelected());

  // Unplugged: the no-meter screen again.
  meter_->control("unplug");
  ASSERT_TRUE(meter_->waitFor("unplugged"));
  ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); })) << server_.log();
  EXPECT_TRUE(meterTabSelected());
  EXPECT_FALSE(app_.delegate().saveBackUpDataMenuEnabled());
  EXPECT_FALSE(readingWindowUp());
  AppHarness::writePNG(app_.mainWindow(), "5-unplugged");

  // Plugged in again: read again.
  meter_->control("fault 0x21:late:1:3000");
  meter_->control("plug");
  expectReadingThenRead("6-reading-again");
  EXPECT_FALSE(meterTabSelected());
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  EXPECT_EQ(stDeviceObject::sharedDevObj().m_nIsDeviceConnected, 1);
}

TEST_F(MeterWatchEndToEnd, EveryReadAtFullSpeedShowsTheReadingWindowAndUnplugGoesToNoMeter) {
  ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); }));
  EXPECT_EQ(readingWindowsShown(), 0);
  // Read as fast as the simulated meter answers: each read still brings its reading window,
  // which is gone once the read meter's screen is chosen.
  const auto expectReadWithItsWindow = [&](int read) {
    ASSERT_TRUE(waitFor([&] { return readsDone() >= read; })) << "reads " << readsDone() << ", windows " << readingWindowsShown();
    EXPECT_EQ(readsDone(), read);
    EXPECT_EQ(readingWindowsShown(), read);
    EXPECT_FALSE(readingWindowUp());
    EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  };
  meter_ = plug("meter1");
  expectReadWithItsWindow(1);

  for (int read = 2; read <= 3; ++read) {
    meter_->control("unplug");
    ASSERT_TRUE(meter_->waitFor("unplugged"));
    ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); })) << server_.log();
    EXPECT_FALSE(readingWindowUp());
    meter_->control("plug");
    expectReadWithItsWindow(read);
  }

  // The meter screen shows the patient of the meter read last.
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  ASSERT_TRUE(showing("MeterReadyToUseScreenModel")) << AppHarness::screenModelName();
  MeterReadyToUseView* ready = piece<MeterReadyToUseView>();
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(ready->objMeterView(), nullptr);
  EXPECT_EQ(ready->objMeterView()->label_PatientName()->stringValue(), "Maria E Lindqvist");
  AppHarness::writePNG(app_.mainWindow(), "read-again");

  // Pulled while it is read: the no-meter screen, no window left.
  meter_->control("unplug");
  ASSERT_TRUE(meter_->waitFor("unplugged"));
  ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); })) << server_.log();
  meter_->control("fault 0x21:late:1:3000");
  meter_->control("plug");
  ASSERT_TRUE(waitFor([&] { return readingWindowUp(); })) << server_.log();
  EXPECT_EQ(readingWindowsShown(), 4);
  meter_->control("unplug");
  ASSERT_TRUE(waitFor([&] { return !readingWindowUp(); })) << server_.log();
  EXPECT_TRUE(showing("NoMeterConnectedModel"));
  EXPECT_EQ(readsDone(), 3);
  AppHarness::writePNG(app_.mainWindow(), "pulled-while-read");
}

TEST_F(MeterWatchEndToEnd, AReadThatFailsEndsTheReadingWindowOnTheNoMeterScreen) {
  ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); }));
  // The meter's first answers come late: its read is under way while the link reports it
  // failed (the device server tells a failed read so; no fault of a meter makes it).
  meter_ = plug("meter1", {"--fault", "0x21:late:1:3000"});
  ASSERT_TRUE(waitFor([&] { return readingWindowUp(); })) << server_.log();
  OQMALClient* link = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(link, nullptr);
  link->MALOnSyncComplete(link->takenClientRef(), -1);
  ASSERT_TRUE(waitFor([&] { return !readingWindowUp(); })) << "the reading window stays after the read failed";
  EXPECT_TRUE(showing("NoMeterConnectedModel")) << AppHarness::screenModelName();
  EXPECT_TRUE(meterTabSelected());
  EXPECT_FALSE(app_.delegate().saveBackUpDataMenuEnabled()) << "nothing of the meter to back up";
  EXPECT_EQ(readsDone(), 0);
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject* p = GlobalVariableClass::sharedGlobalVariableClass().readMeterData();
    EXPECT_EQ(p->m_bDevicePlugged, 0) << "the meter is still marked as being read";
    EXPECT_EQ(p->m_nIsDeviceConnected, 0);
  }
  AppHarness::writePNG(app_.mainWindow(), "read-failed");

  // The meter's own answers, when they come, are no read: plugged in again, it is read whole.
  ASSERT_TRUE(server_.waitForLog("ReadMeterCompl", kWaitMs)) << server_.log();
  meter_->control("unplug");
  ASSERT_TRUE(meter_->waitFor("unplugged"));
  ASSERT_TRUE(waitFor([&] { return link->connectionState() == 0; })) << server_.log();
  EXPECT_FALSE(readingWindowUp());
  meter_->control("fault 0x21:late:1:3000");
  meter_->control("plug");
  expectReadingThenRead("read-after-a-failed-read");
  EXPECT_EQ(readsDone(), 1);
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
}

TEST_F(MeterWatchEndToEnd, SecondMeterQuestionAndAutoLaunchReachTheServer) {
  meter_ = plug("meter1");
  ASSERT_TRUE(waitFor([&] { return readsDone() > 0; })) << server_.log();

  // A second meter: the question, answered with the first button; the answer goes to the server.
  second_ = plug("meter2");
  AlertBox* question = nullptr;
  ASSERT_TRUE(waitFor([&] {
    question = app_.delegate().menus().userQueryAlert();
    return question != nullptr && question->isOpen();
  })) << server_.log();
  EXPECT_EQ(question->alertMessageLabel()->stringValue(), text(2056));
  EXPECT_EQ(question->customMessageLabel()->stringValue(), text(2055));
  EXPECT_EQ(question->firstButton()->title(), text(1202));
  AppHarness::writePNG(*question->alertWindow(), "second-meter-question");
  const std::string answerLine = "sendPrivDataToMeter unknown cmmd 3  len 2";
  EXPECT_EQ(server_.log().find(answerLine), std::string::npos);
  ASSERT_TRUE(AppHarness::click(*question->firstButton()));
  EXPECT_FALSE(question->isOpen());
  EXPECT_TRUE(server_.waitForLog(answerLine, kWaitMs)) << server_.log();

  // Enable auto launch: each choice flips the server's flag and the check mark.
  kit::MenuItem* autoLaunch = app_.delegate().menus().enableAuto();
  ASSERT_TRUE(autoLaunch->isEnabled()) << "enabled by the first tick";
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const auto serverOn = [&] { return (serverFlags() & kAutoLaunchOffFlag) == 0; };
  for (int turn = 0; turn < 2; ++turn) {
    // The server tells its state after each change; one told before may still be on its way,
    // so the program's flag is read once it agrees with the server's.
    ASSERT_TRUE(waitFor([&] { return state.getAuto() == serverOn(); })) << server_.prefs();
    const bool wasOn = state.getAuto();
    ASSERT_TRUE(autoLaunch->performAction());
    EXPECT_EQ(autoLaunch->state(), wasOn ? 0 : 1);
    EXPECT_TRUE(waitFor([&] { return state.getAuto() == !wasOn; }));
    const std::string sent = std::string("kServerCmmdSetAutoLaunch: ") + (wasOn ? "0" : "1");
    ASSERT_TRUE(server_.waitForLog(sent, kWaitMs)) << server_.log();
    EXPECT_TRUE(waitFor([&] { return serverOn() != wasOn; })) << server_.prefs();
  }
}

// The reports chosen on Create Reports, by their tiles.
std::vector<ReportType> chosenReports() {
  std::vector<ReportType> chosen;
  CreateReportsView* view = piece<CreateReportsView>();
  if (view == nullptr) return chosen;
  for (const ReportSelectionModel::Icon& icon : view->objReportSelectionView().model().icons()) {
    if (icon.selected) chosen.push_back(icon.type);
  }
  return chosen;
}

// Create Reports keeps its choices in the report settings alone, and a meter's connection reads
// the stored report preferences again: after an unplug and a plug-in the screen shows the stored
// reports, not the ones chosen there before.
TEST_F(MeterWatchEndToEnd, APlugInShowsTheStoredReportsInPlaceOfTheOnesChosenBefore) {
  meter_ = plug("meter1");
  ASSERT_TRUE(waitFor([&] { return readsDone() > 0 && !readingWindowUp() && showing("CreateReportsModel"); })) << server_.log();
  ReportSelectionView& tiles = piece<CreateReportsView>()->objReportSelectionView();
  // The stored set: what the first connection found in the report preferences file.
  const std::vector<ReportType> stored = chosenReports();
  ASSERT_EQ(stored, std::vector<ReportType>{ReportType::Snapshot});
  // Chosen on the screen: Modal Day and Logbook, Snapshot taken off.
  ASSERT_TRUE(AppHarness::click(*tiles.icon(ReportType::ModalDay)));
  ASSERT_TRUE(AppHarness::click(*tiles.icon(ReportType::LogBook)));
  ASSERT_TRUE(AppHarness::click(*tiles.icon(ReportType::Snapshot)));
  ASSERT_EQ(chosenReports(), (std::vector<ReportType>{ReportType::ModalDay, ReportType::LogBook}));
  AppHarness::writePNG(app_.mainWindow(), "1-chosen");

  meter_->control("unplug");
  ASSERT_TRUE(meter_->waitFor("unplugged"));
  ASSERT_TRUE(waitFor([] { return showing("NoMeterConnectedModel"); })) << server_.log();
  const int reads = readsDone();
  meter_->control("plug");
  ASSERT_TRUE(waitFor([&] { return readsDone() > reads && !readingWindowUp() && showing("CreateReportsModel"); })) << server_.log();
  EXPECT_EQ(chosenReports(), stored);
  std::vector<ReportType> inSettings;
  for (int slot = 0; slot < 6; ++slot) {
    std::shared_ptr<CReportVO> report = CReportSettingVO::Instance().getReportSet()->getReportSet(slot);
    if (!report) break;
    inSettings.push_back(static_cast<ReportType>(report->getReportType()));
  }
  EXPECT_EQ(inSettings, stored) << "the report set of the settings";
  AppHarness::writePNG(app_.mainWindow(), "2-plugged-in-again");
}

}  // namespace
