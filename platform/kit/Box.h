#pragma once
// A plain panel: a fill (a colour or a vertical gradient), an optional border and rounded
// corners. Subviews sit on it.
#include <vector>

#include "View.h"

namespace kit {

class Box : public View {
 public:
  explicit Box(const Rect& frame = {});

  void setFillColor(const Color& color);
  Color fillColor() const { return fill_; }
  // A gradient from the bottom edge (first stop) to the top edge; empty: the fill colour.
  void setGradient(std::vector<GradientStop> stops);
  void setBorderColor(const Color& color);
  void setBorderWidth(double width);
  // 0: no border.
  double borderWidth() const { return borderWidth_; }
  void setCornerRadius(double radiusX, double radiusY);

  void draw(Graphics& g, const Rect& dirty) override;

 protected:
  bool drawingIsCacheable() const override;

 private:
  Color fill_ = Color::clear();
  std::vector<GradientStop> gradient_;
  Color border_ = Color::grey(0.6);
  double borderWidth_ = 0;
  double radiusX_ = 0, radiusY_ = 0;
};

}  // namespace kit
