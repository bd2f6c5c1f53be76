#include "NavigationPanel.h"

#include <algorithm>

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
  if (!clickItem(*clicked) && clicked->tag() < 0) {
    eprintf(0, "Navigation: the click at (%.0f, %.0f) fell beside the items\n", event.location.x, event.location.y);
  }
}

bool NavigationPanel::clickItem(kit::View& clicked) {
  if (!controller_->navigationPanelWithTagObjectClicked(clicked.tag())) return false;
  setNeedsDisplay();
  controller_->actionForNavigationControllerWithLabel(&clicked == this ? nullptr : &clicked);
  return true;
}

std::vector<kit::Label*> NavigationPanel::itemLabels() const {
  std::vector<kit::Label*> labels;
  for (const auto& sub : subviews()) {
    auto* label = dynamic_cast<kit::Label*>(sub.get());
    if (label && !label->isHidden() && label->tag() >= 0) labels.push_back(label);
  }
  std::stable_sort(labels.begin(), labels.end(), [](kit::Label* a, kit::Label* b) { return a->frame().maxY() > b->frame().maxY(); });
  return labels;
}

std::vector<kit::AccessibilityElement> NavigationPanel::accessibilityElements() const {
  std::vector<kit::AccessibilityElement> items;
  for (kit::Label* label : itemLabels()) {
    items.push_back({kit::AccessibilityRole::ListItem, label->stringValue(), label->frame(), controller_ != nullptr && controller_->isItemSelected(*label), true,
                     controller_ != nullptr});
  }
  return items;
}

bool NavigationPanel::accessibilityPressElement(size_t index) {
  const auto labels = itemLabels();
  if (controller_ == nullptr || index >= labels.size()) return false;
  const auto keep = shared_from_this();
  clickItem(*labels[index]);
  return true;
}
