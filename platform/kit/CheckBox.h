#pragma once
// A check box: a button of the switch type (its state flips on each click).
#include "Button.h"

namespace kit {

class CheckBox : public Button {
 public:
  explicit CheckBox(const Rect& frame = {}, const std::string& title = "") : Button(frame, title, ButtonType::Switch) {}
};

}  // namespace kit
