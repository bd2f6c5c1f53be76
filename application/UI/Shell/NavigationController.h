#pragma once
// The navigation panel of a screen, at the left of the window, and the class-wide repeat guard
// of panel clicks. This is the frame the screens are built on: the panel's background, the menu
// kind a screen asks for and the item selection the actions make; the item labels, their layout
// and the clicks that navigate belong to the panel's own part of the application.
#include <memory>
#include <vector>

#include "CustomBox.h"
#include "ScreenView.h"

class NavigationController : public ScreenView {
 public:
  enum class Menu { None, Meter, Report };

  explicit NavigationController(Menu menu = Menu::None);

  // The repeat guard: the meter-mode tag of the last navigation started from a panel.
  static int repeatBlock();
  static void setRepeatBlock(int tag);

  // Shows navigation label `tag` selected (item i has tag i, its k-th sub-item (i + 1) x 100 + k).
  bool navigationPanelWithTagObjectClicked(int tag);
  const std::vector<int>& selectedTags() const { return selectedTags_; }
  Menu menu() const { return menu_; }
  CustomBox& panel() const { return *panel_; }

  void render(kit::Window& window) override;
  void removeFromWindow() override;
  bool isScreenFrame() const override { return true; }

 private:
  Menu menu_;
  std::shared_ptr<CustomBox> panel_;
  std::vector<int> selectedTags_;
};
