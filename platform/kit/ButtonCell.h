#pragma once
// How a button looks. Subclass it for custom drawing (gradient bezels, arrows) and give it to
// Button::setCell; the default draws the kit's plain push button, check box and radio button.
#include "Graphics.h"

namespace kit {

class Button;

class ButtonCell {
 public:
  virtual ~ButtonCell() = default;
  // Draws the whole button in `frame` (the button's bounds).
  virtual void draw(Graphics& g, const Rect& frame, const Button& button);
  // The border and fill of a push or toggle button (nothing for borderless buttons).
  virtual void drawBezel(Graphics& g, const Rect& frame, const Button& button);
  // The image and the title.
  virtual void drawInterior(Graphics& g, const Rect& frame, const Button& button);
  virtual void drawImage(Graphics& g, const Rect& frame, const Button& button);
  virtual void drawTitle(Graphics& g, const Rect& frame, const Button& button);
  // What the frame gives beyond the title's room (margins, indicator, picture).
  static double titleMargin(const Button& button);

 protected:
  // The title colour of a disabled button (a cell with a dark face gives a darker one).
  virtual Color disabledTitleColor() const { return Color::disabledText(); }
  // The box of a check box or the circle of a radio button, with its mark.
  void drawIndicator(Graphics& g, const Rect& box, const Button& button);
};

}  // namespace kit
