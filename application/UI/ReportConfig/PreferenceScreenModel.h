#pragma once
// The screen model of a report preference screen: empties the renderer's list, then makes the
// main view, the status bar (Print disabled, View on Screen) and the report-mode navigation
// panel, listed in that order.
#include <memory>

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "NavigationController.h"
#include "PreferenceScreen.h"
#include "UIRenderer.h"

template <class View>
class PreferenceScreenModel {
 public:
  PreferenceScreenModel() {
    auto& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
    list.clear();
    mainView = std::make_shared<View>(toKitRect(GlobalVariableClass::sharedGlobalVariableClass().middleViewFrameSize()));
    list.push_back(mainView);
    objStatusBar = makePreferenceStatusBar(mainView);
    list.push_back(objStatusBar);
    objNavigationController = std::make_shared<NavigationController>(NavigationController::Menu::Report);
    list.push_back(objNavigationController);
  }

  std::shared_ptr<View> mainView;
  std::shared_ptr<MyStatusBar> objStatusBar;
  std::shared_ptr<NavigationController> objNavigationController;
};
