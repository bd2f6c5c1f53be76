// The meter watch and its screen state machine, driven the way the meter link adapter drives it:
// the test writes the private device data's status fields (under the device-data mutex) as the
// adapter would, and moves the virtual clock over the 1.5-second ticks. No device server runs:
// the private object is the application's own, its meter link finding no server.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppConfig.h"
#include "AppHarness.h"
#include "CBaseTransfrmr.h"
#include "CReportSettingVO.h"
#include "Controller.h"
#include "DamagedFileCases.h"
#include "DefaultNotes.h"
#include "DeviceDataMutex.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MeterWatch.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "ReportPreferencesPath.h"
#include "SaveProgressWindows.h"
#include "ShellUpdateState.h"
#include "UIRenderer.h"
#include "Eventually.h"
#include "MalFixtures.h"
#include "OtherUser.h"
#include "OtherUserSocket.h"
#include "VantrelPath.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using Facts = MeterWatch::ConnectionFacts;
using Row = MeterWatch::Row;

namespace {

// ---- the rows, as a table

TEST(MeterWatchRows, FirstMatchingRowChoosesTheScreens) {
  auto facts = [](std::function<void(Facts&)> change) {
    Facts f;
    f.setUp = true;
    f.usableResults = true;
    f.guidedReportCompleted = true;
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    Facts facts;
    Row row;
    std::vector<std::pair<int, int>> screens;
  };
  const Case cases[] = {
      {"both update markers", facts([](Facts& f) { f.updateStarted = true; f.updateComplete = true; f.updateAvailable = 1; }),
       Row::UpdateStarted, {{0, 1}}},
      {"update complete", facts([](Facts& f) { f.updateComplete = true; f.clockDiffers = true; }), Row::UpdateComplete, {{1, 16}}},
      {"update available, set up", facts([](Facts& f) { f.updateAvailable = 1; }), Row::UpdateAvailable, {{1, 4}}},
      {"update available, never set up", facts([](Facts& f) { f.updateAvailable = 1; f.setUp = false; }), Row::NotSetUp, {{0, 1}}},
      {"recovery asked, never set up", facts([](Facts& f) { f.updateFlag = 2; f.setUp = false; }), Row::UpdateAvailable, {{1, 4}}},
      {"clock differs", facts([](Facts& f) { f.clockDiffers = true; }), Row::ClockDiffers, {{1, 4}}},
      {"clock differs, never set up", facts([](Facts& f) { f.clockDiffers = true; f.setUp = false; }), Row::NotSetUp, {{0, 1}}},
      {"reading cancelled", facts([](Facts& f) { f.cancelled = true; }), Row::ReadingCancelled, {{1, 15}}},
      {"results", facts([](Facts&) {}), Row::Reports, {{2, 8}}},
      {"results, legacy, no report set-up", facts([](Facts& f) { f.legacy = true; f.guidedReportCompleted = false; }),
       Row::Reports, {{2, 13}}},
      {"results, report set-up missing, not legacy", facts([](Facts& f) { f.guidedReportCompleted = false; }), Row::Reports, {{2, 8}}},
      {"quick print with a first report", facts([](Facts& f) { f.quickPrint = true; f.firstReportType = 6110; }),
       Row::QuickPrint, {{2, 8}, {2, 7}}},
      {"quick print, legacy, meter settings first",
       facts([](Facts& f) { f.quickPrint = true; f.legacy = true; f.firstReportType = 6115; f.guidedReportCompleted = false; }),
       Row::QuickPrintHome, {{2, 13}}},
      {"quick print, no report in the set", facts([](Facts& f) { f.quickPrint = true; f.usableResults = false; }),
       Row::QuickPrintHome, {{2, 8}}},
      {"only results the reports do not show", facts([](Facts& f) { f.usableResults = false; }), Row::NoResults, {{2, 8}}},
      {"no usable results, legacy, no report set-up",
       facts([](Facts& f) { f.usableResults = false; f.legacy = true; f.guidedReportCompleted = false; }), Row::NoResults, {{2, 13}}},
      {"never set up", facts([](Facts& f) { f.setUp = false; }), Row::NotSetUp, {{0, 1}}},
  };
  for (const Case& c : cases) {
    MeterWatch::Choice choice = MeterWatch::chooseConnectedScreen(c.facts);
    EXPECT_EQ(choice.row, c.row) << c.what;
    EXPECT_EQ(choice.screens, c.screens) << c.what;
  }
}

TEST(MeterWatchRows, DefaultNotesFollowTheMetersLanguage) {
  struct Case {
    int language, firstSupported, firstId;
  };
  const Case cases[] = {{1, 0, 1799}, {2, 0, 1807}, {3, 0, 1803}, {4, 0, 1819}, {5, 0, 1827}, {6, 0, 1823},
                        {7, 0, 1815}, {8, 0, 1811}, {0, 0, 1795}, {42, 0, 1795}, {255, 7, 1815}, {255, 1, 1799}};
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultNotes::stringIds(c.language, c.firstSupported),
              (std::vector<int>{c.firstId, c.firstId + 1, c.firstId + 2, c.firstId + 3}))
        << c.language << " / " << c.firstSupported;
  }
}

// ---- ticks

class MeterWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    watch().setUpdateCheck([this](std::function<void()> done) {
      ++updateChecks_;
      if (holdUpdateCheck_) {
        heldCheck_ = std::move(done);
      } else {
        done();
      }
    });
  }

  MeterWatch& watch() { return app_.delegate().meterWatch(); }
  // Changes the private device data as the meter link adapter would.
  void adapter(const std::function<void(stDeviceObject&)>& change) {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    change(*GlobalVariableClass::sharedGlobalVariableClass().readMeterData());
  }
  stDeviceObject privateCopy() {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject copy;
    copy.copyFrom(*GlobalVariableClass::sharedGlobalVariableClass().readMeterData());
    return copy;
  }
  void tick() { app_.advance(1500); }
  // Past the splash, a meter plugged in and read: the first connection handled.
  void readFirstMeter() {
    app_.skipSplash();
    plugIn();
    tick();
    readComplete(5);
    tick();
    ASSERT_EQ(watch().connectionsHandled(), 1);
  }
  static std::pair<int, int> lastScreen() { return Controller::sharedController().lastAction(); }

  // A meter granted and being read.
  void plugIn() {
    adapter([](stDeviceObject& p) {
      p.Reset();
      p.m_bDevicePlugged = 1;
      p.m_nIsDeviceConnected = 0;
      p.m_eFlag = kDevFlagIdle;
    });
  }
  // The read finished: a set-up meter whose clock is the computer's, with `results` glucose tests.
  void readComplete(int results, const std::function<void(stDeviceObject&)>& more = {}) {
    adapter([&](stDeviceObject& p) {
      time_t now = AppHarness::kFixedNow;
      struct tm local {};
      localtime_r(&now, &local);
      p.nHour_$time = local.tm_hour;
      p.nMinutes_$time = local.tm_min;
      p.nMonth_$date = local.tm_mon + 1;
      p.nDate_$date = local.tm_mday;
      p.nYear_$date = local.tm_year + 1900 - 2000;
      p.nFrstStrtUpSeq_$frststrt = 1;
      p.nGluUnits_$gunits = 1;
      p.nRecordCnt = results;
      for (int i = 0; i < results; ++i) {
        p.nRecordType_$result[i] = 0;
        p.nGlucoseResultVal_$result[i] = 100 + i;
      }
      std::strcpy(p.sz_SerialNumber, "DOS4812073365");
      if (more) more(p);
      p.m_bDevicePlugged = 0;
      p.m_nIsDeviceConnected = 1;
      p.m_eFlag = kDevFlagFinished;
    });
  }
  void detach() {
    adapter([](stDeviceObject& p) {
      p.m_bDevicePlugged = 0;
      p.m_nIsDeviceConnected = 0;
      p.m_eFlag = kDevFlagFinished;
    });
  }
  MyStatusBar* statusBar() {
    for (const auto& piece : AppHarness::currentScreen()) {
      if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) return bar;
    }
    return nullptr;
  }

  AppHarness app_;
  int updateChecks_ = 0;
  bool holdUpdateCheck_ = false;
  std::function<void()> heldCheck_;
};

TEST_F(MeterWatchTest, AConnectionFromStartToDetach) {
  // First tick without a meter: the no-meter screen; the reading window waits for the splash.
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(watch().intialValue(), 0);
  const int screensAfterFirstTick = Controller::sharedController().executedCount();
  // Next tick: the settle pass shows it again and leaves the pending navigation on it.
  tick();
  EXPECT_EQ(Controller::sharedController().executedCount(), screensAfterFirstTick + 1);
  EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), 15);
  EXPECT_EQ(watch().intialNometer(), 0);
  app_.skipSplash();
  const int settled = Controller::sharedController().executedCount();
  tick();
  EXPECT_EQ(Controller::sharedController().executedCount(), settled) << "nothing changed, nothing shown";
  EXPECT_EQ(watch().firmwareProgressBar(), nullptr);

  // Plugged in and being read: no-meter screen, the reading window and status 11.
  app_.mainWindow().miniaturize();
  plugIn();
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  ASSERT_NE(watch().firmwareProgressBar(), nullptr);
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(watch().firmwareProgressBar()->objHeaderLabel().stringValue(), AppConfig::sharedConfigFile().getValueOfKey(1547));
  EXPECT_FALSE(watch().firmwareProgressBar()->cancelButton().isHidden());
  ASSERT_NE(statusBar(), nullptr);
  EXPECT_EQ(statusBar()->statusPictureName(), "meter_connected.png");  // status 11
  EXPECT_EQ(statusBar()->statusTextId(), 1171);

  // The read ends: the reports screens of a set-up meter with results, in report mode.
  readComplete(12);
  tick();
  EXPECT_EQ(updateChecks_, 1);
  EXPECT_FALSE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  EXPECT_EQ(state.iApplicationMode(), 1);
  EXPECT_EQ(app_.delegate().reportMenuState(), 1);
  EXPECT_EQ(app_.delegate().meterMenuState(), 0);
  EXPECT_FALSE(app_.mainWindow().isMiniaturized());
  EXPECT_EQ(stDeviceObject::sharedDevObj().nRecordCnt, 12);
  EXPECT_STREQ(stDeviceObject::sharedDevObj().sz_SerialNumber, "DOS4812073365");
  EXPECT_EQ(stDeviceObject::sharedDevObj().m_nIsDeviceConnected, 1);
  // No report preferences file yet: one with the defaults was written.
  EXPECT_TRUE(std::filesystem::exists(reportPreferencesPath()));
  EXPECT_FALSE(state.bGuidedReportCompleted());
  EXPECT_TRUE(std::filesystem::is_directory(vantrel::rootPath("/Applications/Vantrel Obrixa/Backup Files")));
  EXPECT_EQ(watch().connectionsHandled(), 1);

  // While the meter stays, ticks choose nothing.
  const int connected = Controller::sharedController().executedCount();
  tick();
  tick();
  EXPECT_EQ(Controller::sharedController().executedCount(), connected);

  // Detach with an alert up and a sheet on the main window: both end, the no-meter screen comes
  // and the adapter is told that the detach was handled.
  kit::Window sheet(kit::Rect(0, 0, 200, 100), kit::Window::Titled);
  int sheetAnswer = 99;
  app_.mainWindow().beginSheet(sheet, [&](int response) { sheetAnswer = response; });
  AlertBox alert(kit::Rect(350, 50, 400, 150));
  alert.createMyAlertBoxWithButton(1, "Unsaved changes", "", "OK", "", "", false);
  bool alertReturned = false;
  detach();
  kit::Application::performOnMainThread([&] {
    // The next tick comes while the alert's modal run is on the stack.
    kit::Application::performOnMainThread([&] { tick(); });
    alert.addMyAlertBox();
    alertReturned = true;
  });
  AppHarness::runPending();
  EXPECT_TRUE(alertReturned);
  EXPECT_FALSE(alert.alertWindow()->isVisible());
  EXPECT_EQ(sheetAnswer, kit::ModalResponseCancel);
  EXPECT_EQ(app_.mainWindow().attachedSheet(), nullptr);
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(privateCopy().m_eFlag, kDevFlagWriteRequested);
  EXPECT_EQ(state.iApplicationMode(), 0);
  EXPECT_EQ(app_.delegate().meterMenuState(), 1);
  EXPECT_EQ(app_.delegate().reportMenuState(), 0);
  // The settle pass follows on the next tick.
  const int detached = Controller::sharedController().executedCount();
  tick();
  EXPECT_EQ(Controller::sharedController().executedCount(), detached + 1);
  EXPECT_EQ(watch().intialNometer(), 0);
  AppHarness::writePNG(app_.mainWindow(), "no-meter-after-detach");
}

