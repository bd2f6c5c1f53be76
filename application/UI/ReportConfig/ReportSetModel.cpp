/*
 * Constructing the object fills the renderer's shared list of current views: the list is emptied,
 * then takes the main view, the status bar and the navigation panel in that order.
 */
#include "ReportSetModel.h"

#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "PreferenceScreen.h"
#include "UIRenderer.h"

ReportSetModel::ReportSetModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UIRenderer& renderer = UIRenderer::sharedUIRenderer();
  std::vector<std::shared_ptr<ScreenView>>& list = renderer.currentViewsInWindowArray();
  list.clear();

  objReportsSet = std::make_shared<ReportSetView>(toKitRect(gv.middleViewFrameSize()));
  list.push_back(objReportsSet);

  // Print has nothing to print here: shown, but disabled; both buttons stand on the bar.
  std::weak_ptr<ReportSetView> view = objReportsSet;
  // The callback holds the view weakly, so the bar does not keep it alive and a click after the
  // view is gone does nothing.
  objStatusBar = makePreferenceStatusBar([view] {
    if (auto shown = view.lock()) shown->viewOnScreenAction();
  });
  // The start state is read here, because the bar was not yet in the list while the main view was
  // built.
  const auto& set = CReportSettingVO::Instance().getReportSet();
  objStatusBar->cancelChanges_button().setEnabled(set && set->getReportSet(0));
  list.push_back(objStatusBar);

  objNavigationController = std::make_shared<NavigationController>(NavigationController::Menu::Report);
  list.push_back(objNavigationController);
}
