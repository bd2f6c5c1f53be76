#pragma once
// The view of a navigation panel: a grey-to-white gradient box with a one-point separator at its
// right edge, holding the item labels. Every click on it reaches the panel itself, which asks its
// controller to select the label under the click and, when that succeeds, to navigate.
// From the keyboard the panel is one stop of the Tab loop, a list: the arrow keys (and Home, End)
// move a ring from item to item, starting at the item of the current screen, and Space or Return
// goes where a click on the ringed item goes. The panel of the screen such a press led to starts
// its ring on the item pressed, while that item is there and chosen (a sub-item, not the item
// above it that is chosen with it).
#include <memory>
#include <string>
#include <vector>

#include "CustomBox.h"
#include "Label.h"

class NavigationPanel : public kit::View {
 public:
  // What the panel asks of the controller that owns it (NavigationController).
  class Owner {
   public:
    // Selects the label of `tag` as a click would; true when the click may navigate.
    virtual bool navigationPanelWithTagObjectClicked(int tag) = 0;
    // Starts the navigation of a clicked label (null: the panel itself).
    virtual void actionForNavigationControllerWithLabel(kit::View* label) = 0;
    // True for the label of the item now selected.
    virtual bool isItemSelected(const kit::Label& label) const = 0;

   protected:
    ~Owner() = default;
  };

  explicit NavigationPanel(const kit::Rect& frame);

  Owner* controller() const { return controller_; }
  void setController(Owner* controller) { controller_ = controller; }

  // The panel takes the clicks of its labels and boxes.
  kit::View* hitTest(kit::Point point) override;
  void mouseDown(const kit::Event& event) override;
  bool acceptsKeyboardFocus() const override;
  bool drawsFocusRing() const override { return true; }
  kit::Rect focusRingRect() const override;
  bool becomeFirstResponder() override;
  void keyDown(const kit::Event& event) override;
  // The item the keyboard ring is on (an index into the items shown, top first).
  size_t keyboardItem() const { return keyboardItem_; }
  // To assistive tools the panel is a list of its items, the current screen's one selected, named
  // by its controller after its mode ("Meter screens"); a panel without items is no list.
  kit::AccessibilityRole accessibilityRole() const override;
  std::vector<kit::AccessibilityElement> accessibilityElements() const override;
  bool accessibilityPressElement(size_t index) override;

 private:
  void initializeWithFrame(const kit::Rect& frame);
  // The item labels shown, top first.
  std::vector<kit::Label*> itemLabels() const;
  // Selects the item clicked and goes to its screen; false when it is no item.
  bool clickItem(kit::View& clicked);
  void pressFromKeyboard(size_t item);
  // The item last pressed from the keyboard (its tag and text) until a panel's ring starts on it.
  struct PressedItem {
    int tag = -1;
    std::string name;
  };
  static PressedItem& pressedFromKeyboard();

  Owner* controller_ = nullptr;  // the owner; not kept
  std::shared_ptr<CustomBox> background_, separator_;
  size_t keyboardItem_ = 0;
};
