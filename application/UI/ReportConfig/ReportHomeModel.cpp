/*
 * Replaces the renderer's list with the parts of the reports home screen. The main view is made
 * first, and its constructor also reads the report settings and creates the meter box that is
 * listed last. The status bar takes its size from the application window.
 */
#include "ReportHomeModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

ReportHomeModel::ReportHomeModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UIRenderer& renderer = UIRenderer::sharedUIRenderer();
  std::vector<std::shared_ptr<ScreenView>>& list = renderer.currentViewsInWindowArray();
  list.clear();

  objReportHomeView = std::make_shared<ReportHomeView>(toKitRect(gv.middleViewFrameSize()));
  list.push_back(objReportHomeView);

  const kit::Window* window = renderer.applicationWindowInUIRenderer();
  // Without a window a content size of 1024 by 746 is assumed, which makes the bar about 38.8
  // high.
  const kit::Rect content = window ? window->contentRect() : kit::Rect{0, 0, 1024, 746};
  objStatusBar = std::make_shared<MyStatusBar>();
  objStatusBar->setMyStatusBarRect({0, 0, content.width, 0.052 * content.height});
  objStatusBar->createMystatusBar(gv.TimeDifferenceOfSystem_Meter() ? kStatusClockDiffers : kStatusConnectedWithChecks);
  list.push_back(objStatusBar);

  objNavigationController = std::make_shared<NavigationController>(NavigationController::Menu::Report);
  list.push_back(objNavigationController);
  list.push_back(objReportHomeView->objMeterView());
}
