#include "MeterWatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "AppConfig.h"
#include "CBaseTransfrmr.h"
#include "CReportSettingVO.h"
#include "CRestoreReportPreferences.h"
#include "CSaveBackup.h"
#include "CSaveReportPreferences.h"
#include "Controller.h"
#include "DefaultNotes.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MRXDate.h"
#include "MalClock.h"
#include "MalLoopbackPeer.h"
#include "MeterNavigationID.h"
#include "MeterWriteStage.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "ReportPreferencesPath.h"
#include "ReportPrintJob.h"
#include "ScreenShell.h"
#include "ScreenOperations.h"
#include "ShellUpdateState.h"
#include "UIRenderer.h"
#include "UpdateChecker.h"
#include "UpdateNotice.h"
#include "UpdateWorkFiles.h"
#include "fileio.h"
#include "malKeys.h"
#include "stDeviceObject.h"

namespace {

constexpr double kCopySeconds = 1.0;
constexpr double kScreenStateSeconds = 1.5;
constexpr double kClockSeconds = 60.0;
constexpr double kProgressDelaySeconds = 0.3;
constexpr int kReadingHeaderText = 1547;
constexpr int kFirmwareFailedText = 1552;
constexpr int kOkText = 1202;
constexpr int kMetersRefusedText = 9511;
constexpr int kPortHeldText = 9512;
constexpr int kKeyFileDamagedText = 9513;
constexpr int kOutsideMetersGroupText = 9760;
constexpr unsigned kReportMealEvents = 6114;
constexpr unsigned kReportMeterSettings = 6115;
constexpr int kMeterScreen = 1, kWelcomeScreen = 0, kReportScreen = 2;

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
bool readable(std::string_view marker) { return UpdateWorkFiles::readMarker(marker).has_value(); }

void show(int category, int tag) { Controller::sharedController().execute(category, tag); }

// The mode flags as a screen change from the meter watch leaves them.
void flagReset(bool withMode) {
  GlobalVariableClass& gv = state();
  gv.setBCanApplicationClose(true);
  gv.setBCanceledOperation(false);
  gv.setBCanChangeLeftNavigation(true);
  gv.setBFromCreateReports(true);
  gv.setBMakeDirty(false);
  if (withMode) gv.setIApplicationMode(0);
}

kit::Window* mainWindow() { return UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer(); }

// The alert of a save the meter's going cut off stays for the user to read and answer: it is
// the save's own account of that going, not a window of the meter.
void closeModalWindow() {
  kit::Application& app = kit::Application::shared();
  if (kit::Window* modal = app.modalWindow(); modal != nullptr && !AlertBox::keptWhenMeterGoes(modal)) {
    modal->orderOut();
    app.abortModal();
  }
}

// The day after (month, day, two-digit year).
void nextDay(int32_t& month, int32_t& day, int32_t& year) {
  int m = 0, d = 0, y = 0;
  CMRXDate::d_to_mdy(static_cast<uint16_t>(CMRXDate::mdy_to_d(month, day, 2000 + year) + 1), m, d, y);
  month = m;
  day = d;
  year = y - 2000;
}

}  // namespace

// The update service is asked on a worker thread; its answer lands in the update state on the
// main loop, and the screen is chosen then.
MeterWatch::MeterWatch() {
  updateCheck_ = [this](std::function<void()> done) {
    updateChecker_ = std::make_unique<UpdateChecker>();
    updateChecker_->start(false, [done](int) { done(); });
  };
}

MeterWatch::~MeterWatch() {
  // Under the device-data mutex: no event of the meter link is being told once this returns.
  if (timerForDeviceFlag_) state().setMeterLinkListener(nullptr);
  *alive_ = false;
  for (const auto& timer : {timerForDeviceFlag_, timerForUIScreen_, timerForClock_, timerForProgressBar_, defaultNotesTimer_,
                            readingWindowHold_}) {
    if (timer) timer->invalidate();
  }
}

