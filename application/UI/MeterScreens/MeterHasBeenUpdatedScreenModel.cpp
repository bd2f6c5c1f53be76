/*
 * Fills the renderer's list of current views with the pieces of the meter-updated screen, in place
 * of the former screen's. The main view reads the shared learn-more flag while it is built here,
 * so a caller that wants the button hidden must set the flag before constructing this object.
 */
#include "MeterHasBeenUpdatedScreenModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

MeterHasBeenUpdatedScreenModel::MeterHasBeenUpdatedScreenModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  auto& statusBar = myStatusBarInMeterHasBeenUpdatedScreenModel;
  statusBar = std::make_shared<MyStatusBar>();
  // Two twenty-pixel measures high, from 0 to the right edge of the middle frame.
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusConnectedWithChecks);
  list.push_back(statusBar);

  navigationControllerInMeterHasBeenUpdatedScreenModel =
      std::make_shared<NavigationController>(NavigationController::Menu::Meter);
  list.push_back(navigationControllerInMeterHasBeenUpdatedScreenModel);

  auto& view = meterHasBeenUpdatedViewInMeterHasBeenUpdatedScreenModel;
  view = std::make_shared<MeterHasBeenUpdatedView>(middle);
  // The meter box does not exist until this call, and the list needs it below.
  view->createMeterHasBeenUpdatedView();
  list.push_back(view);
  list.push_back(view->objMeterView());
}
