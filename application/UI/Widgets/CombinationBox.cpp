/*
 * Lays out an arrow, a value button and another arrow as one control, with the value button's
 * square corners meeting the arrows' inner ends. The box wires up only the arrows; the middle
 * button's action is left to the owner.
 */
#include "CombinationBox.h"

#include "CustomCombinationButtonCell.h"

namespace {

std::shared_ptr<kit::Button> arrowButton(const kit::Rect& frame, signed char direction) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setCell(CustomCombinationButtonCell::pairEnd(direction));
  return button;
}

}  // namespace

CombinationBox::CombinationBox(kit::Point p, double c, double m, double h) : kit::View({p.x, p.y, 2 * c + m, h}) {
  leftButton_ = arrowButton({0, 0, c + 2, h}, 0);
  leftButton_->setAction([this](kit::Control&) { leftButtonPressed(); });
  // Neighbours overlap by 4 to leave no gap: with c 20 and m 60 the buttons span 0 to 22, 18 to 82
  // and 78 to 100.
  middleButton_ = std::make_shared<kit::Button>(kit::Rect{c - 2, 0, m + 4, h}, "0");
  auto middleCell = std::make_shared<CustomButtonCell>();
  middleCell->setTopLeft(false);
  middleCell->setTopRight(false);
  middleCell->setBottomLeft(false);
  middleCell->setBottomRight(false);
  middleButton_->setCell(middleCell);
  middleButton_->setFont(kit::Font::helvetica(h / 2));
  middleButton_->setTitleColor(kit::Color::white());
  rightButton_ = arrowButton({c + m - 2, 0, c + 2, h}, 1);
  rightButton_->setAction([this](kit::Control&) { rightButtonPressed(); });
  addSubview(leftButton_);
  addSubview(rightButton_);
  // Added last, so the middle button covers the arrows' inner ends.
  addSubview(middleButton_);
}
