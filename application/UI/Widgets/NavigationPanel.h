#pragma once
// The view of a navigation panel: a grey-to-white gradient box with a one-point separator at its
// right edge, holding the item labels. Every click on it reaches the panel itself, which asks its
// controller to select the label under the click and, when that succeeds, to navigate.
#include <memory>

#include "CustomBox.h"

class NavigationPanel : public kit::View {
 public:
  // What the panel asks of the controller that owns it (NavigationController).
  class Owner {
   public:
    // Selects the label of `tag` as a click would; true when the click may navigate.
    virtual bool navigationPanelWithTagObjectClicked(int tag) = 0;
    // Starts the navigation of a clicked label (null: the panel itself).
    virtual void actionForNavigationControllerWithLabel(kit::View* label) = 0;

   protected:
    ~Owner() = default;
  };

  explicit NavigationPanel(const kit::Rect& frame);

  Owner* controller() const { return controller_; }
  void setController(Owner* controller) { controller_ = controller; }

  // The panel takes the clicks of its labels and boxes.
  kit::View* hitTest(kit::Point point) override;
  void mouseDown(const kit::Event& event) override;

 private:
  void initializeWithFrame(const kit::Rect& frame);

  Owner* controller_ = nullptr;  // the owner; not kept
  std::shared_ptr<CustomBox> background_, separator_;
};
