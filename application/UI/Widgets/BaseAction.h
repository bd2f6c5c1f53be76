#pragma once
// The action objects of screen dispatch: one per action category (0 welcome, 1 meter mode,
// 2 report mode), each building the screen of a tag.
#include <memory>
#include <vector>

#include "ScreenView.h"

class NavigationController;

class BaseAction {
 public:
  virtual ~BaseAction() = default;
  virtual void doAction(int tag) = 0;

 protected:
  // Adds the pieces to the main window, in this order (later ones stack above); null pieces are
  // skipped.
  static void renderPieces(const std::vector<std::shared_ptr<ScreenView>>& pieces);
  // Selects navigation items of the screen's panel, in order.
  static void selectNavigation(NavigationController* navigation, const std::vector<int>& labelTags);
};
