#pragma once
// The application's one delegate: the start-up sequence (menus, the hidden main window, the
// splash and its one-second tick that shows the main window on its fourth tick, the computer
// details, the start of the meter watch), the quit decision and the last step before exit, the
// About window, and the menu states the screens switch. Reached through gAppDel.
#include <memory>
#include <string>

#include "Application.h"
#include "PelloraView.h"
#include "SplashScreen.h"
#include "Timer.h"

class stDeviceObject;

class AppDelegate : public kit::ApplicationDelegate {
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
  void settingReportObject();
  // Starts the meter watch; until the watch is part of the application it shows the screen the
  // watch shows first without a meter (no meter connected).
  void showProgress();

  PelloraView* pelloraView() const { return pelloraView_.get(); }
  SplashScreen* newSplashScreen() const { return newSplashScreen_.get(); }
  int iTime() const { return iTime_; }
  const std::string& pathForClf() const { return pathForClf_; }
  const std::string& pathForSWUpdate() const { return pathForSWUpdate_; }

  // ---- menus
  // The application menu: About and Quit (the other menus are set up with their commands).
  void setupMenus();
  void aboutApplication();
  // Menu states the screens switch: check marks of the meter and report mode items, enabling
  // of Save backup, Export data and Print.
  void setReportMenuState(int state) { reportMenuState_ = state; }
  void setMeterMenuState(int state) { meterMenuState_ = state; }
  void setSaveBackUpDataMenuEnableState(bool state) { saveBackUpEnabled_ = state; }
  void setExportDataMenuEnableState(bool state) { exportDataEnabled_ = state; }
  void setPrintAction(bool state) { printEnabled_ = state; }
  int reportMenuState() const { return reportMenuState_; }
  int meterMenuState() const { return meterMenuState_; }
  bool saveBackUpDataMenuEnabled() const { return saveBackUpEnabled_; }
  bool exportDataMenuEnabled() const { return exportDataEnabled_; }
  bool printEnabled() const { return printEnabled_; }

  // Menu item tags of the application menu.
  static constexpr int kQuitItemTag = 258;
  static constexpr int kAboutItemTag = 259;

 private:
  Options options_;
  std::unique_ptr<PelloraView> pelloraView_;
  std::unique_ptr<SplashScreen> newSplashScreen_;
  std::shared_ptr<kit::Timer> timer_;
  int iTime_ = 0;
  stDeviceObject* devObject_ = nullptr;
  std::string pathForClf_, pathForSWUpdate_;
  int reportMenuState_ = 0, meterMenuState_ = 1;
  bool saveBackUpEnabled_ = true, exportDataEnabled_ = false, printEnabled_ = true;
};

// The one delegate, set first thing when launching finishes.
extern AppDelegate* gAppDel;
