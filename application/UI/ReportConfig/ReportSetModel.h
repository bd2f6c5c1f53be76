#pragma once
// The report-set preference screen (report tag 9): the report selection panel in its large
// layout, with a status bar whose two buttons are Print (shown disabled: nothing prints here) and View
// on Screen, and the report-mode navigation panel.
#include <memory>

#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ReportSetView.h"

class ReportSetModel {
 public:
  ReportSetModel();

  std::shared_ptr<ReportSetView> objReportsSet;
  std::shared_ptr<MyStatusBar> objStatusBar;
  std::shared_ptr<NavigationController> objNavigationController;
};
