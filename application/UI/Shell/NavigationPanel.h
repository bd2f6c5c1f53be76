#pragma once
// The view of a navigation panel: a grey-to-white gradient box with a one-point separator at its
// right edge, holding the item labels. Every click on it reaches the panel itself, which asks its
// controller to select the label under the click and, when that succeeds, to navigate.
#include <memory>

#include "CustomBox.h"

class NavigationController;

class NavigationPanel : public kit::View {
 public:
  explicit NavigationPanel(const kit::Rect& frame);

  NavigationController* controller() const { return controller_; }
  void setController(NavigationController* controller) { controller_ = controller; }

  // The panel takes the clicks of its labels and boxes.
  kit::View* hitTest(kit::Point point) override;
  void mouseDown(const kit::Event& event) override;

 private:
  void initializeWithFrame(const kit::Rect& frame);

  NavigationController* controller_ = nullptr;  // the owner; not kept
  std::shared_ptr<CustomBox> background_, separator_;
};
