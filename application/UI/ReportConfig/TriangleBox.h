#pragma once
// The outline of the report selection popups: a white body with rounded corners and a pointer
// triangle on its top edge that points at the report icon above the popup, and the inner box
// that holds the popup's controls.
#include <cairo.h>

#include <memory>

#include "CustomBox.h"
#include "View.h"

class TriangleBox : public kit::View {
 public:
  explicit TriangleBox(const kit::Rect& frame);

  CustomBox& innerBox() const { return *innerBox_; }
  // The body of the outline (without the triangle), fixed when the view is made.
  const kit::Rect& innerBoxRect() const { return innerBoxRect_; }

  float lineWidth() const { return lineWidth_; }
  void setLineWidth(float width) { lineWidth_ = width; setNeedsDisplay(); }
  float triangleHeight() const { return triangleHeight_; }
  void setTriangleHeight(float height) { triangleHeight_ = height; setNeedsDisplay(); }
  // Half the width of the triangle's base.
  float triangleWidth() const { return triangleWidth_; }
  void setTriangleWidth(float width) { triangleWidth_ = width; setNeedsDisplay(); }
  float edgeRadius() const { return edgeRadius_; }
  void setEdgeRadius(float radius) { edgeRadius_ = radius; setNeedsDisplay(); }
  const kit::Color& lineColor() const { return lineColor_; }
  void setLineColor(const kit::Color& color) { lineColor_ = color; setNeedsDisplay(); }
  const kit::Color& triangleBoxColor() const { return triangleBoxColor_; }
  void setTriangleBoxColor(const kit::Color& color) { triangleBoxColor_ = color; setNeedsDisplay(); }
  bool bTriangleEnabled() const { return bTriangleEnabled_; }
  void setBTriangleEnabled(bool on) { bTriangleEnabled_ = on; setNeedsDisplay(); }

  // Adds the outline to `cr` as one closed path, in the view's coordinates (y upwards).
  void appendOutline(cairo_t* cr) const;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  void setDefaultSettings();

  std::shared_ptr<CustomBox> innerBox_;
  kit::Rect innerBoxRect_;
  float lineWidth_ = 1;
  float triangleHeight_ = 22;
  float triangleWidth_ = 58;
  float edgeRadius_ = 2.5f;
  kit::Color lineColor_ = kit::Color::platformGrey();
  kit::Color triangleBoxColor_ = kit::Color::clear();
  bool bTriangleEnabled_ = true;
};
