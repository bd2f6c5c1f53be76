#pragma once
// The ready-to-use screen: its status bar, the meter-mode navigation panel, the ready-to-use view
// and, after it in the renderer's list, the view's meter box (so that its clock stops with the
// screen). The action renders the panel, the status bar and the view.
#include <memory>

#include "MeterReadyToUseView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class MeterReadyToUseScreenModel {
 public:
  MeterReadyToUseScreenModel();

  std::shared_ptr<MyStatusBar> statusBarInReadyToUseComponentModel;
  std::shared_ptr<NavigationController> navigationControllerInReadyToUseComponentModel;
  std::shared_ptr<MeterReadyToUseView> readyToUseInReadyToUseComponentModel;
};
