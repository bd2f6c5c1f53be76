/*
 * Empties the renderer's shared view list for a new screen, so constructing one drops the entries
 * the previous screen left there; pieces appended later are drawn above earlier ones.
 */
#include "MeterModeScreen.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UIRenderer.h"

MeterModeScreen::MeterModeScreen(int status, NavigationController::Menu menu) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UIRenderer::sharedUIRenderer().currentViewsInWindowArray().clear();
  middle_ = toKitRect(gv.middleViewFrameSize());
  statusBar = std::make_shared<MyStatusBar>();
  // The bar reaches from x 0 to the main view's right edge, not only across that view's width.
  statusBar->setMyStatusBarRect({0, 0, middle_.maxX(), 2.0 * gv.twentyPixelMeasure()});
  statusBar->createMystatusBar(status);
  add(statusBar);
  navigationController = std::make_shared<NavigationController>(menu);
  add(navigationController);
}

void MeterModeScreen::add(std::shared_ptr<ScreenView> piece) {
  UIRenderer::sharedUIRenderer().currentViewsInWindowArray().push_back(std::move(piece));
}