void MeterWatch::showProgress() {
  if (timerForDeviceFlag_) return;
  timerForDeviceFlag_ = kit::Timer::scheduled(kCopySeconds, true, [this](kit::Timer&) { handleSharedMemory(); });
  // The state machine also runs inside modal loops (alerts, progress windows).
  timerForUIScreen_ = kit::Timer::scheduled(kScreenStateSeconds, true, [this](kit::Timer&) { handleUIScreen(); },
                                            kit::CommonRunLoopModes);
  state().setMeterLinkListener([this](MeterLinkEvent event) { meterLinkChanged(event); });
}

void MeterWatch::meterLinkChanged(MeterLinkEvent event) {
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    if (event == MeterLinkEvent::ReadBegun) ++readsBegun_;
  }
  std::weak_ptr<bool> alive = alive_;
  kit::Application::performOnMainThread([this, alive] {
    if (alive.lock()) handleUIScreen();
  });
}

MeterWatch::Snapshot MeterWatch::takeSnapshot() const {
  Snapshot s;
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject* p = state().readMeterData();
  s.plugged = p->m_bDevicePlugged;
  s.connected = p->m_nIsDeviceConnected;
  s.eFlag = p->m_eFlag;
  s.commandFailed = std::any_of(p->nErrorValuesAgainstEachCommand,
                                p->nErrorValuesAgainstEachCommand + stDeviceObject::kMaxCommands, [](int32_t e) { return e == -1; });
  s.setDefaultNotes = p->m_bSetDefaultNotes == 1;
  s.updateFirmware = p->m_bUpdateFirmware;
  s.firstStart = p->nFrstStrtUpSeq_$frststrt;
  s.readsBegun = readsBegun_;
  return s;
}

// ---- the first copy and the software clock

void MeterWatch::handleSharedMemory() {
  if (pxuFlag_ || ReportPrintJob::drawingInBackground()) return;
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject* p = state().readMeterData();
    if (p->m_eFlag != kDevFlagFinished) return;
    stDeviceObject::sharedDevObj().copyFrom(*p);
  }
  firstCopyMade();
}

void MeterWatch::firstCopyMade() {
  if (pxuFlag_) return;
  pxuFlag_ = true;
  timerForClock_ = kit::Timer::scheduled(kClockSeconds, true, [this](kit::Timer&) { pxuClock(); });
}

void MeterWatch::pxuClock() {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  if (u.nMinutes_$time == 59) {
    u.nMinutes_$time = 0;
    if (++u.nHour_$time == 24) {
      // Midnight moves the date too, so that the meter's day stays right.
      u.nHour_$time = 0;
      if (u.nMonth_$date >= 1 && u.nMonth_$date <= 12) nextDay(u.nMonth_$date, u.nDate_$date, u.nYear_$date);
    }
  } else {
    ++u.nMinutes_$time;
  }
  bool connected;
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    connected = state().readMeterData()->m_nIsDeviceConnected == 1;
  }
  if (connected) state().updateTimeDate();
}

// ---- the state machine

void MeterWatch::handleUIScreen() {
  // A tick that waits in a modal loop (an alert a screen shows while it is built) is not entered
  // again; the next tick takes over what changed meanwhile. Nor does one start while a print
  // draws the reports on another thread: a meter's read would change what they read.
  if (inTick_ || ReportPrintJob::drawingInBackground()) return;
  inTick_ = true;
  tick();
  inTick_ = false;
}

void MeterWatch::tick() {
  setGlucoseUnit();
  const Snapshot s = takeSnapshot();
  if (s.readsBegun != readsSeen_) {
    readsSeen_ = s.readsBegun;
    // A read that began and ended since the last look (the meter is read again, perhaps after
    // being pulled and plugged back in) goes through the reading state first, as a slower one
    // would: the windows of the meter before it close and the reading window shows.
    if (s.plugged == 0 && s.connected != 0) {
      Snapshot reading;
      reading.plugged = 1;
      reading.eFlag = kDevFlagIdle;
      step(reading);
    }
  }
  step(s);
  endOfTick();
}

