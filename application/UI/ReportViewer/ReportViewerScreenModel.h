#pragma once
// The report viewer screen: the status bar and the viewer's container, which takes the place
// the navigation panel and the main view have on other screens.
#include <memory>

#include "MyStatusBar.h"
#include "PrintController.h"

class ReportViewerScreenModel {
 public:
  // Makes the two pieces and enters them in the renderer's list of the current screen.
  ReportViewerScreenModel();

  std::shared_ptr<MyStatusBar> statusBarInReportViewerModel;
  std::shared_ptr<PrintController> reportViewerPrintControllerInReportViewerModel;

  // The container of the viewer on display, or null when the viewer is not the screen.
  static PrintController* currentViewer();
};
