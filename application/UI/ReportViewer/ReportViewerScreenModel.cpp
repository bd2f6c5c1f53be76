/*
 * Makes the report viewer the current screen by emptying the renderer's shared list of pieces and
 * entering a status bar and the viewer's container; currentViewer later finds the container by
 * searching the renderer's current views.
 */
#include "ReportViewerScreenModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

ReportViewerScreenModel::ReportViewerScreenModel() {
  const GlobalVariableClass& app = GlobalVariableClass::sharedGlobalVariableClass();
  UIRenderer& renderer = UIRenderer::sharedUIRenderer();
  std::vector<std::shared_ptr<ScreenView>>& list = renderer.currentViewsInWindowArray();
  // The list is a reference to the renderer's own, so clearing it removes the previous screen's
  // pieces.
  list.clear();
  kit::Window* window = renderer.applicationWindowInUIRenderer();
  const double width = window ? window->contentRect().width : 1024;
  statusBarInReportViewerModel = std::make_shared<MyStatusBar>();
  statusBarInReportViewerModel->setMyStatusBarRect({0, 0, width, 2.0 * app.twentyPixelMeasure()});
  statusBarInReportViewerModel->createMystatusBar(kStatusConnectedWithChecks);
  list.push_back(statusBarInReportViewerModel);
  const kit::Rect navigation = toKitRect(app.leftNavigationFrameSize());
  // Keeps the navigation panel's height and vertical place but spans the full width from 0.
  reportViewerPrintControllerInReportViewerModel =
      std::make_shared<PrintController>(kit::Rect(0, navigation.y, width, navigation.height));
  list.push_back(reportViewerPrintControllerInReportViewerModel);
}

PrintController* ReportViewerScreenModel::currentViewer() {
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* viewer = dynamic_cast<PrintController*>(piece.get())) return viewer;
  }
  return nullptr;
}