void MeterWatch::step(const Snapshot& s) {
  isDeviceConnected_ = s.plugged;
  if (s.plugged != intialValuePludge_) {
    // A meter newly granted starts without the failure of an earlier one.
    if (s.plugged == 1) commandFlag_ = false;
    intialValuePludge_ = s.plugged;
    intialValue_ = -1;
  }
  if (s.connected == intialValue_) {
    if (s.plugged == 0 && s.connected == 0 && intialNometer_ != 0) settlePass(s);
    return;
  }
  if (s.eFlag == kDevFlagFinished && s.commandFailed) {
    eprintf(0, "command fail\n");
    commandFlag_ = true;
  }
  intialValue_ = s.connected;
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = s.connected;
  ++generation_;
  if (s.connected != 0 && s.eFlag == kDevFlagFinished && !commandFlag_) {
    connectedBranch(s);
  } else {
    disconnectedBranch(s);
  }
  // A failure marked by a meter that went (a write cut off by the unplug) is that meter's: the
  // next one starts clean even when its whole read falls between two ticks.
  if (s.connected == 0) commandFlag_ = false;
}

void MeterWatch::endOfTick() {
  createBackupFolder();
  if (Host* h = host()) h->enableAutoLaunchItem();
  tellPortHolder();
  tellKeyFileProblem();
}

void MeterWatch::tellKeyFileProblem() {
  if (host() != nullptr && host()->splashShowing()) return;
  const OQMALClient* client = state().malClient();
  const std::string problem = client != nullptr ? client->keyProblem() : std::string();
  if (problem.empty()) {
    // The key file is read again (the device server replaced it, or she joined the meters'
    // group): what was told no longer holds.
    closeKeyFileAlert();
    return;
  }
  // While a stranger holds the port, that is what stands in her way; the key file's problem is
  // told again once the port is the device server's.
  if (!portHolderTold_.empty()) return;
  // A person outside the meters' group is told the command that adds her account to it; a file
  // damaged to her is the administrator's to repair, in one command (a link on the way to the
  // server's folder removed first: the package's set-up does not replace one). The reason is in
  // the log.
  const std::string group = client->keyGroup();
  const std::string detail =
      group.empty() ? localizedFormat(text(kKeyFileDamagedText), {client->repairCommand()})
                    : localizedFormat(text(kOutsideMetersGroupText),
                                      {"sudo adduser " + MalLoopbackPeer::userName(getuid()) + " " + group});
  if (detail == keyFileProblemTold_) return;
  closeKeyFileAlert();
  keyFileProblemTold_ = detail;
  keyFileAlert_ = UpdateNotice::show(kit::Rect(300, 50, 520, 240), text(kMetersRefusedText), detail, text(kOkText));
}

void MeterWatch::closeKeyFileAlert() {
  if (keyFileAlert_ && keyFileAlert_->isOpen()) keyFileAlert_->closeAlertBox();
  keyFileAlert_.reset();
  keyFileProblemTold_.clear();
}

void MeterWatch::tellPortHolder() {
  if (host() != nullptr && host()->splashShowing()) return;
  const OQMALClient* client = state().malClient();
  const std::optional<MALClient::PortHolder> holder = client != nullptr ? client->portHolder() : std::nullopt;
  // The device server answers again, or the kernel could not name who answered (a connection
  // ended before it was asked, as when the device server turns this person away at once; only
  // logged): what was told of a holder no longer holds.
  if (!holder || !holder->uid) {
    if (portHolderAlert_ && portHolderAlert_->isOpen()) portHolderAlert_->closeAlertBox();
    portHolderAlert_.reset();
    portHolderTold_.clear();
    return;
  }
  const std::string told = std::to_string(holder->port) + " " + std::to_string(*holder->uid);
  if (told == portHolderTold_) return;
  // One alert says the present cause: the key file's problem, if told, gives way.
  closeKeyFileAlert();
  portHolderTold_ = told;
  portHolderAlert_ = UpdateNotice::show(
      kit::Rect(300, 50, 520, 240), text(kMetersRefusedText),
      localizedFormat(text(kPortHeldText), {std::to_string(holder->port), holder->user}), text(kOkText));
}

void MeterWatch::connectedBranch(const Snapshot& s) {
  awaiting_ = true;
  if (kit::Window* main = mainWindow()) main->deminiaturize();
  intialNometer_ = s.connected;
  const uint64_t generation = generation_;
  std::weak_ptr<bool> alive = alive_;
  auto next = [this, alive, generation] {
    if (alive.lock()) continueConnected(generation);
  };
  // Only a meter whose data are read asks for its default notes.
  if (s.setDefaultNotes) {
    SaveDefaultNotes(next);
  } else {
    next();
  }
}