TEST_F(MeterWatchTest, ReadingWindowWaitsForTheSplashAndEndsWithTheRead) {
  plugIn();
  tick();  // during the splash: no window yet
  EXPECT_EQ(watch().firmwareProgressBar(), nullptr);
  EXPECT_FALSE(watch().pbFirstTime());
  app_.skipSplash();  // the delayed window comes once the splash is gone
  ASSERT_NE(watch().firmwareProgressBar(), nullptr);
  EXPECT_TRUE(watch().pbFirstTime());
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(kit::Application::shared().modalWindow(), &watch().firmwareProgressBar()->progressWindow());
  readComplete(0);
  tick();
  EXPECT_FALSE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  // Set up, without results: the create-reports screen (not a legacy meter).
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
}

TEST_F(MeterWatchTest, AFailedCommandKeepsTheMeterScreensAwayUntilAnotherMeterIsGranted) {
  app_.skipSplash();
  plugIn();
  tick();
  readComplete(5, [](stDeviceObject& p) { p.nErrorValuesAgainstEachCommand[3] = -1; });
  tick();
  EXPECT_TRUE(watch().commandFlag());
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(watch().connectionsHandled(), 0);
  detach();
  tick();
  tick();
  // The next meter is granted and read cleanly: its screens come.
  plugIn();
  tick();
  EXPECT_FALSE(watch().commandFlag());
  readComplete(5);
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
  EXPECT_EQ(watch().connectionsHandled(), 1);
}

TEST_F(MeterWatchTest, AMeterPulledDuringAFailedWriteLeavesNothingForTheNextMeter) {
  ASSERT_NO_FATAL_FAILURE(readFirstMeter());
  // The meter goes while a write runs: the adapter marks the write's commands failed.
  adapter([](stDeviceObject& p) { p.nErrorValuesAgainstEachCommand[0] = -1; });
  detach();
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  // The next meter is granted and read between two ticks: its screens come all the same.
  plugIn();
  readComplete(5);
  tick();
  EXPECT_EQ(watch().connectionsHandled(), 2);
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
}

// The failure alert of a save the pulled meter cut off may come up before the meter watch has
// taken the detach over: its disconnected branch and settle pass, which close the meter's modal
// windows, leave that alert for the user to read, and its answer still ends the save.
TEST_F(MeterWatchTest, ASaveFailureAlertUpWhenTheMeterGoesStaysForItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(readFirstMeter());
  SaveProgressWindows windows(kit::Rect(0, 0, 650, 190));
  bool answered = false;
  windows.showFailureAlert([&] { answered = true; });
  AlertBox* alert = windows.failureAlert();
  ASSERT_TRUE(alert->isOpen());
  adapter([](stDeviceObject& p) { p.nErrorValuesAgainstEachCommand[0] = -1; });
  detach();
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  tick();
  ASSERT_EQ(watch().intialNometer(), 0) << "the settle pass ran";
  ASSERT_TRUE(alert->isOpen()) << "the alert waits for its answer";
  EXPECT_EQ(kit::Application::shared().modalWindow(), alert->alertWindow());
  EXPECT_FALSE(answered);
  AppHarness::click(*alert->firstButton());
  AppHarness::runPending();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(alert->isOpen());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
}

TEST_F(MeterWatchTest, AReadOverBeforeTheWatchLooksStillShowsItsWindowForAMoment) {
  app_.skipSplash();
  tick();
  // Granted and read in one go, as the meter link tells it: the tick the events run finds the
  // read over, yet the no-meter screen and the reading window come first.
  const auto readUnseen = [&](int results) {
    plugIn();
    watch().meterLinkChanged(MeterLinkEvent::ReadBegun);
    readComplete(results);
    watch().meterLinkChanged(MeterLinkEvent::ReadEnded);
    AppHarness::runPending();
  };
  readUnseen(12);
  EXPECT_EQ(watch().readingWindowsShown(), 1);
  ASSERT_NE(watch().firmwareProgressBar(), nullptr);
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(watch().connectionsHandled(), 0);
  // It stays up for its minimum, then the read meter's screen replaces it.
  app_.advance(MeterWatch::kReadingWindowMinimumMs - 100);
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(watch().connectionsHandled(), 0);
  app_.advance(200);
  EXPECT_FALSE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
  EXPECT_EQ(watch().connectionsHandled(), 1);
  EXPECT_EQ(stDeviceObject::sharedDevObj().nRecordCnt, 12);

  // Pulled, plugged back in and read again, all before the watch looks: a reading window again,
  // then the new data.
  detach();
  readUnseen(3);
  EXPECT_EQ(watch().readingWindowsShown(), 2);
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  app_.advance(MeterWatch::kReadingWindowMinimumMs + 100);
  EXPECT_FALSE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(watch().connectionsHandled(), 2);
  EXPECT_EQ(stDeviceObject::sharedDevObj().nRecordCnt, 3);

  // Pulled while the window is held: the no-meter screen at once, and the held choice is dropped.
  detach();
  readUnseen(5);
  detach();
  watch().meterLinkChanged(MeterLinkEvent::Detached);
  AppHarness::runPending();
  EXPECT_FALSE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(privateCopy().m_eFlag, kDevFlagWriteRequested) << "the detach is handed back at once";
  app_.advance(MeterWatch::kReadingWindowMinimumMs + 100);
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(watch().connectionsHandled(), 2);
  EXPECT_EQ(watch().readingWindowsShown(), 3);
}

