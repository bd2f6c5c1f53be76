#include "SetupWizardScreenModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

SetupWizardScreenModel::SetupWizardScreenModel(const MakePage& makePage) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();
  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  statusBar = std::make_shared<MyStatusBar>();
  statusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(kStatusConnectedWithChecks);
  list.push_back(statusBar);
  navigationController = std::make_shared<NavigationController>(NavigationController::Menu::None);
  list.push_back(navigationController);
  page = makePage(middle);
  list.push_back(page);
}
