#include "Controller.h"

#include "UIRenderer.h"
#include "stDeviceObject.h"

Controller& Controller::sharedController() {
  static Controller* controller = new Controller;
  return *controller;
}

bool Controller::execute(int category, int tag) {
  UIRenderer& renderer = UIRenderer::sharedUIRenderer();
  // Views may show alerts while they validate, and a nested loop may change the screen meanwhile:
  // each pass walks its own copy of the list, and the views stay alive until it is done.
  if (stDeviceObject::sharedDevObj().m_nIsDeviceConnected != 0) {
    for (const auto& view : renderer.currentViews()) {
      if (std::optional<bool> valid = view->isValidate(); valid && !*valid) return false;
      view->updateReportObject();
    }
  }
  for (const auto& view : renderer.currentViews()) {
    view->stopScreenTimers();
    view->cleanUpViews();
    view->removeFromWindow();
  }
  renderer.currentViewsInWindowArray().clear();
  ++executed_;
  if (!screenBuilder_ || !screenBuilder_(category, tag)) return true;
  lastAction_ = {category, tag};
  return true;
}
