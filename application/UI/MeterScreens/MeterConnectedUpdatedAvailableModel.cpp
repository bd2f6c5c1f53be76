/*
 * Replaces the renderer's list of current views with the pieces of the update-available screen.
 * This object and the list share ownership of the status bar, the navigation panel and the main
 * view; the meter box is made and held by the main view.
 */
#include "MeterConnectedUpdatedAvailableModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

MeterConnectedUpdatedAvailableModel::MeterConnectedUpdatedAvailableModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  // The reference is to the renderer's own list, so pieces of the former screen that nothing else
  // holds are destroyed here.
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  auto& statusBar = myStatusBarInMeterConnectedUpdatedAvailableModel;
  statusBar = std::make_shared<MyStatusBar>();
  // The bar starts at 0, so its width is the middle frame's right edge, not that frame's width.
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusOutOfSync);
  list.push_back(statusBar);

  navigationControllerInMeterConnectedUpdatedAvailableModel =
      std::make_shared<NavigationController>(NavigationController::Menu::Meter);
  list.push_back(navigationControllerInMeterConnectedUpdatedAvailableModel);

  auto& view = meterConnectedUpdatedAvailableViewInMeterConnectedUpdatedAvailableModel;
  view = std::make_shared<MeterConnectedUpdatedAvailableView>(middle);
  // Creates the meter box, so it must run before objMeterView() is put in the list.
  view->createMeterConnectedUpdateAvailableView({middle.width, middle.height});
  list.push_back(view);
  list.push_back(view->objMeterView());
}
