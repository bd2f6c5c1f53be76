#pragma once
// The update-available screen: its status bar, the meter-mode navigation panel, the main view
// and, after them in the renderer's list, the view's meter box (so that its clock stops with the
// screen).
#include <memory>

#include "MeterConnectedUpdatedAvailableView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class MeterConnectedUpdatedAvailableModel {
 public:
  MeterConnectedUpdatedAvailableModel();

  std::shared_ptr<MyStatusBar> myStatusBarInMeterConnectedUpdatedAvailableModel;
  std::shared_ptr<NavigationController> navigationControllerInMeterConnectedUpdatedAvailableModel;
  std::shared_ptr<MeterConnectedUpdatedAvailableView> meterConnectedUpdatedAvailableViewInMeterConnectedUpdatedAvailableModel;
};
