/*
 * Ties a push button to the cell that draws it: mouse events and colour switches change state in
 * the cell, then ask for a redraw that reads it. The base class and buttonCell_ must hold the same
 * cell, so both are replaced together. The hover area follows the frame and is rebuilt after each
 * frame change.
 */
#include "CustomButton.h"

CustomButton::CustomButton(const kit::Rect& frame)
    : kit::Button(frame), buttonCell_(std::make_shared<CustomButtonCell>()) {
  setCell(buttonCell_);
  setTitleColor(kit::Color::white());
  setAlignment(kit::TextAlignment::Center);
  // While the base constructor runs, calls cannot reach this class's setFrame, so the first hover
  // area is made here.
  trackWholeButton();
}

void CustomButton::setButtonCell(std::shared_ptr<CustomButtonCell> cell) {
  // Ignoring null keeps buttonCell_ dereferenceable everywhere else. Colours and hover state set
  // on the old cell are not carried over.
  if (!cell) return;
  buttonCell_ = std::move(cell);
  setCell(buttonCell_);
}

void CustomButton::setTitle(const std::string& title) {
  kit::Button::setTitle(title);
  setTitleColor(kit::Color::white());
  kit::Control::setFont(kit::Font::systemFont());
}

void CustomButton::setFont(const kit::Font& font) { kit::Control::setFont(font); }

void CustomButton::widenToTitle() {
  const double needed = fittingWidth();
  if (needed > frame().width) setFrameSize({needed, frame().height});
}

void CustomButton::setBrownButton(bool brown) {
  if (brown) buttonCell_->setBrownButton(); else buttonCell_->setNonBrownButton();
  setNeedsDisplay();
}

void CustomButton::setFrame(const kit::Rect& frame) {
  kit::Button::setFrame(frame);
  trackWholeButton();
}

void CustomButton::trackWholeButton() {
  removeTrackingArea(0);
  addTrackingArea({0, 0, frame().width, frame().height}, 0);
}

void CustomButton::mouseEntered(const kit::Event&) {
  buttonCell_->setHoverEffect(true);
  setNeedsDisplay();
}

void CustomButton::mouseExited(const kit::Event&) {
  buttonCell_->setHoverEffect(false);
  setNeedsDisplay();
}
