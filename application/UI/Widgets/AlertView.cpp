/*
 * Builds the strip once, in the constructor: an outer box fills it and holds an image and a red
 * message label, which screens then change through the accessors.
 */
#include "AlertView.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"

AlertView::AlertView(const kit::Rect& frame) : kit::View(frame) { addSubviews({0, 0, frame.width, frame.height}); }

void AlertView::addSubviews(const kit::Rect& bounds) {
  alertOuterBox_ = std::make_shared<CustomBox>(bounds);
  alertOuterBox_->setStartColor(kit::Color::grey(0.933, 0));
  alertOuterBox_->setStopColor(kit::Color::grey(0.933, 0));
  addSubview(alertOuterBox_);
  alertImageView_ = std::make_shared<kit::ImageView>(kit::Rect(5, 5, 20, bounds.height));
  alertOuterBox_->addSubview(alertImageView_);
  alertMessageLable_ = std::make_shared<CustomLabel>(kit::Rect(0, 0, bounds.width - 5, bounds.height));
  alertMessageLable_->setTextColor(kit::Color::rgb(1, 0, 0));
  alertMessageLable_->setFont(toKitFont(GlobalVariableClass::sharedGlobalVariableClass().textFontWithSize12()));
  // Added after the image, so the label stacks over it where both cover the same area, from x 5
  // on.
  alertOuterBox_->addSubview(alertMessageLable_);
}
