/*
 * Builds the create-reports screen and starts its reports. The constructor enters the status bar,
 * the main view and the navigation panel in the renderer's list and wires the bar's two buttons to
 * the static actions. Both actions go through openViewer(), where the view checks itself and
 * stores its choices before the controller is asked for the viewer; printing then goes on with the
 * viewer that is current afterwards.
 */
#include "CreateReportsModel.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "PrintController.h"
#include "ReportViewerScreenModel.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"

namespace {

constexpr int kPrintText = 1216;
constexpr int kViewOnScreenText = 1323;
constexpr int kReportModeCategory = 2;
constexpr int kReportViewerTag = 7;

bool openViewer(CreateReportsView& view) {
  if (!view.canStartRenderReport()) return false;
  screen::state().setIsViewClicked(true);
  Controller::sharedController().execute(kReportModeCategory, kReportViewerTag);
  return true;
}

}  // namespace

CreateReportsModel::CreateReportsModel() {
  GlobalVariableClass& gv = screen::state();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  objStatusBar = std::make_shared<MyStatusBar>();
  objStatusBar->setMyStatusBarRect({0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure()});
  objStatusBar->createMystatusBar(kStatusUnsavedChanges);
  // The bar is entered before createReports() runs, since that call looks for a MyStatusBar among
  // the renderer's views to set its buttons.
  list.push_back(objStatusBar);

  objCreatedReportsView = std::make_shared<CreateReportsView>(middle);
  // The buttons hold the view weakly: the screen may be gone when a late click arrives.
  std::weak_ptr<CreateReportsView> weak = objCreatedReportsView;
  CustomButton& print = objStatusBar->saveToMeter_button();
  print.setTitle(AppConfig::sharedConfigFile().getValueOfKey(kPrintText));
  print.setAction([weak](kit::Control&) {
    // The lock also keeps the view alive until the action returns, even if opening the viewer
    // drops this screen.
    if (auto view = weak.lock()) printAction(*view);
  });
  CustomButton& onScreen = objStatusBar->cancelChanges_button();
  onScreen.setTitle(AppConfig::sharedConfigFile().getValueOfKey(kViewOnScreenText));
  onScreen.setBrownButton(false);
  onScreen.setAction([weak](kit::Control&) {
    if (auto view = weak.lock()) viewOnScreenAction(*view);
  });
  objCreatedReportsView->createReports();
  list.push_back(objCreatedReportsView);

  objNavigationController = std::make_shared<NavigationController>(NavigationController::Menu::Report);
  list.push_back(objNavigationController);
}

void CreateReportsModel::viewOnScreenAction(CreateReportsView& view) { openViewer(view); }

// One step: the viewer opens with the set and prints it the way its own Print button does, so a
// missing printer or a failed file is told to the user.
void CreateReportsModel::printAction(CreateReportsView& view) {
  if (!openViewer(view)) return;
  const auto& set = CReportSettingVO::Instance().getReportSet();
  // An empty slot 0 counts as a set without reports: the viewer stays open and nothing is printed.
  if (!screen::state().bViewCanChange() || !set || !set->getReportSet(0)) return;
  if (PrintController* viewer = ReportViewerScreenModel::currentViewer()) viewer->reportViewer().printAction();
}
