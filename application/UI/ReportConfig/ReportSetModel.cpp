#include "ReportSetModel.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

ReportSetModel::ReportSetModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UIRenderer& renderer = UIRenderer::sharedUIRenderer();
  std::vector<std::shared_ptr<ScreenView>>& list = renderer.currentViewsInWindowArray();
  list.clear();
  AppConfig& strings = AppConfig::sharedConfigFile();

  objReportsSet = std::make_shared<ReportSetView>(toKitRect(gv.middleViewFrameSize()));
  list.push_back(objReportsSet);

  const kit::Window* window = renderer.applicationWindowInUIRenderer();
  const double width = window ? window->contentRect().width : 1024;
  objStatusBar = std::make_shared<MyStatusBar>();
  objStatusBar->setMyStatusBarRect({0, 0, width, 2.0 * gv.twentyPixelMeasure()});
  objStatusBar->createMystatusBar(kStatusConnectedWithChecks);
  // The first button prints nothing on this screen.
  objStatusBar->saveToMeter_button().setTitle(strings.getValueOfKey(1216));
  objStatusBar->cancelChanges_button().setTitle(strings.getValueOfKey(1323));
  std::weak_ptr<ReportSetView> view = objReportsSet;
  objStatusBar->cancelChanges_button().setAction([view](kit::Control&) {
    if (auto shown = view.lock()) shown->viewOnScreenAction();
  });
  list.push_back(objStatusBar);

  objNavigationController = std::make_shared<NavigationController>(NavigationController::Menu::Report);
  list.push_back(objNavigationController);
}
