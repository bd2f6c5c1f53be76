#include "NavigationPanel.h"

#include <algorithm>
#include <functional>
#include <string>

#include "Window.h"
#include "fileio.h"

namespace {
constexpr unsigned kFollowSuperview = 63;
constexpr int kNoLabel = -1;

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }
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
    // A label of blanks (the empty panel of the no-meter screen) shows no item to go to.
    if (label && !label->isHidden() && label->tag() >= 0 && !isBlank(label->stringValue())) labels.push_back(label);
  }
  std::stable_sort(labels.begin(), labels.end(), [](kit::Label* a, kit::Label* b) { return a->frame().maxY() > b->frame().maxY(); });
  return labels;
}

kit::AccessibilityRole NavigationPanel::accessibilityRole() const {
  return itemLabels().empty() ? kit::AccessibilityRole::None : kit::AccessibilityRole::List;
}

std::vector<kit::AccessibilityElement> NavigationPanel::accessibilityElements() const {
  std::vector<kit::AccessibilityElement> items;
  for (kit::Label* label : itemLabels()) {
    const bool focused = items.size() == keyboardItem_;
    items.push_back({kit::AccessibilityRole::ListItem, label->stringValue(), label->frame(),
                     controller_ != nullptr && controller_->isItemSelected(*label), true, controller_ != nullptr, focused});
  }
  return items;
}

bool NavigationPanel::acceptsKeyboardFocus() const { return controller_ != nullptr && !itemLabels().empty(); }

kit::Rect NavigationPanel::focusRingRect() const {
  const auto labels = itemLabels();
  if (keyboardItem_ >= labels.size()) return bounds();
  // The whole row of the item, from the panel's left edge to the separator, around its text
  // (drawn from the label's top, and taller than the label where it wraps).
  const kit::Rect label = labels[keyboardItem_]->frame();
  const double text = std::max(label.height, labels[keyboardItem_]->textSize().height);
  return {0, label.maxY() - text - 4, bounds().width - 1, text + 10};
}

NavigationPanel::PressedItem& NavigationPanel::pressedFromKeyboard() {
  static PressedItem pressed;
  return pressed;
}

bool NavigationPanel::becomeFirstResponder() {
  // The ring starts on the item of the screen on display: the item pressed from the keyboard to
  // come here when it is chosen, else the first one chosen (an item above its chosen sub-item).
  const auto labels = itemLabels();
  keyboardItem_ = 0;
  bool ringed = false;
  PressedItem& pressed = pressedFromKeyboard();
  for (size_t i = 0; i < labels.size() && controller_ != nullptr; ++i) {
    if (!controller_->isItemSelected(*labels[i])) continue;
    if (labels[i]->tag() == pressed.tag && labels[i]->stringValue() == pressed.name) {
      keyboardItem_ = i;
      pressed = {};
      break;
    }
    if (!ringed) keyboardItem_ = i;
    ringed = true;
  }
  setNeedsDisplay();
  return true;
}

void NavigationPanel::keyDown(const kit::Event& event) {
  const auto labels = itemLabels();
  if (labels.empty() || controller_ == nullptr) return kit::View::keyDown(event);
  const size_t last = labels.size() - 1;
  size_t item = std::min(keyboardItem_, last);
  switch (event.key) {
    case kit::Key::Up: item = item > 0 ? item - 1 : 0; break;
    case kit::Key::Down: item = std::min(item + 1, last); break;
    case kit::Key::Home: item = 0; break;
    case kit::Key::End: item = last; break;
    case kit::Key::Return: return pressFromKeyboard(item);
    default:
      if (event.key == kit::Key::None && event.characters == " ") return pressFromKeyboard(item);
      return kit::View::keyDown(event);
  }
  keyboardItem_ = item;
  setNeedsDisplay();
}

// The keyboard stays in the navigation: the panel of the screen it led to takes it.
void NavigationPanel::pressFromKeyboard(size_t item) {
  kit::Window* w = window();
  const auto keep = shared_from_this();
  const auto labels = itemLabels();
  // The screen it leads to may come only later (after a save the question asked for).
  if (item < labels.size()) pressedFromKeyboard() = {labels[item]->tag(), labels[item]->stringValue()};
  accessibilityPressElement(item);
  if (w == nullptr || (w->firstResponder() != nullptr && w->firstResponder() != this)) return;
  std::function<NavigationPanel*(kit::View&)> find = [&](kit::View& v) -> NavigationPanel* {
    if (v.isHidden()) return nullptr;
    if (auto* panel = dynamic_cast<NavigationPanel*>(&v); panel && panel != this) return panel;
    for (const auto& sub : v.subviews()) {
      if (NavigationPanel* found = find(*sub)) return found;
    }
    return nullptr;
  };
  if (NavigationPanel* next = find(w->contentView())) w->makeFirstResponder(next);
}

bool NavigationPanel::accessibilityPressElement(size_t index) {
  const auto labels = itemLabels();
  if (controller_ == nullptr || index >= labels.size()) return false;
  const auto keep = shared_from_this();
  clickItem(*labels[index]);
  return true;
}
