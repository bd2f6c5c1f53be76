#pragma once
// The clock out-of-sync screen: its status bar (clock differs), the meter-mode navigation panel,
// the main view and, after them in the renderer's list, the view's meter box (so that its clock
// stops with the screen).
#include <memory>

#include "MeterOutOfSyncView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class MeterOutOfSyncViewModel {
 public:
  MeterOutOfSyncViewModel();

  std::shared_ptr<MyStatusBar> myStatusBarInMeterOutOfSyncViewModel;
  std::shared_ptr<NavigationController> navigationControllerInMeterOutOfSyncViewModel;
  std::shared_ptr<MeterOutOfSyncView> meterOutOfSyncViewInMeterOutOfSyncViewModel;
};
