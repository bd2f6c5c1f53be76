#pragma once
// The part every screen of the meter mode starts with: the renderer's list emptied, then the
// status bar across the top in the screen's status and the navigation panel, both in the list.
// A screen model derives from it and adds its main view with add().
#include <memory>

#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ScreenView.h"

class MeterModeScreen {
 public:
  MeterModeScreen(int status, NavigationController::Menu menu);

  std::shared_ptr<MyStatusBar> statusBar;
  std::shared_ptr<NavigationController> navigationController;

 protected:
  // The frame of the screen's main view.
  const kit::Rect& middleFrame() const { return middle_; }
  // Appends `piece` to the renderer's list (drawn above what is there).
  static void add(std::shared_ptr<ScreenView> piece);

 private:
  kit::Rect middle_;
};