void MeterWatch::continueConnected(uint64_t generation) {
  if (generation != generation_) return;
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*state().readMeterData());
  }
  // That was the first copy too: the 1-second timer, held back while windows kept the run loop
  // busy, must not make it later over what the user has entered since.
  firstCopyMade();
  placeReportPreferences();
  ScreenOperations::deleteCustomImage();
  if (Host* h = host()) h->settingReportObject();
  std::weak_ptr<bool> alive = alive_;
  auto done = [this, alive, generation] {
    if (alive.lock()) finishConnected(generation);
  };
  if (updateCheck_) {
    updateCheck_(done);
  } else {
    done();
  }
}

void MeterWatch::finishConnected(uint64_t generation) {
  // The meter went (or another came) while the update service was asked: that tick decided.
  if (generation != generation_) return;
  const int64_t upMs = readingWindowUpMs();
  if (upMs < kReadingWindowMinimumMs) {
    std::weak_ptr<bool> alive = alive_;
    if (readingWindowHold_) readingWindowHold_->invalidate();
    readingWindowHold_ = kit::Timer::scheduled(
        static_cast<double>(kReadingWindowMinimumMs - upMs) / 1000.0, false,
        [this, alive, generation](kit::Timer&) {
          if (alive.lock()) finishConnected(generation);
        },
        kit::CommonRunLoopModes);
    return;
  }
  awaiting_ = false;
  closeFirmwareProgressBar();
  applyChoice(chooseConnectedScreen(gatherFacts()));
  ++connectionsHandled_;
  if (Host* h = host()) h->checkUpdateMenu();
}

void MeterWatch::placeReportPreferences() {
  GlobalVariableClass& gv = state();
  const std::string file = reportPreferencesPath();
  // Read whole: a damaged file is set aside and told, and the set-up starts over as with none.
  std::string text;
  if (CRestoreReportPreferences().ReadFromFile(file, text)) {
    gv.setBGuidedReportCompleted(true);
    return;
  }
  if (UpdateWorkFiles::restoreParkedReportPreferences()) {
    gv.setBGuidedReportCompleted(true);
    return;
  }
  CReportSettingVO::Instance().Reset();
  CSaveReportPreferences().SaveReportPreferences(CReportSettingVO::Instance(), file);
  gv.setBGuidedReportCompleted(false);
}

MeterWatch::ConnectionFacts MeterWatch::gatherFacts() {
  GlobalVariableClass& gv = state();
  ConnectionFacts f;
  f.updateStarted = readable(UpdateWorkFiles::kUpdateMarker) && readable(UpdateWorkFiles::kInstallDoneMarker);
  f.updateComplete = readable(UpdateWorkFiles::kUpdateCompleteMarker);
  f.updateAvailable = ShellUpdateState::flag();
  f.updateFlag = ShellUpdateState::updateFlag();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    f.setUp = gv.readMeterData()->nFrstStrtUpSeq_$frststrt != 0;
  }
  // Asked only where the rows read it: it refreshes the meter clock.
  if (f.setUp && !f.updateStarted && !f.updateComplete) f.clockDiffers = gv.TimeDifferenceOfSystem_Meter();
  const stDeviceObject& u = stDeviceObject::sharedDevObj();
  f.usableResults = u.nRecordCnt > 0 && recordValidate(u);
  CReportSettingVO& settings = CReportSettingVO::Instance();
  f.quickPrint = settings.isQuickPrint() != 0;
  f.cancelled = gv.cancelStatus() == 1;
  f.legacy = gv.isLegacy();
  f.guidedReportCompleted = gv.bGuidedReportCompleted();
  if (settings.getReportSet()) {
    if (auto first = settings.getReportSet()->getReportSet(0)) f.firstReportType = first->getReportType();
  }
  return f;
}

