#pragma once
// A drop-down list of texts (the user picks, does not type). A click opens the list in a popup
// window below the box; a click on an item selects it, runs the action and closes the list; a
// click elsewhere or Escape closes it. Selecting in code runs no action. Subclasses may draw the
// box themselves (override draw, using selectedTitle()).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"

namespace kit {

class ComboBox;
class Window;

class ComboBoxDelegate {
 public:
  virtual ~ComboBoxDelegate() = default;
  virtual void comboBoxWillPopUp(ComboBox&) {}
  virtual void comboBoxWillDismiss(ComboBox&) {}
};

class ComboBox : public Control {
 public:
  explicit ComboBox(const Rect& frame = {});
  ~ComboBox() override;

  void addItem(const std::string& item);
  void addItems(const std::vector<std::string>& items);
  void removeAllItems();
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  const std::string& itemAtIndex(int index) const;
  const std::vector<std::string>& items() const { return items_; }
  // -1 when nothing is selected.
  int indexOfSelectedItem() const { return selected_; }
  // The selected text ("" when nothing is selected).
  std::string selectedTitle() const;
  void selectItemAtIndex(int index);
  // False (selection unchanged) when no item has this text.
  bool selectItemWithObjectValue(const std::string& value);
  int numberOfVisibleItems() const { return visibleItems_; }
  void setNumberOfVisibleItems(int count) { visibleItems_ = std::max(1, count); }
  ComboBoxDelegate* delegate() const { return delegate_; }
  void setDelegate(ComboBoxDelegate* delegate) { delegate_ = delegate; }

  // Opens and closes the list.
  virtual void popUp();
  void dismiss();
  bool isPoppedUp() const;
  // The list's window while open (tests click into it), else null.
  Window* popupWindow() const { return popup_.get(); }
  // What titles the list's window (none: untitled). The back end that serves screen readers
  // sets it, so that the list is announced by the box's name.
  static std::function<std::string(ComboBox&)>& popupTitler();
  // The list's first shown item and the height of one row.
  int firstVisibleItem() const { return firstVisible_; }
  double rowHeight() const;
  // The user picked `index` in the list: selects it, closes the list, runs the action (also when
  // it is the item already selected: the owner tells a change by the selection).
  virtual void choose(int index);

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void keyDown(const Event& e) override;
  bool acceptsFirstResponder() const override { return isEnabled(); }
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::ComboBox; }
  bool accessibilityPress() override {
    if (!isEnabled()) return false;
    popUp();
    return true;
  }

  static constexpr double kArrowWidth = 20;

 private:
  friend class ComboList;
  std::vector<std::string> items_;
  int selected_ = -1;
  int visibleItems_ = 5;
  int shownRows_ = 5;  // rows of the open list: those that fit in the window, at most visibleItems_
  int firstVisible_ = 0;
  int highlighted_ = -1;
  uint64_t dismissedAtEvent_ = 0;
  ComboBoxDelegate* delegate_ = nullptr;
  std::unique_ptr<Window> popup_;
  class PopupDelegate;
  std::unique_ptr<PopupDelegate> popupDelegate_;
};

}  // namespace kit
