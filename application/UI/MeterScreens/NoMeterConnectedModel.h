#pragma once
// The no-meter screen: its status bar (no meter), a navigation panel without entries, and the
// no-meter view. Making it closes the report screens' calendar and glucose-target windows and
// fills the renderer's list; the action then renders the parts.
#include <memory>

#include "MyStatusBar.h"
#include "NavigationController.h"
#include "NoMeterConnectedView.h"

class NoMeterConnectedModel {
 public:
  NoMeterConnectedModel();

  std::shared_ptr<MyStatusBar> objStatusBar;
  std::shared_ptr<NavigationController> objNaviagationController;
  std::shared_ptr<NoMeterConnectedView> objNoMeterConnectedView;
};
