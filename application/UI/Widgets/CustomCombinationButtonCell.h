#pragma once
// A push button face with a white arrow in place of the title, pointing left (direction 0) or
// right (any other value): the report viewer's previous and next buttons.
#include <memory>

#include "CustomButtonCell.h"

class CustomCombinationButtonCell : public CustomButtonCell {
 public:
  explicit CustomCombinationButtonCell(signed char arrowDirection) : arrowDirection_(arrowDirection) {}
  // The face of one end of an arrow pair: only the corners on the arrow's side rounded.
  static std::shared_ptr<CustomCombinationButtonCell> pairEnd(signed char arrowDirection);

  signed char arrowDirection() const { return arrowDirection_; }
  void setArrowDirection(signed char direction) { arrowDirection_ = direction; }
  void draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) override;
  // The arrow alone, for a frame (x, y, w, h).
  void drawInteriorWithFrame(kit::Graphics& g, const kit::Rect& frame) const;

 private:
  void drawArrow(kit::Graphics& g, const kit::Rect& frame, const kit::Color& colour) const;

  signed char arrowDirection_;
};
