#pragma once
// The create-reports screen: its status bar, whose two buttons start the report set on screen
// or on screen and on the printer at once, the report navigation panel and the main view with
// the modules.
#include <memory>

#include "CreateReportsView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"

class CreateReportsModel {
 public:
  // Makes the three pieces and enters them in the renderer's list of the current screen.
  CreateReportsModel();

  std::shared_ptr<MyStatusBar> objStatusBar;
  std::shared_ptr<NavigationController> objNavigationController;
  std::shared_ptr<CreateReportsView> objCreatedReportsView;

  // The start check of the view (reports may start, the choices are handed over).
  static bool canStartRenderReport(CreateReportsView& view) { return view.canStartRenderReport(); }
  // View on screen: the report viewer with the set.
  static void viewOnScreenAction(CreateReportsView& view);
  // Print: the report viewer, then the set printed at once.
  static void printAction(CreateReportsView& view);
};
