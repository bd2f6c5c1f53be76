/*
 * Supplies what the report preference screens have in common around their own controls. A view
 * calls addHeaders while it is being constructed and hangs its box below the frame that comes
 * back. The status bar is made after the view, since its View on Screen button leads back to that
 * view's viewOnScreenAction. Texts come from AppConfig by number, fonts, colours and measures from
 * GlobalVariableClass.
 */
#include "PreferenceScreen.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "UIRenderer.h"

void PreferenceView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

// Both label pointers are null until this has run, so labelHeader() and labelSubHeader() may be
// used only afterwards.
kit::Rect PreferenceView::addHeaders(int headerId, int subHeaderId, double height) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  AppConfig& strings = AppConfig::sharedConfigFile();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  labelHeader_ = std::make_shared<CustomLabel>(header, strings.getValueOfKey(headerId));
  labelHeader_->setFont(toKitFont(gv.headerFont()));
  labelHeader_->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(labelHeader_);
  // y grows upwards, so going down the page means subtracting. With header.y 600, a ten-point gap
  // and height 40 the sub-header gets y 550 and its top edge is at 590.
  const kit::Rect sub{header.x, header.y - gv.tenPixelMeasure() - height, 596, height};
  labelSubHeader_ = std::make_shared<CustomLabel>(sub, strings.getValueOfKey(subHeaderId));
  labelSubHeader_->setFont(toKitFont(gv.instructionTextFont()));
  labelSubHeader_->setTextColor(toKitColor(gv.informativeTextColor()));
  addSubview(labelSubHeader_);
  return sub;
}

std::shared_ptr<MyStatusBar> makePreferenceStatusBar(std::function<void()> viewOnScreen) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  AppConfig& strings = AppConfig::sharedConfigFile();
  const kit::Window* window = UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer();
  const double width = window ? window->contentRect().width : 1024;
  auto bar = std::make_shared<MyStatusBar>();
  bar->setMyStatusBarRect({0, 0, width, 2.0 * gv.twentyPixelMeasure()});
  bar->createMystatusBar(kStatusConnectedWithChecks);
  bar->showButtons();
  bar->saveToMeter_button().setTitle(strings.getValueOfKey(1216));
  // Nothing is printed from a preference screen: the button is shown, but disabled.
  bar->saveToMeter_button().setEnabled(false);
  bar->cancelChanges_button().setTitle(strings.getValueOfKey(1323));
  bar->cancelChanges_button().setAction([viewOnScreen = std::move(viewOnScreen)](kit::Control&) { viewOnScreen(); });
  return bar;
}

std::shared_ptr<MyStatusBar> makePreferenceStatusBar(const std::shared_ptr<PreferenceView>& view) {
  // The button's action would keep the view alive as long as the bar if it held a shared pointer.
  std::weak_ptr<PreferenceView> target = view;
  return makePreferenceStatusBar([target] {
    if (auto shown = target.lock()) shown->viewOnScreenAction();
  });
}
