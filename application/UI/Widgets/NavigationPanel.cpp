#include "NavigationPanel.h"

#include "fileio.h"

namespace {
constexpr unsigned kFollowSuperview = 63;
constexpr int kNoLabel = -1;
}  // namespace

NavigationPanel::NavigationPanel(const kit::Rect& frame) : kit::View(frame) { initializeWithFrame(frame); }

void NavigationPanel::initializeWithFrame(const kit::Rect& frame) {
  setAutoresizingMask(kFollowSuperview);
  setTag(kNoLabel);
  background_ = std::make_shared<CustomBox>(kit::Rect(0, 0, frame.width, frame.height));
  background_->setCornerRadii(1);
  background_->setTag(kNoLabel);
  addSubview(background_);
  separator_ = std::make_shared<CustomBox>(kit::Rect(frame.width - 1, 0, 1, frame.height));
  separator_->setStartColor(kit::Color::rgb(125 / 255.0, 125 / 255.0, 125 / 255.0));
  separator_->setStopColor(kit::Color::white());
  separator_->setCornerRadii(1);
  separator_->setTag(kNoLabel);
  addSubview(separator_);
  setNeedsDisplay();
}

kit::View* NavigationPanel::hitTest(kit::Point point) { return kit::View::hitTest(point) != nullptr ? this : nullptr; }

void NavigationPanel::mouseDown(const kit::Event& event) {
  if (controller_ == nullptr || superview() == nullptr) return;
  // The deepest view under the click; the panel lies in the window's content view.
  kit::View* clicked = kit::View::hitTest(superview()->convertFromWindow(event.location));
  if (clicked == nullptr) return;
  if (controller_->navigationPanelWithTagObjectClicked(clicked->tag())) {
    setNeedsDisplay();
    controller_->actionForNavigationControllerWithLabel(clicked == this ? nullptr : clicked);
  } else if (clicked->tag() < 0) {
    eprintf(0, "Navigation: the click at (%.0f, %.0f) fell beside the items\n", event.location.x, event.location.y);
  }
}
