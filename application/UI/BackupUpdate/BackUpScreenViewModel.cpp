/*
 * Builds the backup screen on construction by replacing the contents of the renderer's shared view
 * list with a status bar, a navigation controller and the main view.
 */
#include "BackUpScreenViewModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"

BackUpScreenViewModel::BackUpScreenViewModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  auto& statusBar = myStatusBarInBackUpScreenViewModel;
  statusBar = std::make_shared<MyStatusBar>();
  // The bar starts at x 0 and ends at the middle view's right edge: a middle view at x 200 with
  // width 700 gives a width of 900.
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusConnectedWithChecks);
  list.push_back(statusBar);

  auto& view = backUpScreenViewInBackUpScreenViewModel;
  view = std::make_shared<BackUpScreenView>(middle);
  view->createBackUpScreenView();

  navigationControllerInBackUpScreenViewModel = std::make_shared<NavigationController>(NavigationController::Menu::Meter);
  list.push_back(navigationControllerInBackUpScreenViewModel);
  list.push_back(view);
  statusBar->cancelChanges_button().setAction([](kit::Control&) { ScreenOperations::cancelChanges_buttonAction(); });
}