TEST_F(MeterWatchTest, AShortReadJustAfterTheSplashStillShowsItsWindow) {
  tick();
  // The moment the splash goes, before the window's delay timer looks again.
  for (int step = 0; step < 1000 && app_.splashWindow() != nullptr; ++step) app_.advance(10);
  ASSERT_EQ(app_.splashWindow(), nullptr);
  plugIn();
  watch().meterLinkChanged(MeterLinkEvent::ReadBegun);
  readComplete(4);
  watch().meterLinkChanged(MeterLinkEvent::ReadEnded);
  AppHarness::runPending();
  EXPECT_EQ(watch().readingWindowsShown(), 1);
  ASSERT_NE(watch().firmwareProgressBar(), nullptr);
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning());
  app_.advance(MeterWatch::kReadingWindowMinimumMs + 100);
  EXPECT_FALSE(watch().firmwareProgressBar()->isRunning());
  EXPECT_EQ(watch().connectionsHandled(), 1);
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
}

TEST_F(MeterWatchTest, WhatTheUserEnteredAfterTheMeterWasReadIsNotOverwrittenByALateFirstCopy) {
  app_.skipSplash();
  tick();
  // A window of the user's keeps the run loop out of its default mode from the read on (as
  // progress windows and alerts do), so the 1-second copy timer has not looked yet.
  kit::Window modal(kit::Rect(0, 0, 10, 10), kit::Window::Borderless);
  kit::Application::ModalSession* session = kit::Application::shared().beginModalSession(modal);
  plugIn();
  watch().meterLinkChanged(MeterLinkEvent::ReadBegun);
  readComplete(3, [](stDeviceObject& p) { std::strcpy(p.sz_FirstName_$ptname, "Maria"); });
  watch().meterLinkChanged(MeterLinkEvent::ReadEnded);
  AppHarness::runPending();
  for (int step = 0; step < 300 && watch().connectionsHandled() == 0; ++step) app_.advance(10);
  ASSERT_EQ(watch().connectionsHandled(), 1);
  EXPECT_STREQ(stDeviceObject::sharedDevObj().sz_FirstName_$ptname, "Maria");
  // The user enters a name (kept in the UI copy, as the setup wizard does); a save of it is
  // refused and the meter is read again, which leaves a finished operation behind.
  std::strcpy(stDeviceObject::sharedDevObj().sz_FirstName_$ptname, "Ingrid");
  adapter([](stDeviceObject& p) { p.m_eFlag = kDevFlagWriteRequested; });
  adapter([](stDeviceObject& p) { p.m_eFlag = kDevFlagFinished; });
  kit::Application::shared().endModalSession(session);
  app_.advance(2100);
  EXPECT_STREQ(stDeviceObject::sharedDevObj().sz_FirstName_$ptname, "Ingrid");
  EXPECT_EQ(watch().connectionsHandled(), 1);
}

TEST_F(MeterWatchTest, DefaultNotesOnlyForAMeterWhoseDataAreRead) {
  app_.skipSplash();
  // A flag left by an earlier meter while the next is only being read changes nothing.
  plugIn();
  adapter([](stDeviceObject& p) { p.m_bSetDefaultNotes = 1; });
  tick();
  EXPECT_EQ(privateCopy().nSmartTagNumber_$tagorder, 0);
  EXPECT_EQ(privateCopy().m_bSetDefaultNotes, 1);
  // Its data are read and it asks for notes: four notes of its language (255: the first it
  // supports, Spanish) go out before the screen is chosen.
  readComplete(3, [](stDeviceObject& p) {
    p.m_bSetDefaultNotes = 1;
    p.nLanguageID_$lang = 255;
    p.nLangSupported_$alllang[0] = 7;
    std::strcpy(p.szNotes[9], "old note");
  });
  tick();
  stDeviceObject p = privateCopy();
  EXPECT_EQ(p.m_bSetDefaultNotes, 0);
  EXPECT_EQ(p.nNumberOfCommands, 4);
  EXPECT_EQ(std::vector<int>(p.nCommandNumberToBeSent, p.nCommandNumberToBeSent + 4), (std::vector<int>{23, 25, 88, 14}));
  EXPECT_EQ(p.nSmartTagNumber_$tagorder, 4);
  EXPECT_EQ(p.nNumberTagsModified, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(p.szNotes[i]),
              GlobalVariableClass::convertStringToChar(AppConfig::sharedConfigFile().getValueOfKey(1815 + i)).substr(0, 20));
    EXPECT_EQ(p.nSmartTagOrder_$tagorder[i], i);
    EXPECT_EQ(p.nIndexModifiedArray[i], i);
  }
  EXPECT_EQ(p.szNotes[9][0], '\0');
  // Without a device server the write is refused at once; the screen choice goes on.
  EXPECT_EQ(lastScreen(), std::make_pair(2, 8));
  EXPECT_EQ(watch().connectionsHandled(), 1);
}

TEST_F(MeterWatchTest, AnUpdateCheckThatAnswersAfterTheMeterWentIsDropped) {
  app_.skipSplash();
  holdUpdateCheck_ = true;
  plugIn();
  tick();
  readComplete(4);
  tick();
  ASSERT_TRUE(heldCheck_);
  EXPECT_TRUE(watch().awaitingConnection());
  EXPECT_TRUE(watch().firmwareProgressBar()->isRunning()) << "the reading window stays until the answer";
  detach();
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  heldCheck_();  // the late answer
  EXPECT_EQ(lastScreen(), std::make_pair(1, 15));
  EXPECT_EQ(watch().connectionsHandled(), 0);
}

