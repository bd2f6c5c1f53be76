/*
 * Keeps a screen's navigation background panel and the tags selected on it, while one repeat guard
 * value is shared by all controllers.
 */
#include "NavigationController.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"

namespace {
int gRepeatBlock = 0;
}

int NavigationController::repeatBlock() { return gRepeatBlock; }
void NavigationController::setRepeatBlock(int tag) { gRepeatBlock = tag; }

NavigationController::NavigationController(Menu menu)
    : menu_(menu),
      panel_(std::make_shared<CustomBox>(toKitRect(GlobalVariableClass::sharedGlobalVariableClass().leftNavigationFrameSize()))) {
  panel_->setCornerRadii(0);
}

bool NavigationController::navigationPanelWithTagObjectClicked(int tag) {
  // A negative tag is refused and leaves the selection unchanged; accepted tags are appended, so a
  // repeated tag appears twice.
  if (tag < 0) return false;
  selectedTags_.push_back(tag);
  return true;
}

void NavigationController::render(kit::Window& window) { window.contentView().addSubview(panel_); }

void NavigationController::removeFromWindow() { panel_->removeFromSuperview(); }
