/*
 * Assembles one step's screen from its tag, which picks the status bar's height, the navigation
 * panel's items, the step view's class and the order of the views. The constructor empties the
 * renderer's shared list of current views and fills it with the three new ones, so merely making a
 * model replaces that list. The model and the list share ownership of the views, so dropping one
 * of them does not end a view the other still holds.
 */
#include "GuidedReportScreenModel.h"

#include "AutoSaveClassView.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetsClassView.h"
#include "KitBridge.h"
#include "NameConfirmationView.h"
#include "ReadyToCreateClassView.h"
#include "ReportsClassView.h"
#include "TimeFrameClassView.h"
#include "UIRenderer.h"

namespace {

// kReadyTag has no case of its own: it and any tag outside the steps end in the default. A new
// step needs a case here as well as an entry in modelName.
std::shared_ptr<GuidedReportStepView> makeStepView(int tag, const kit::Rect& frame) {
  switch (tag) {
    case GuidedReportStepView::kNameTag: return std::make_shared<NameConfirmationView>(frame);
    case GuidedReportStepView::kTimeFrameTag: return std::make_shared<TimeFrameClassView>(frame);
    case GuidedReportStepView::kReportsTag: return std::make_shared<ReportsClassView>(frame);
    case GuidedReportStepView::kGlucoseTargetsTag: return std::make_shared<GlucoseTargetsClassView>(frame);
    case GuidedReportStepView::kAutoSaveTag: return std::make_shared<AutoSaveClassView>(frame);
    default: return std::make_shared<ReadyToCreateClassView>(frame);
  }
}

}  // namespace

std::string GuidedReportScreenModel::modelName(int tag) {
  static const char* const names[] = {"NameConfirmationScreenModel", "TimeframeScreenModel",
                                      "ReportsScreenModel",          "GlucoseTargetsScreenModel",
                                      "AutoSaveScreenModel",         "ReadyToCreateScreenModel"};
  // Tags count from 1 and the array from 0, so tag 4 gives names[3], the glucose-targets name.
  // Tags such as 0 or 7 give an empty string instead of an index outside the array.
  return tag >= 1 && tag <= 6 ? names[tag - 1] : "";
}

GuidedReportScreenModel::GuidedReportScreenModel(int tag) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UIRenderer& renderer = UIRenderer::sharedUIRenderer();
  std::vector<std::shared_ptr<ScreenView>>& list = renderer.currentViewsInWindowArray();
  list.clear();
  const kit::Window* window = renderer.applicationWindowInUIRenderer();
  // Without an application window the status bar is laid out 1024 wide.
  const double width = window ? window->contentRect().width : 1024;
  // The reports step's bar is 40 points high whatever the spacing unit.
  const double barHeight = tag == GuidedReportStepView::kReportsTag ? 40 : 2.0 * gv.twentyPixelMeasure();
  statusBar = std::make_shared<MyStatusBar>();
  statusBar->setMyStatusBarRect({0, 0, width, barHeight});
  statusBar->createMystatusBar(kStatusConnectedWithChecks);

  navigationController = std::make_shared<NavigationController>(toKitRect(gv.leftNavigationFrameSize()));
  const bool ready = tag == GuidedReportStepView::kReadyTag;
  navigationController->initialiseWithLabelNames(ready ? std::vector<std::string>{""} : std::vector<std::string>{},
                                                 {}, toKitFont(gv.instructionTextFont()),
                                                 toKitColor(gv.colorRGB_LeftNavigation()),
                                                 static_cast<int>(gv.tenPixelMeasure()),
                                                 static_cast<int>(4 * gv.twentyPixelMeasure()),
                                                 static_cast<int>(gv.twentyPixelMeasure()));

  stepView = makeStepView(tag, toKitRect(gv.middleViewFrameSize()));
  // Tag 4 lists step view, status bar, navigation; tag 3 lists status bar, navigation, step view.
  const bool viewFirst = tag == GuidedReportStepView::kGlucoseTargetsTag || tag == GuidedReportStepView::kAutoSaveTag;
  if (viewFirst) list.push_back(stepView);
  list.push_back(statusBar);
  list.push_back(navigationController);
  if (!viewFirst) list.push_back(stepView);
}
