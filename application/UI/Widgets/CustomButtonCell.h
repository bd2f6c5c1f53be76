#pragma once
// The look of every push button of the application: a rounded face (corners rounded one by one)
// filled with a four-stop vertical gradient, reversed while pressed, a 2-point border in the
// face's first colour, four faint rings that turn bluish while the mouse is over the button, and
// a white centred title. Two colour sets: blue (default) and grey ("brown", for secondary
// actions such as cancel). A disabled button shows a pale face with a dark grey title: grey on
// the dark face could not be read.
#include "ButtonCell.h"

class CustomButtonCell : public kit::ButtonCell {
 public:
  CustomButtonCell();

  void setBrownButton();
  void setNonBrownButton();

  const kit::Color& startColor() const { return startColor_; }
  void setStartColor(const kit::Color& color) { startColor_ = color; }
  const kit::Color& firstMidColor() const { return firstMidColor_; }
  void setFirstMidColor(const kit::Color& color) { firstMidColor_ = color; }
  const kit::Color& secondMidColor() const { return secondMidColor_; }
  void setSecondMidColor(const kit::Color& color) { secondMidColor_ = color; }
  const kit::Color& stopColor() const { return stopColor_; }
  void setStopColor(const kit::Color& color) { stopColor_ = color; }

  bool hoverEffect() const { return hoverEffect_; }
  void setHoverEffect(bool hover) { hoverEffect_ = hover; }
  void setBottomLeft(bool rounded) { bottomLeft_ = rounded; }
  void setBottomRight(bool rounded) { bottomRight_ = rounded; }
  void setTopLeft(bool rounded) { topLeft_ = rounded; }
  void setTopRight(bool rounded) { topRight_ = rounded; }
  int cornerXRadius() const { return cornerXRadius_; }
  void setCornerXRadius(int radius) { cornerXRadius_ = radius; }
  int cornerYRadius() const { return cornerYRadius_; }
  void setCornerYRadius(int radius) { cornerYRadius_ = radius; }

  void draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) override;

  // Fills the current path (consumed) over `rect` with the four colours at 0, 0.37, 0.55 and 1
  // along y, the first at the bottom.
  static void drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect, const kit::Color& start,
                              const kit::Color& firstMid, const kit::Color& secondMid, const kit::Color& stop);

 protected:
  kit::Color disabledTitleColor() const override;

 private:
  void addFacePath(cairo_t* cr, const kit::Rect& rect) const;

  kit::Color startColor_, firstMidColor_, secondMidColor_, stopColor_;
  bool hoverEffect_ = false;
  bool bottomLeft_ = true, bottomRight_ = true, topLeft_ = true, topRight_ = true;
  int cornerXRadius_ = 5, cornerYRadius_ = 5;
};