TEST_F(MeterWatchTest, TheFirmwareFailureIsToldOnceAfterTheDetach) {
  app_.skipSplash();
  plugIn();
  tick();
  readComplete(2);
  tick();
  adapter([](stDeviceObject& p) { p.m_bUpdateFirmware = kFirmwareUpdateFailed; });
  detach();
  tick();  // the disconnected branch
  EXPECT_EQ(watch().alert2(), nullptr);
  tick();  // the settle pass tells it
  ASSERT_NE(watch().alert2(), nullptr);
  EXPECT_TRUE(watch().alert2()->isOpen());
  EXPECT_EQ(watch().alert2()->alertMessageLabel()->stringValue(), AppConfig::sharedConfigFile().getValueOfKey(1552));
  EXPECT_EQ(watch().alert2()->firstButton()->title(), AppConfig::sharedConfigFile().getValueOfKey(1202));
  EXPECT_EQ(privateCopy().m_bUpdateFirmware, kFirmwareUpdateNone);
  AlertBox* told = watch().alert2();
  EXPECT_TRUE(kit::EventInjector::click(*told->firstButton()));
  EXPECT_FALSE(told->isOpen());
  // A later meter that comes and goes does not bring the alert back.
  plugIn();
  tick();
  readComplete(2);
  tick();
  detach();
  tick();
  tick();
  EXPECT_EQ(watch().alert2(), told);
  EXPECT_FALSE(told->isOpen());
}

TEST_F(MeterWatchTest, AProgramOfAnotherUserOnTheServersPortIsToldUntilTheServerIsBack) {
  vantrel_test::OtherUserListener impostor;
  if (!impostor.start()) GTEST_SKIP() << "needs root, to hold the port as another user";
  app_.skipSplash();
  app_.writeServerPort(impostor.port());
  tick();
  OQMALClient* client = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(client, nullptr);
  client->setRetryInterval(20);
  ASSERT_TRUE(vantrel_test::eventually([&] { return client->portHolder().has_value(); }));
  tick();
  AlertBox* alert = watch().portHolderAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isOpen());
  EXPECT_EQ(alert->alertMessageLabel()->stringValue(), AppConfig::sharedConfigFile().getValueOfKey(9511));
  EXPECT_EQ(alert->customMessageLabel()->stringValue(),
            "Port " + std::to_string(impostor.port()) + ", where the device server listens, is held by a program of the "
            "user uid " + std::to_string(vantrel_test::OtherUser::id()) +
                ". Vantrel Obrixa sends it nothing and connects again as soon as the device server is back.");
  AppHarness::writePNG(*alert->alertWindow(), "port-held");
  tick();
  tick();
  EXPECT_EQ(watch().portHolderAlert(), alert) << "told once while the program holds the port";
  EXPECT_EQ(impostor.bytesReceived(), 0u);

  // The device server comes back on another port: the alert goes by itself. (A server takes
  // its connections in: one that a listener of root's has not taken is nobody's yet.)
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 4), 0);
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  int accepted = -1;
  std::thread taker([&] {
    pollfd ready{server, POLLIN, 0};
    if (poll(&ready, 1, 30000) == 1) accepted = accept(server, nullptr, nullptr);
  });
  app_.writeServerPort(ntohs(address.sin_port));
  EXPECT_TRUE(vantrel_test::eventually([&] { return !client->portHolder().has_value(); }));
  taker.join();
  tick();
  EXPECT_EQ(watch().portHolderAlert(), nullptr);
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr) << "no alert is left up";
  close(accepted);
  close(server);
}

