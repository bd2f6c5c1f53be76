/*
 * Builds the no-meter screen's parts and puts them into the renderer's shared list, replacing what
 * was there. The view does much of its work in its constructor, including turning off the menu
 * items and forbidding a change of view, so those take effect as soon as this model is made. Its
 * header, line and help box follow with addAllComponent().
 */
#include "NoMeterConnectedModel.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"

NoMeterConnectedModel::NoMeterConnectedModel() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  ScreenOperations::removeCalenderAndGlucoseTargetWindows();
  std::vector<std::shared_ptr<ScreenView>>& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
  list.clear();

  const kit::Rect middle = toKitRect(gv.middleViewFrameSize());
  // The bar starts at 0 and ends at the middle view's right edge, so it also spans the space left
  // of that view.
  const kit::Rect bar(0, 0, middle.maxX(), 2.0 * gv.twentyPixelMeasure());
  objStatusBar = std::make_shared<MyStatusBar>();
  objStatusBar->setMyStatusBarRect(bar);
  objStatusBar->createMystatusBar(kStatusNoMeter);
  list.push_back(objStatusBar);

  // A panel with one blank entry: it shows nothing.
  objNaviagationController = std::make_shared<NavigationController>(toKitRect(gv.leftNavigationFrameSize()));
  objNaviagationController->initialiseWithLabelNames(
      {" "}, {{0, 0}}, toKitFont(gv.instructionTextFont()), toKitColor(gv.colorRGB_LeftNavigation()),
      static_cast<int>(gv.twentyPixelMeasure()), static_cast<int>(4 * gv.twentyPixelMeasure()),
      static_cast<int>(gv.tenPixelMeasure()));
  list.push_back(objNaviagationController);

  objNoMeterConnectedView = std::make_shared<NoMeterConnectedView>(middle);
  list.push_back(objNoMeterConnectedView);
  objNoMeterConnectedView->addAllComponent();
}