MeterWatch::Choice MeterWatch::chooseConnectedScreen(const ConnectionFacts& f) {
  if (f.updateStarted) return {Row::UpdateStarted, {{kWelcomeScreen, 1}}};
  if (f.updateComplete) return {Row::UpdateComplete, {{kMeterScreen, 16}}};
  if ((f.updateAvailable == 1 && f.setUp) || f.updateFlag == 2) return {Row::UpdateAvailable, {{kMeterScreen, 4}}};
  if (f.setUp && f.clockDiffers) return {Row::ClockDiffers, {{kMeterScreen, 4}}};
  if (f.setUp && (f.usableResults || f.quickPrint)) {
    if (f.cancelled) return {Row::ReadingCancelled, {{kMeterScreen, 15}}};
    const bool printable = f.firstReportType != 0 &&
                           (!f.legacy || (f.firstReportType != kReportMealEvents && f.firstReportType != kReportMeterSettings));
    if (f.quickPrint && printable) return {Row::QuickPrint, {{kReportScreen, 8}, {kReportScreen, 7}}};
    if (f.quickPrint) return {Row::QuickPrintHome, {{kReportScreen, f.guidedReportCompleted ? 8 : 13}}};
    return {Row::Reports, {{kReportScreen, (f.guidedReportCompleted || !f.legacy) ? 8 : 13}}};
  }
  if (f.setUp) return {Row::NoResults, {{kReportScreen, (!f.legacy || f.guidedReportCompleted) ? 8 : 13}}};
  return {Row::NotSetUp, {{kWelcomeScreen, 1}}};
}

void MeterWatch::applyChoice(const Choice& choice) {
  GlobalVariableClass& gv = state();
  auto showAll = [&] {
    for (const auto& [category, tag] : choice.screens) show(category, tag);
  };
  switch (choice.row) {
    case Row::UpdateStarted:
      gv.setBUpdateAvailableOnceDisplayed(false);
      showAll();
      gv.setIApplicationMode(0);
      ScreenOperations::setModeMenus(true);
      isDeviceConnected_ = 1;
      if (firmwareUpdateStart_) firmwareUpdateStart_();
      break;
    case Row::UpdateComplete:
      gv.setBMeterUpdated(true);
      showAll();
      gv.setIApplicationMode(0);
      ScreenOperations::setModeMenus(true);
      UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateCompleteMarker);
      gv.setBViewCanChange(true);
      break;
    case Row::UpdateAvailable:
      showAll();
      gv.setBUpdateAvailableOnceDisplayed(true);
      ScreenOperations::setTabsState(true);
      ScreenOperations::setModeMenus(true);
      break;
    case Row::ClockDiffers: {
      stDeviceObject& u = stDeviceObject::sharedDevObj();
      {
        std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
        const stDeviceObject* p = gv.readMeterData();
        u.nHour_$time = p->nHour_$time;
        u.nMinutes_$time = p->nMinutes_$time;
        u.nMonth_$date = p->nMonth_$date;
        u.nDate_$date = p->nDate_$date;
        u.nYear_$date = p->nYear_$date;
      }
      showAll();
      gv.setIApplicationMode(0);
      ScreenOperations::setModeMenus(true);
      gv.setBViewCanChange(true);
      break;
    }
    case Row::ReadingCancelled:
      flagReset(false);
      ScreenOperations::closePopupWindow();
      showAll();
      gv.setIApplicationMode(0);
      ScreenOperations::setModeMenus(true);
      gv.setCancelStatus(0);
      gv.setBUpdateAvailableOnceDisplayed(false);
      break;
    case Row::QuickPrint:
      ScreenOperations::setTabsState(false);
      if (ScreenShell* shell = ScreenShell::shared()) shell->reDrawTabs(2);
      show(kReportScreen, 8);
      gv.setIApplicationMode(1);
      ScreenOperations::setModeMenus(false);
      gv.setBViewCanChange(true);
      show(kReportScreen, 7);
      if (Host* h = host()) h->print();
      gv.setBViewCanChange(true);
      break;
    case Row::QuickPrintHome:
    case Row::Reports:
      ScreenOperations::setTabsState(false);
      showAll();
      gv.setIApplicationMode(1);
      ScreenOperations::setModeMenus(false);
      gv.setBViewCanChange(true);
      break;
    case Row::NoResults:
      if (choice.screens.front().second == 8) {
        ScreenOperations::setTabsState(false);
        showAll();
        gv.setBViewCanChange(true);
      } else {
        showAll();
        ScreenOperations::setModeMenus(false);
      }
      gv.setIApplicationMode(1);
      break;
    case Row::NotSetUp:
      showAll();
      gv.setIApplicationMode(0);
      ScreenOperations::setModeMenus(true);
      gv.setBCanChangeLeftNavigation(false);
      gv.setBViewCanChange(true);
      break;
  }
}

