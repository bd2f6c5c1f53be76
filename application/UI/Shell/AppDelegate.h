#pragma once
// The application's one delegate: the start-up sequence (menus, the hidden main window, the
// splash and its one-second tick that shows the main window on its fourth tick, the computer
// details, the start of the meter watch), the quit decision and the last step before exit, the
// About window, and the menu states the screens switch. Reached through gAppDel.
#include <memory>
#include <string>

#include "Application.h"
#include "ApplicationMenus.h"
#include "CheckForUpdateCommand.h"
#include "CustomPrintingObject.h"
#include "FirmwareUpdateProgress.h"
#include "MeterWatch.h"
#include "PelloraView.h"
#include "ScreenShell.h"
#include "SplashScreen.h"
#include "Timer.h"

class stDeviceObject;

class AppDelegate : public kit::ApplicationDelegate, public ScreenShell, public MeterWatch::Host {
 public:
  struct Options {
    // The program ends at once with status 0 on SIGTERM (tests in a shared process say no).
    bool handleTerminationSignal = true;
  };

  explicit AppDelegate(Options options);
  AppDelegate() : AppDelegate(Options{}) {}
  ~AppDelegate() override;

  void applicationDidFinishLaunching() override;
  TerminateReply applicationShouldTerminate() override;
  void applicationWillTerminate() override;

  // The splash tick: on the fourth the main window comes up and the splash goes.
  void handleTimer();
  void setSystemDetails();
  // Loads the report preferences and makes the report dates end today.
  void settingReportObject() override;
  // Starts the meter watch, whose first tick shows the first screen.
  void showProgress();

  PelloraView* pelloraView() const { return pelloraView_.get(); }
  SplashScreen* newSplashScreen() const { return newSplashScreen_.get(); }
  bool splashShowing() const override { return newSplashScreen_ != nullptr; }
  int iTime() const { return iTime_; }
  const std::string& pathForClf() const { return pathForClf_; }
  const std::string& pathForSWUpdate() const { return pathForSWUpdate_; }

  // ---- menus
  // The main menu (application, File, View, Help menus) and the query alert.
  void setupMenus();
  void aboutApplication();
  ApplicationMenus& menus() { return menus_; }
  // Menu states the screens switch: check marks of the meter and report mode items, enabling
  // of Save backup, Export data and Print.
  void setReportMenuState(int state) override { menus_.setReportMenuState(state); }
  void setMeterMenuState(int state) override { menus_.setMeterMenuState(state); }
  void setSaveBackUpDataMenuEnableState(bool state) override { menus_.setSaveBackUpDataMenuEnableState(state); }
  void setExportDataMenuEnableState(bool state) override { menus_.setExportDataMenuEnableState(state); }
  void setPrintAction(bool state) override { menus_.setPrintAction(state); }
  void setViewOnScreenButtonState(int state) override { menus_.setViewOnScreenButtonState(state); }
  void checkUpdateMenu() override { menus_.checkUpdateMenu(); }
  void enableAutoLaunchItem() override { menus_.enableAutoLaunchItem(); }
  void print() override { menus_.print(); }
  int reportMenuState() const { return menus_.reportMenuItem() ? menus_.reportMenuItem()->state() : 0; }
  int meterMenuState() const { return menus_.meterMenuItem() ? menus_.meterMenuItem()->state() : 0; }
  bool saveBackUpDataMenuEnabled() const { return menus_.saveBackUpMenuItem() && menus_.saveBackUpMenuItem()->isEnabled(); }
  bool exportDataMenuEnabled() const { return menus_.exportDataMenuItem() && menus_.exportDataMenuItem()->isEnabled(); }
  bool printEnabled() const { return menus_.printMenuItem() && menus_.printMenuItem()->isEnabled(); }

  // The print dialog's black-and-white / colour choice, kept for the whole run.
  CustomPrintingObject& customPrintObject() override { return customPrintObject_; }

  // The meter watch and screen state machine (started by showProgress).
  MeterWatch& meterWatch() { return meterWatch_; }

  // ---- header tabs
  void reDrawTabs(int mode) override;
  void selectTabs(bool meterTabSelected) override;

  // ---- updates
  // Starts the meter firmware update of a verified package, with its progress window (the
  // screen state machine and the software update window call it).
  void checkForFirmwareUpdate() override { firmwareUpdate_.checkForFirmwareUpdate(); }
  FirmwareUpdateProgress& firmwareUpdate() { return firmwareUpdate_; }
  CheckForUpdateCommand& checkForUpdateCommand() { return checkForUpdate_; }

  // Menu item tags of the application menu.
  static constexpr int kQuitItemTag = ApplicationMenus::kQuitItemTag;
  static constexpr int kAboutItemTag = ApplicationMenus::kAboutItemTag;

 private:
  Options options_;
  std::unique_ptr<PelloraView> pelloraView_;
  std::unique_ptr<SplashScreen> newSplashScreen_;
  std::shared_ptr<kit::Timer> timer_;
  int iTime_ = 0;
  stDeviceObject* devObject_ = nullptr;
  std::string pathForClf_, pathForSWUpdate_;
  ApplicationMenus menus_;
  MeterWatch meterWatch_;
  FirmwareUpdateProgress firmwareUpdate_;
  CheckForUpdateCommand checkForUpdate_;
  CustomPrintingObject customPrintObject_;
};

// The one delegate, set first thing when launching finishes.
extern AppDelegate* gAppDel;
