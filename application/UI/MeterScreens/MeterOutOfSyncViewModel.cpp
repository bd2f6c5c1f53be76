/*
 * Rebuilds the renderer's shared list from scratch, with the meter box fetched only after
 * createMeterOutOfSyncView() has run on its view. The status bar, panel and view are also held by
 * members, so they survive a later clearing of the list for as long as this object exists.
 */
#include "MeterOutOfSyncViewModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

MeterOutOfSyncViewModel::MeterOutOfSyncViewModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  // `list` refers to the renderer's own vector, so this drops its shares in the previous screen's
  // parts.
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  auto& statusBar = myStatusBarInMeterOutOfSyncViewModel;
  statusBar = std::make_shared<MyStatusBar>();
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusClockDiffers);
  list.push_back(statusBar);

  navigationControllerInMeterOutOfSyncViewModel = std::make_shared<NavigationController>(NavigationController::Menu::Meter);
  list.push_back(navigationControllerInMeterOutOfSyncViewModel);

  auto& view = meterOutOfSyncViewInMeterOutOfSyncViewModel;
  view = std::make_shared<MeterOutOfSyncView>(middle);
  view->createMeterOutOfSyncView();
  list.push_back(view);
  list.push_back(view->objMeterView());
}
