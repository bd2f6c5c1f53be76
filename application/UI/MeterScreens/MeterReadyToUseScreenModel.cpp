/*
 * Replaces the content of the renderer's shared list with the parts of the ready-to-use screen,
 * each made and configured here. Constructing the view already marks the meter as set up, so
 * making this model has an effect beyond display. The view enters the list before its parts exist,
 * its meter box only afterwards.
 */
#include "MeterReadyToUseScreenModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

MeterReadyToUseScreenModel::MeterReadyToUseScreenModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  statusBarInReadyToUseComponentModel = std::make_shared<MyStatusBar>();
  statusBarInReadyToUseComponentModel->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBarInReadyToUseComponentModel->createMystatusBar(kStatusConnectedWithChecks);
  list.push_back(statusBarInReadyToUseComponentModel);

  navigationControllerInReadyToUseComponentModel = std::make_shared<NavigationController>(NavigationController::Menu::Meter);
  list.push_back(navigationControllerInReadyToUseComponentModel);

  readyToUseInReadyToUseComponentModel = std::make_shared<MeterReadyToUseView>(middle);
  list.push_back(readyToUseInReadyToUseComponentModel);
  // This call creates the meter box. Before it objMeterView() is null, so both addAllComponent()
  // and the last push_back depend on it having run.
  readyToUseInReadyToUseComponentModel->initialiseAllComponent(middle);
  readyToUseInReadyToUseComponentModel->addAllComponent();
  list.push_back(readyToUseInReadyToUseComponentModel->objMeterView());
}
