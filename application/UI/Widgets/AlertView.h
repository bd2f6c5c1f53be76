#pragma once
// The inline alert: a strip inside a screen, hidden until the screen shows a short error text
// in red beside the fields it concerns. Its outer box paints nothing until a screen restyles it.
#include <memory>

#include "CustomBox.h"
#include "CustomLabel.h"
#include "ImageView.h"

class AlertView : public kit::View {
 public:
  explicit AlertView(const kit::Rect& frame);

  CustomBox& alertOuterBox() const { return *alertOuterBox_; }
  CustomLabel& alertMessageLable() const { return *alertMessageLable_; }
  kit::ImageView& alertImageView() const { return *alertImageView_; }

 private:
  void addSubviews(const kit::Rect& bounds);

  std::shared_ptr<kit::ImageView> alertImageView_;
  std::shared_ptr<CustomLabel> alertMessageLable_;
  std::shared_ptr<CustomBox> alertOuterBox_;
};