// One alert says what stands in the person's way now. A stranger on the port takes the place of
// what was said of the key file; once the kernel can no longer name who answers (the device
// server turns an outsider away before it can be asked) or the device server answers, the port
// text goes and the key file's text comes back, even after she closed it.
TEST_F(MeterWatchTest, ThePortAlertSaysThePresentCauseAndGivesWayToTheKeyFilesAgain) {
  app_.skipSplash();
  tick();
  OQMALClient* client = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(vantrel::makeFolders(app_.root().path() + "/Library/Preferences"));
  ASSERT_TRUE(vantrel_test::writeBytes(malKeyFilePath(), vantrel_test::randomBytes()));
  client->useInstallationKey(&MalLoginKeys::readWrite);
  tick();
  const std::string damaged = AppConfig::sharedConfigFile().getValueOfKey(9513);
  auto keyText = [&] {
    AlertBox* alert = watch().keyFileAlert();
    return alert != nullptr && alert->isOpen() ? alert->customMessageLabel()->stringValue() : std::string();
  };
  ASSERT_EQ(keyText().substr(0, 40), damaged.substr(0, 40));
  const std::string told = keyText();
  ASSERT_TRUE(AppHarness::click(*watch().keyFileAlert()->firstButton())) << "she closes it";
  tick();
  EXPECT_EQ(keyText(), "") << "closed stays closed while nothing changes";

  const uint32_t stranger = static_cast<uint32_t>(vantrel_test::OtherUser::id());
  const uint16_t port = 65535;
  struct Step {
    const char* what;
    std::optional<uint32_t> holder;
    bool portTold;
  };
  const Step steps[] = {{"a stranger holds the port", stranger, true},
                        {"the kernel cannot name who answers", std::nullopt, false},
                        {"a stranger holds it again", stranger, true},
                        {"the device server answers", static_cast<uint32_t>(getuid()), false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    client->trustListener(port, step.holder);
    tick();
    tick();
    AlertBox* portAlert = watch().portHolderAlert();
    ASSERT_EQ(portAlert != nullptr && portAlert->isOpen(), step.portTold);
    if (step.portTold) {
      EXPECT_NE(portAlert->customMessageLabel()->stringValue().find("uid " + std::to_string(stranger)), std::string::npos);
      EXPECT_EQ(keyText(), "") << "one cause at a time";
      EXPECT_EQ(kit::Application::shared().modalWindow(), portAlert->alertWindow());
    } else {
      EXPECT_EQ(keyText(), told) << "the key file's problem is told again";
      EXPECT_EQ(kit::Application::shared().modalWindow(), watch().keyFileAlert()->alertWindow());
    }
  }
}

// A key file the device server could not replace (its folder is not its own, or not writable):
// the person is told in plain words that the meters cannot be used and the one command an
// administrator runs, without the reason meant for the log; told once, and the alert goes by
// itself once the key file can be read again. Damaged again in the same run, it is told again.
TEST_F(MeterWatchTest, ADamagedKeyFileIsToldInPlainWordsWithTheCommandThatRepairsIt) {
  app_.skipSplash();
  tick();
  OQMALClient* client = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(watch().keyFileAlert(), nullptr) << "a missing key file is no problem";
  ASSERT_TRUE(vantrel::makeFolders(app_.root().path() + "/Library/Preferences"));
  ASSERT_TRUE(vantrel_test::writeBytes(malKeyFilePath(), vantrel_test::randomBytes()));
  client->useInstallationKey(&MalLoginKeys::readWrite);
  tick();
  AlertBox* alert = watch().keyFileAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isOpen());
  EXPECT_EQ(alert->alertMessageLabel()->stringValue(), AppConfig::sharedConfigFile().getValueOfKey(9511));
  const std::string alertText =
      "A file needed to reach the meters is damaged, so your meter cannot be read just now. The data on your "
      "meter are safe. Please ask the person who looks after this computer to run this command: "
      "sudo dpkg-reconfigure vantrel-obrixa";
  EXPECT_EQ(alert->customMessageLabel()->stringValue(), alertText);
  AppHarness::writePNG(*alert->alertWindow(), "key-file-damaged");
  tick();
  EXPECT_EQ(watch().keyFileAlert(), alert) << "told once";

  // The device server replaced the file: the next reading clears what was told.
  ASSERT_TRUE(vantrel_test::writeTestKeyFile());
  client->useInstallationKey(&MalLoginKeys::readWrite);
  tick();
  EXPECT_EQ(watch().keyFileAlert(), nullptr);
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr) << "no alert is left up";

  ASSERT_TRUE(vantrel_test::writeBytes(malKeyFilePath(), vantrel_test::randomBytes()));
  client->useInstallationKey(&MalLoginKeys::readWrite);
  tick();
  AlertBox* again = watch().keyFileAlert();
  ASSERT_NE(again, nullptr) << "damaged again after the repair: told again";
  EXPECT_TRUE(again->isOpen());
  EXPECT_EQ(again->customMessageLabel()->stringValue(), alertText);
  tick();
  EXPECT_EQ(watch().keyFileAlert(), again) << "told once";
}

// The device server's preferences folder is open to others' writing: whatever the key file and
// the port record there say could be anyone's. She is told as of a damaged key file, with the
// command that mends it, and a stranger on the port changes nothing of that: the files stand in
// her way, not the stranger. Once the folder is the server's alone again, the alert goes.
TEST_F(MeterWatchTest, AServerFolderOpenToOthersIsToldAsADamagedKeyFileWhoeverHoldsThePort) {
  app_.skipSplash();
  tick();
  OQMALClient* client = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(client, nullptr);
  const std::string folder = app_.root().path() + "/Library/Preferences";
  app_.writeServerPort(65535);
  ASSERT_TRUE(vantrel_test::writeTestKeyFile());
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  client->useInstallationKey(&MalLoginKeys::readWrite);
  const uint32_t stranger = static_cast<uint32_t>(vantrel_test::OtherUser::id());
  EXPECT_FALSE(client->trustListener(65535, stranger));
  tick();
  tick();
  AlertBox* alert = watch().keyFileAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isOpen());
  EXPECT_EQ(alert->customMessageLabel()->stringValue(),
            "A file needed to reach the meters is damaged, so your meter cannot be read just now. The data on your "
            "meter are safe. Please ask the person who looks after this computer to run this command: "
            "sudo dpkg-reconfigure vantrel-obrixa");
  EXPECT_EQ(watch().portHolderAlert(), nullptr) << "told of the stranger, not of the files";
  AppHarness::writePNG(*alert->alertWindow(), "server-folder-open-to-others");

  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_TRUE(client->trustListener(65535, static_cast<uint32_t>(getuid())));
  tick();
  EXPECT_EQ(watch().keyFileAlert(), nullptr) << "the alert goes once the folder is the server's alone";
}

// The folder above the device server's preferences folder is a link into a folder open to all.
// The package's set-up does not replace a link, so the command she is given removes the link
// first; once the folder is a real one again, the alert goes.
TEST_F(MeterWatchTest, ALinkOnTheWayToTheServerFolderIsToldWithTheCommandThatRemovesItFirst) {
  app_.skipSplash();
  tick();
  OQMALClient* client = GlobalVariableClass::sharedGlobalVariableClass().malClient();
  ASSERT_NE(client, nullptr);
  const std::string library = app_.root().path() + "/Library", open = app_.root().path() + "/open";
  ASSERT_EQ(library.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-"),
            std::string::npos)
      << "a root the shell takes as it is";
  ASSERT_TRUE(vantrel::makeFolders(library + "/Preferences"));
  ASSERT_TRUE(vantrel_test::writeTestKeyFile());
  ASSERT_EQ(rename(library.c_str(), open.c_str()), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(symlink(open.c_str(), library.c_str()), 0);
  client->useInstallationKey(&MalLoginKeys::readWrite);
  tick();
  AlertBox* alert = watch().keyFileAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isOpen());
  EXPECT_EQ(alert->customMessageLabel()->stringValue(),
            "A file needed to reach the meters is damaged, so your meter cannot be read just now. The data on your "
            "meter are safe. Please ask the person who looks after this computer to run this command: sudo rm " +
                library + " && sudo dpkg-reconfigure vantrel-obrixa");
  AppHarness::writePNG(*alert->alertWindow(), "server-folder-through-a-link");

  // What the command does: the link goes, and the folder is the server's own again.
  ASSERT_EQ(unlink(library.c_str()), 0);
  ASSERT_EQ(rename(open.c_str(), library.c_str()), 0);
  ASSERT_EQ(chmod(library.c_str(), 0755), 0);
  client->useInstallationKey(&MalLoginKeys::readWrite);
  tick();
  EXPECT_EQ(watch().keyFileAlert(), nullptr) << "the alert goes once the folder is a real one again";
}

