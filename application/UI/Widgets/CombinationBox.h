#pragma once
// Three joined buttons: a left arrow, a middle value button and a right arrow. The arrows'
// actions do nothing of their own.
#include <memory>

#include "Button.h"
#include "View.h"

class CombinationBox : public kit::View {
 public:
  // Origin, width of each arrow button, width of the middle button, height.
  CombinationBox(kit::Point position, double cornerButtonWidth, double middleButtonWidth, double height);

  kit::Button& leftButton() const { return *leftButton_; }
  kit::Button& middleButton() const { return *middleButton_; }
  kit::Button& rightButton() const { return *rightButton_; }
  void leftButtonPressed() {}
  void rightButtonPressed() {}

 private:
  std::shared_ptr<kit::Button> leftButton_, middleButton_, rightButton_;
};
