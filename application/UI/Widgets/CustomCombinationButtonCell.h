#pragma once
// A push button face with a white arrow in place of the title, pointing left (direction 0) or
// right (any other value): the report viewer's previous and next buttons.
#include "CustomButtonCell.h"

class CustomCombinationButtonCell : public CustomButtonCell {
 public:
  explicit CustomCombinationButtonCell(signed char arrowDirection) : arrowDirection_(arrowDirection) {}

  signed char arrowDirection() const { return arrowDirection_; }
  void setArrowDirection(signed char direction) { arrowDirection_ = direction; }
  void draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) override;
  // The arrow alone, for a frame (x, y, w, h).
  void drawInteriorWithFrame(kit::Graphics& g, const kit::Rect& frame) const;

 private:
  signed char arrowDirection_;
};
