#pragma once
// The ready-to-create-reports screen: its status bar, a navigation panel without entries, the
// main view and, after them in the renderer's list, the view's meter box (so that its clock
// stops with the screen).
#include <memory>

#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ReadyToCreateReportsView.h"

class ReadyToCreateReportsViewModel {
 public:
  ReadyToCreateReportsViewModel();

  std::shared_ptr<MyStatusBar> myStatusBarInReadyToCreateReportsViewModel;
  std::shared_ptr<NavigationController> navigationControllerInReadyToCreateReportsViewModel;
  std::shared_ptr<ReadyToCreateReportsView> readyToCreateReportsViewInReadyToCreateReportsViewModel;
};