void MeterWatch::closeMeterWindows() {
  kit::Window* main = mainWindow();
  kit::Window* modal = kit::Application::shared().modalWindow();
  kit::Window* sheet = main != nullptr ? main->attachedSheet() : nullptr;
  if (main != nullptr) {
    // A sheet is ended directly: its completion runs as for a cancelled sheet.
    if (sheet != nullptr) main->endSheet(*sheet, kit::ModalResponseCancel);
    for (kit::Window* child : std::vector<kit::Window*>(main->childWindows())) {
      main->removeChildWindow(*child);
      child->close();
    }
  }
  if (modal != nullptr && modal == kit::Application::shared().modalWindow()) closeModalWindow();
}

void MeterWatch::disconnectedBranch(const Snapshot& s) {
  awaiting_ = false;
  ScreenOperations::setTabsState(true);
  closeMeterWindows();
  flagReset(true);
  state().setBApplicationCanCloseInMeterMode(true);
  ScreenOperations::setModeMenus(true);
  ShellUpdateState::setFlag(0);
  ShellUpdateState::setFlagStatus(0);
  ScreenOperations::closePopupWindow();
  show(kMeterScreen, 15);
  state().setBUpdateAvailableOnceDisplayed(false);
  closeFirmwareProgressBar();
  if (pbFirstTime_) {
    handleProgressBar();
    if (Host* h = host()) h->checkUpdateMenu();
  } else {
    isDeviceConnected_ = s.plugged;
    // Once the splash has gone the window is not held back for the delay timer: a short read
    // that begins and ends between two of its looks shows its window too.
    progressBardeley();
    if (!pbFirstTime_ && !timerForProgressBar_) {
      timerForProgressBar_ = kit::Timer::scheduled(kProgressDelaySeconds, true, [this](kit::Timer&) { progressBardeley(); });
    }
  }
  if (s.eFlag == kDevFlagFinished) handBackDetach();
}

void MeterWatch::settlePass(const Snapshot& s) {
  GlobalVariableClass& gv = state();
  flagReset(true);
  gv.setBApplicationCanCloseInMeterMode(true);
  gv.dirty = false;
  closeModalWindow();
  MeterNavigationID::sharedManager().setActionTagID(15);
  ScreenOperations::setTabsState(true);
  flagReset(true);
  ScreenOperations::setModeMenus(true);
  ScreenOperations::closePopupWindow();
  show(kMeterScreen, 15);
  intialNometer_ = s.connected;
  if (s.eFlag == kDevFlagFinished) handBackDetach();
  if (s.updateFirmware == kFirmwareUpdateFailed) showFirmwareFailureAlert();
}

void MeterWatch::handBackDetach() {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  stDeviceObject* p = state().readMeterData();
  if (p->m_eFlag == kDevFlagFinished) p->m_eFlag = kDevFlagWriteRequested;
}

void MeterWatch::showFirmwareFailureAlert() {
  // Told once: the failure is cleared, so that a later detach does not tell it again.
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject* p = state().readMeterData();
    if (p->m_bUpdateFirmware == kFirmwareUpdateFailed) p->m_bUpdateFirmware = kFirmwareUpdateNone;
  }
  alert2_ = std::make_shared<AlertBox>(kit::Rect(350, 50, 400, 150));
  alert2_->createMyAlertBoxWithButton(1, text(kFirmwareFailedText), "", text(kOkText), "", "", false);
  std::weak_ptr<AlertBox> weak = alert2_;
  alert2_->setAction_FirstButton([weak] {
    if (auto alert = weak.lock()) alert->closeAlertBox();
  });
  // No loop waits for it: ticks go on while it is up.
  alert2_->beginAlertBox();
}

