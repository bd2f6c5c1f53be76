#include "AppDelegate.h"

#include <sys/stat.h>

#include <cstdio>

#include "CReportSettingVO.h"
#include "ComputerDetails.h"
#include "Controller.h"
#include "CustomTabFromButton.h"
#include "DamagedFileNotice.h"
#include "DataExportCommand.h"
#include "GlobalVariableClass.h"
#include "AccessibleName.h"
#include "Menu.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "CRestoreReportPreferences.h"
#include "ReportPreferencesPath.h"
#include "TerminationSignal.h"
#include "UpdateWorkFiles.h"
#include "stDeviceObject.h"

AppDelegate* gAppDel = nullptr;

namespace {

constexpr int kMainWindowTick = 3;  // the fourth one-second tick
constexpr int kGroupNameForm = 9540;  // "%@: %@": a radio button's group and its title
constexpr int kPercentForm = 9621;    // "%d%%": how far a progress bar or slider has come
constexpr int kIndeterminateText = 9670;  // "In progress": what a sweeping progress bar reads
constexpr int kTableLanguageText = 1000;  // "EN_US": the language the table is written in

}  // namespace

AppDelegate::AppDelegate(Options options) : options_(options) {}

AppDelegate::~AppDelegate() {
  if (timer_) timer_->invalidate();
  if (gAppDel == this) gAppDel = nullptr;
  if (ScreenShell::shared() == this) ScreenShell::setShared(nullptr);
  if (MeterWatch::host() == this) MeterWatch::setHost(nullptr);
  DamagedFileNotice::uninstall();
}

void AppDelegate::applicationDidFinishLaunching() {
  gAppDel = this;
  ScreenShell::setShared(this);
  MeterWatch::setHost(this);
  if (options_.handleTerminationSignal) installTerminationHandler();
  pathForClf_ = UpdateWorkFiles::path(UpdateWorkFiles::kUpdateMarker);
  pathForSWUpdate_ = UpdateWorkFiles::path(UpdateWorkFiles::kSoftwareUpdate);
  devObject_ = &stDeviceObject::sharedDevObj();
  kit::AccessibleName::setGroupFormat(screen::text(kGroupNameForm));
  kit::AccessibleName::setPercentFormat(screen::text(kPercentForm));
  kit::AccessibleName::setIndeterminateText(screen::text(kIndeterminateText));
  kit::MenuItem::setTitleLanguage(screen::text(kTableLanguageText));
  setupMenus();
  pelloraView_ = std::make_unique<PelloraView>(kit::Rect(0, 0, 1024, 768));
  timer_ = kit::Timer::scheduled(1.0, true, [this](kit::Timer&) { handleTimer(); });
  newSplashScreen_ = std::make_unique<SplashScreen>();
  newSplashScreen_->setAutoCloseEnabled(true);
  newSplashScreen_->setScreenVisibleTime(4.0f);
  newSplashScreen_->setStyleMask(2);
  newSplashScreen_->createSlpashScreen(false);
  setSystemDetails();
  // A damaged report preferences file is set aside now, before any screen relies on it; the
  // person is told once the main window shows.
  std::string preferences;
  CRestoreReportPreferences().ReadFromFile(reportPreferencesPath(), preferences);
  kit::Application::performOnMainThread([this] { showProgress(); });
  ScreenOperations::deleteCustomImage();
}

void AppDelegate::handleTimer() {
  if (iTime_ == kMainWindowTick) {
    timer_->invalidate();
    kit::Window& window = pelloraView_->applicationMainWindow();
    // Placed before it shows: it never appears in one place and then jumps to the centre.
    window.center();
    window.makeKeyAndOrderFront();
    window.display();
    DamagedFileNotice::install();
    // A meter connection loads the preferences itself before its screen refreshes the name
    // from the meter; loading them again here would put the file's name over the meter's.
    if (!meterWatch_.awaitingConnection() && meterWatch_.connectionsHandled() == 0) settingReportObject();
    newSplashScreen_.reset();
  }
  ++iTime_;
}

void AppDelegate::showProgress() { meterWatch_.showProgress(); }

void AppDelegate::setSystemDetails() {
  GlobalVariableClass::sharedGlobalVariableClass().setSystemDetailsSource(ComputerDetails::fill);
}

void AppDelegate::settingReportObject() {
  const std::string path = reportPreferencesPath();
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return;
  CReportSettingVO& settings = CReportSettingVO::Instance();
  CRestoreReportPreferences().RestoreReportPreferences(settings, path);
  unsigned type = settings.getTimeFrame() ? settings.getTimeFrame()->getType() : 1;
  if (type == 4) type = 1;
  auto timeFrame = std::make_shared<CTimeFrameVO>();
  CMRXDate from, to;
  CMRXDate::getDayRangeFromCurrentDate(static_cast<int>(type), from, to);
  timeFrame->setStartDate(from);
  timeFrame->setEndDate(to);
  timeFrame->setType(type);
  settings.setTimeFrame(timeFrame);
  for (int slot = 0; slot < 6; ++slot) {
    std::shared_ptr<CReportVO> report = settings.getReportSet() ? settings.getReportSet()->getReportSet(slot) : nullptr;
    if (!report) break;
    report->setTimeFrame(timeFrame);
  }
}

kit::ApplicationDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
  return ScreenOperations::bApplicationShouldClose() ? TerminateReply::Now : TerminateReply::Cancel;
}

void AppDelegate::applicationWillTerminate() {
  UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateCompleteMarker);
}

void AppDelegate::setupMenus() {
  menus_.setCheckForUpdateCommand([this] { checkForUpdate_.checkForUpdate(); });
  menus_.setExportCommand(&DataExportCommand::exportMeterData);
  meterWatch_.setFirmwareUpdateStart([this] { checkForFirmwareUpdate(); });
  menus_.setupMenus([this] { aboutApplication(); });
}

void AppDelegate::aboutApplication() {
  SplashScreen about;
  about.setAutoCloseEnabled(false);
  about.setStyleMask(2);
  about.createSlpashScreen(true);
}

void AppDelegate::reDrawTabs(int mode) {
  if (pelloraView_) pelloraView_->reDrawTabs(mode);
}

void AppDelegate::selectTabs(bool meterTabSelected) {
  if (!pelloraView_ || !pelloraView_->newBar()) return;
  CustomTabFromButton& tabs = pelloraView_->newBar()->objCustomTabFromButton();
  tabs.firstTab().setState(meterTabSelected ? 1 : 0);
  tabs.secondTab().setState(meterTabSelected ? 0 : 1);
}
