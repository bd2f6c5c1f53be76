#pragma once
// The backup and restore screen: its status bar, the meter-mode navigation panel and the main
// view (BackUpScreenView). Making it fills the renderer's list.
#include <memory>

#include "BackUpScreenView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class BackUpScreenViewModel {
 public:
  BackUpScreenViewModel();

  std::shared_ptr<MyStatusBar> myStatusBarInBackUpScreenViewModel;
  std::shared_ptr<NavigationController> navigationControllerInBackUpScreenViewModel;
  std::shared_ptr<BackUpScreenView> backUpScreenViewInBackUpScreenViewModel;
};