TEST_F(MeterWatchTest, SoftwareClockCountsMinutesAndMidnightMovesTheDate) {
  app_.skipSplash();
  plugIn();
  tick();
  readComplete(1);
  tick();
  app_.advance(1000);  // the first copy starts the 60-second clock
  // The meter's clock as the UI copy holds it, a minute before the end of February 2013. The
  // meter link finds no server, so its refresh changes nothing.
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nHour_$time = 23;
  u.nMinutes_$time = 58;
  u.nMonth_$date = 2;
  u.nDate_$date = 28;
  u.nYear_$date = 13;
  app_.advance(60000);
  EXPECT_EQ(u.nHour_$time, 23);
  EXPECT_EQ(u.nMinutes_$time, 59);
  app_.advance(60000);
  EXPECT_EQ(u.nHour_$time, 0);
  EXPECT_EQ(u.nMinutes_$time, 0);
  EXPECT_EQ(u.nMonth_$date, 3);
  EXPECT_EQ(u.nDate_$date, 1);
  EXPECT_EQ(u.nYear_$date, 13);
}

TEST_F(MeterWatchTest, MmolMetersFillTheReportValuesAndMgdlMetersLeaveThem) {
  std::fill(std::begin(CBaseTransfrmr::m_GluValue_$result), std::end(CBaseTransfrmr::m_GluValue_$result), -1.0f);
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nGluUnits_$gunits = 1;
  u.nGlucoseResultVal_$result[0] = 100;
  MeterWatch::setGlucoseUnit();
  EXPECT_EQ(CBaseTransfrmr::m_GluValue_$result[0], -1.0f);
  u.nGluUnits_$gunits = 0;
  u.nGlucoseResultVal_$result[1013] = 350;
  MeterWatch::setGlucoseUnit();
  EXPECT_FLOAT_EQ(CBaseTransfrmr::m_GluValue_$result[0], 5.6f);
  EXPECT_FLOAT_EQ(CBaseTransfrmr::m_GluValue_$result[1013], 19.4f);  // all 1014, whatever the count
}

// A whole report preferences file (its six records), as an update parks it.
constexpr const char* kParkedText = "Parked\t\t\t\t0\t\r\n1\t\r\n6110\t0\t0\t0\t0\t\r\n0\t70\t180\t60\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n";

