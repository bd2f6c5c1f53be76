#pragma once
// The application's check box: a square box with a tick and a title.
#include "CheckBox.h"

class MyCheckBox : public kit::CheckBox {
 public:
  explicit MyCheckBox(const kit::Rect& frame = {}, const std::string& title = "") : kit::CheckBox(frame, title) {}
};
