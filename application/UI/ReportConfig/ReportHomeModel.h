#pragma once
// The reports home screen (report tag 13): its main view, a status bar that tells whether the
// meter's clock is off, and the report-mode navigation panel. The main view's meter box follows
// it in the renderer's list, so that its clock stops with the screen.
#include <memory>

#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ReportHomeView.h"

class ReportHomeModel {
 public:
  ReportHomeModel();

  std::shared_ptr<ReportHomeView> objReportHomeView;
  std::shared_ptr<MyStatusBar> objStatusBar;
  std::shared_ptr<NavigationController> objNavigationController;
};