TEST_F(MeterWatchTest, ReportPreferencesParkedByAnUpdateAreMovedBack) {
  app_.skipSplash();
  std::filesystem::create_directories(std::filesystem::path(parkedReportPreferencesPath()).parent_path());
  {
    CReportSettingVO::Instance().setQuickPrint(0);
    std::ofstream(parkedReportPreferencesPath()) << kParkedText;
  }
  plugIn();
  tick();
  readComplete(3, [](stDeviceObject&) {});
  tick();
  EXPECT_FALSE(std::filesystem::exists(parkedReportPreferencesPath()));
  std::ifstream moved(reportPreferencesPath());
  std::string text((std::istreambuf_iterator<char>(moved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, kParkedText);
  EXPECT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().bGuidedReportCompleted());
}

// A meter read while the splash is up: the program opens on the create-reports screen, which
// takes the name from the meter; the end of the splash must leave that name to the reports.
TEST_F(MeterWatchTest, TheNameOfAMeterReadDuringTheSplashStaysForTheReports) {
  plugIn();
  tick();
  readComplete(12, [](stDeviceObject& p) {
    std::strcpy(p.sz_FirstName_$ptname, "Maria");
    std::strcpy(p.sz_MiddleName_$ptname, "E");
    std::strcpy(p.sz_SecondName_$ptname, "Lindqvist");
    std::strcpy(p.sz_PatientID_$ptid, "PT-20451");
  });
  tick();
  ASSERT_EQ(lastScreen(), std::make_pair(2, 8));
  ASSERT_NE(app_.splashWindow(), nullptr) << "the read must end while the splash is still up";
  app_.skipSplash();
  ASSERT_EQ(app_.splashWindow(), nullptr);
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  EXPECT_EQ(state.getPatientName(), "Maria E Lindqvist") << "the side panel's name";
  EXPECT_EQ(state.getPatientID(), "ID#PT-20451") << "the side panel's ID";
  AppHarness::writePNG(app_.mainWindow(), "create-reports-after-the-splash");
  for (const char* shown : {"Maria", "E", "Lindqvist", "PT-20451"}) {
    EXPECT_NE(AppHarness::findView<kit::TextField>(app_.mainWindow().contentView(),
                                                   [&](kit::TextField& f) { return f.stringValue() == shown; }),
              nullptr)
        << "the create-reports screen's name fields lack " << shown;
  }
}

// ---- another local user's hand in the work and application folders

namespace fs = std::filesystem;
using vantrel_test::OtherUser;

constexpr const char* kParked = "/Back up/Reportsettting.mrx";
constexpr const char* kPreferences = "/Reportsettting.mrx";
constexpr const char* kHostileText = "hostile";

void write(const std::string& path, const char* text = kHostileText) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// What another user (or a mistake) left where the program keeps its files before a meter is read.
struct HostileFolders {
  const char* what;
  // Leaves it, in the test's root (`elsewhere` is a folder outside the program's folders); the
  // path of what it left that must stay where it is ("" for none).
  std::string (*leave)(const std::string& work, const std::string& application, const std::string& elsewhere);
  // The application folder itself is refused: nothing may be written into it.
  bool applicationRefused;
};

const HostileFolders kHostileFolders[] = {
    {"another user's Back up, open to all, with his preferences",
     [](const std::string& work, const std::string&, const std::string&) {
       write(work + kParked);
       OtherUser::give(work + kParked, 0777);
       OtherUser::give(work + "/Back up", 0777);
       return work + kParked;
     },
     false},
    {"another user's work folder, open to all",
     [](const std::string& work, const std::string&, const std::string&) {
       write(work + kParked);
       OtherUser::give(work + kParked, 0777);
       OtherUser::give(work + "/Back up", 0777);
       OtherUser::give(work, 0777);
       return work + kParked;
     },
     false},
    {"the work folder a link to another folder",
     [](const std::string& work, const std::string&, const std::string& elsewhere) {
       fs::remove_all(work);
       write(elsewhere + kParked);
       fs::create_directory_symlink(elsewhere, work);
       return elsewhere + kParked;
     },
     false},
    {"his preferences in the user's own Back up",
     [](const std::string& work, const std::string&, const std::string&) {
       write(work + kParked);
       OtherUser::give(work + kParked, 0644);
       return work + kParked;
     },
     false},
    {"the parked preferences a link",
     [](const std::string& work, const std::string&, const std::string& elsewhere) {
       write(elsewhere + kPreferences);
       fs::create_directories(work + "/Back up");
       fs::create_symlink(elsewhere + kPreferences, work + kParked);
       return work + kParked;
     },
     false},
    {"a FIFO in place of the parked preferences",
     [](const std::string& work, const std::string&, const std::string&) {
       fs::create_directories(work + "/Back up");
       mkfifo((work + kParked).c_str(), 0600);
       return work + kParked;
     },
     false},
    {"the application folder a link",
     [](const std::string& work, const std::string& application, const std::string& elsewhere) {
       write(work + kParked, "parked");
       fs::remove_all(application);
       fs::create_directories(elsewhere);
       fs::create_directory_symlink(elsewhere, application);
       return std::string();
     },
     true},
    {"another user's application folder, open to all",
     [](const std::string& work, const std::string& application, const std::string&) {
       write(work + kParked, "parked");
       fs::create_directories(application);
       fs::remove(application + kPreferences);
       OtherUser::give(application, 0777);
       return std::string();
     },
     true},
};

void PrintTo(const HostileFolders& folders, std::ostream* out) { *out << folders.what; }


class HostileFoldersTest : public MeterWatchTest, public ::testing::WithParamInterface<HostileFolders> {};

// Nothing of it is read, moved or written through at the meter read that follows: what was
// left stays where it was, the application folder never holds the other user's preferences,
// a refused application folder gets no file, and the report set-up does not count as done.
TEST_P(HostileFoldersTest, NothingLeftThereIsUsedAtTheMeterRead) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to leave files as another user";
  const std::string work = vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa");
  const std::string application = vantrel::rootPath("/Applications/Vantrel Obrixa");
  app_.skipSplash();
  CReportSettingVO::Instance().setQuickPrint(0);
  const std::string left = GetParam().leave(work, application, vantrel::rootPath("/elsewhere"));
  plugIn();
  tick();
  readComplete(3, [](stDeviceObject&) {});
  tick();

  // What was left in the user's own folders may be set aside beside itself (renamed, its kind
  // kept), never taken elsewhere.
  if (!left.empty()) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(left)) || !vantrel_test::keptAside(left).empty()) << left << " was moved";
  }
  const std::string preferences = application + kPreferences;
  if (GetParam().applicationRefused) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(preferences))) << "a file went into a folder that is not the user's own";
  } else if (fs::exists(fs::symlink_status(preferences))) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(preferences)));
    std::ifstream used(preferences);
    std::string text((std::istreambuf_iterator<char>(used)), std::istreambuf_iterator<char>());
    EXPECT_NE(text, kHostileText) << "the other user's preferences were taken";
  }
  EXPECT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().bGuidedReportCompleted())
      << "the report set-up counts as done from preferences that were not used";
}

INSTANTIATE_TEST_SUITE_P(MeterWatch, HostileFoldersTest, ::testing::ValuesIn(kHostileFolders),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Update markers that are not the user's own plain files never choose the first meter screen.
TEST_F(MeterWatchTest, UpdateMarkersThatAreNotTheUsersOwnFilesAreNotUsed) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to leave files as another user";
  const std::string backUp = vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/Back up");
  const std::string marker = backUp + "/UpdateComplete.clf";
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"in another user's Back up",
       [&] {
         write(marker, "");
         OtherUser::give(marker, 0666);
         OtherUser::give(backUp, 0777);
       }},
      {"another user's", [&] {
         write(marker, "");
         OtherUser::give(marker, 0666);
       }},
      {"a link", [&] {
         write(backUp + "/real.clf", "");
         fs::create_symlink(backUp + "/real.clf", marker);
       }},
      {"a FIFO", [&] {
         fs::create_directories(backUp);
         mkfifo(marker.c_str(), 0600);
       }},
  };
  app_.skipSplash();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(backUp);
    c.leave();
    plugIn();
    tick();
    readComplete(3, [](stDeviceObject&) {});
    tick();
    EXPECT_NE(lastScreen(), std::make_pair(1, 16)) << "the meter-updated screen";
    detach();
    tick();
  }
  // The user's own marker still works.
  fs::remove_all(backUp);
  write(marker, "");
  plugIn();
  tick();
  readComplete(3, [](stDeviceObject&) {});
  tick();
  EXPECT_EQ(lastScreen(), std::make_pair(1, 16));
}

}  // namespace
