/*
 * Assembles the screen by replacing the contents of the renderer's shared list with its own parts.
 * The list and this model both hold the parts by shared pointer. The meter box is taken from the
 * main view, so the view has to be constructed before the box can be listed.
 */
#include "ReadyToCreateReportsViewModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

ReadyToCreateReportsViewModel::ReadyToCreateReportsViewModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  auto& statusBar = myStatusBarInReadyToCreateReportsViewModel;
  statusBar = std::make_shared<MyStatusBar>();
  // The bar reaches from the window's left edge to the right edge of the middle view.
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusConnectedWithChecks);
  list.push_back(statusBar);

  navigationControllerInReadyToCreateReportsViewModel = std::make_shared<NavigationController>(NavigationController::Menu::None);
  list.push_back(navigationControllerInReadyToCreateReportsViewModel);

  auto& view = readyToCreateReportsViewInReadyToCreateReportsViewModel;
  view = std::make_shared<ReadyToCreateReportsView>(middle);
  list.push_back(view);
  list.push_back(view->meterView());
}