void MeterWatch::closeFirmwareProgressBar() {
  if (firmwareProgressBar_) firmwareProgressBar_->closeProgressBar();
}

// ---- the reading progress window

void MeterWatch::progressBardeley() {
  if (pbFirstTime_ || (host() != nullptr && host()->splashShowing())) return;
  pbFirstTime_ = true;
  handleProgressBar();
  if (Host* h = host()) h->checkUpdateMenu();
  if (timerForProgressBar_) timerForProgressBar_->invalidate();
  timerForProgressBar_.reset();
}

void MeterWatch::handleProgressBar() {
  if (isDeviceConnected_ == 0) return;
  firmwareProgressBar_ = std::make_unique<ProgressBar>(toKitRect(state().progressBarViewRectGlobal()));
  firmwareProgressBar_->setDeterminate(false);
  firmwareProgressBar_->setCancelButtonAction(nullptr);
  firmwareProgressBar_->setHeader(text(kReadingHeaderText));
  firmwareProgressBar_->startProgressBar();
  readingWindowOpenedMs_ = MalClock::instance()->nowMs();
  ++readingWindowsShown_;
  isDeviceConnected_ = 0;
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) {
      bar->changeStatus(kStatusMeterConnected);
      break;
    }
  }
}

int64_t MeterWatch::readingWindowUpMs() const {
  if (!firmwareProgressBar_ || !firmwareProgressBar_->isRunning()) return INT64_MAX;
  return MalClock::instance()->nowMs() - readingWindowOpenedMs_;
}

// ---- helpers

bool MeterWatch::recordValidate(const stDeviceObject& ui) {
  const int count = std::clamp(ui.nRecordCnt, 0, stDeviceObject::kMaxRecords);
  return std::any_of(ui.nRecordType_$result, ui.nRecordType_$result + count, [](int32_t type) { return type < 4; });
}

void MeterWatch::setGlucoseUnit() {
  const stDeviceObject& u = stDeviceObject::sharedDevObj();
  if (u.nGluUnits_$gunits != 0) return;
  for (int i = 0; i < stDeviceObject::kMaxRecords; ++i) {
    CBaseTransfrmr::m_GluValue_$result[i] = state().convertMgdlToMmol(u.nGlucoseResultVal_$result[i]);
  }
}

void MeterWatch::createBackupFolder() { CSaveBackup::backupFolder(); }

// ---- default notes

namespace {
MeterWatch::Host*& currentHost() {
  static MeterWatch::Host* host = nullptr;
  return host;
}
}  // namespace

MeterWatch::Host* MeterWatch::host() { return currentHost(); }
void MeterWatch::setHost(Host* host) { currentHost() = host; }

void MeterWatch::SaveDefaultNotes(std::function<void()> then) {
  GlobalVariableClass& gv = state();
  {
    MeterWriteStage stage({kMeterCmmdDefaultNotes, kMeterCmmdSetNotes, kMeterCmmdSetNotesTable, kMeterCmmdSetLanguage});
    stDeviceObject& p = stage.device();
    DefaultNotes::fill(p, DefaultNotes::stringIds(p.nLanguageID_$lang, p.nLangSupported_$alllang[0]));
    p.m_bSetDefaultNotes = 0;
    stage.request(MeterWriteStage::UiCopy::Kept);
    gv.writeNotes(true);
  }
  // The write is given a moment to finish; one that has not is taken as finished, so that the
  // screens go on.
  auto polls = std::make_shared<int>(0);
  if (defaultNotesTimer_) defaultNotesTimer_->invalidate();
  defaultNotesTimer_ = kit::Timer::scheduled(
      kDefaultNotesPollSeconds, true,
      [polls, then](kit::Timer& timer) {
        bool finished;
        {
          std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
          stDeviceObject* p = state().readMeterData();
          finished = p->m_eFlag != kDevFlagWriteRequested;
          if (!finished && ++*polls >= kDefaultNotesPolls) {
            eprintf(1, "default notes: the write did not finish in time\n");
            p->m_eFlag = kDevFlagFinished;
            finished = true;
          }
        }
        if (!finished) return;
        timer.invalidate();
        then();
      },
      kit::CommonRunLoopModes);
}
