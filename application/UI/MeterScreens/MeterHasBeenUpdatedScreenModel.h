#pragma once
// The meter-updated screen: its status bar, the meter-mode navigation panel, the main view and,
// after them in the renderer's list, the view's meter box (so that its clock stops with the
// screen).
#include <memory>

#include "MeterHasBeenUpdatedView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class MeterHasBeenUpdatedScreenModel {
 public:
  MeterHasBeenUpdatedScreenModel();

  std::shared_ptr<MyStatusBar> myStatusBarInMeterHasBeenUpdatedScreenModel;
  std::shared_ptr<NavigationController> navigationControllerInMeterHasBeenUpdatedScreenModel;
  std::shared_ptr<MeterHasBeenUpdatedView> meterHasBeenUpdatedViewInMeterHasBeenUpdatedScreenModel;
};
