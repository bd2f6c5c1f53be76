/*
 * Builds a placeholder screen by replacing the renderer's shared view list with its own parts, in
 * the order they are appended. The model's members and that list share ownership of the same
 * objects.
 */
#include "StandInScreen.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

StandInScreenModel::StandInScreenModel(std::string name, int status, NavigationController::Menu menu, unsigned extras,
                                       bool withNavigation) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();
  if (withNavigation) {
    navigationController = std::make_shared<NavigationController>(menu);
    list.push_back(navigationController);
  }
  const kit::Rect middle = toKitRect(state.middleViewFrameSize());
  statusBar = std::make_shared<MyStatusBar>();
  // The bar starts at the window's left edge and ends where the middle area ends: x 200 and width
  // 800 give a bar 1000 wide.
  statusBar->setMyStatusBarRect({0, 0, middle.x + middle.width, 2.0 * state.twentyPixelMeasure()});
  statusBar->createMystatusBar(status);
  list.push_back(statusBar);
  if (extras & kHeaderView) {
    headerView = std::make_shared<StandInScreenView>(toKitRect(state.mainHeaderFrameSize()), name, "header view");
    list.push_back(headerView);
  }
  // Only the part called "view" answers with the screen model's name; the header and meter views
  // answer with an empty string.
  mainView = std::make_shared<StandInScreenView>(middle, name, "view");
  list.push_back(mainView);
  if (extras & kMeterView) {
    meterView = std::make_shared<StandInScreenView>(kit::Rect(), name, "meter view");
    list.push_back(meterView);
  }
}
