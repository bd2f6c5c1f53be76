#pragma once
// The toolkit's panel: a rounded rectangle filled with a vertical gradient of two or four stops
// (the start colour along the bottom edge), optionally outlined, optionally edged with a soft
// shadow of four rings. Screens set its colours and flags after making it.
#include "View.h"

class CustomBox : public kit::View {
 public:
  explicit CustomBox(const kit::Rect& frame = {});

  // Flat: one colour for every stop and the border; border and shadow flags stay as they are.
  void initializeUnicolor(const kit::Color& color);
  void initializeGradientPatternWithDefault();

  float lineWidth() const { return lineWidth_; }
  void setLineWidth(float width);
  float angle() const { return angle_; }
  void setAngle(float angle);
  float cornerXRadius() const { return cornerXRadius_; }
  void setCornerXRadius(float radius);
  float cornerYRadius() const { return cornerYRadius_; }
  void setCornerYRadius(float radius);
  void setCornerRadii(float radius);
  float firstMidDistance() const { return firstMidDistance_; }
  void setFirstMidDistance(float distance);
  float secondMidDistance() const { return secondMidDistance_; }
  void setSecondMidDistance(float distance);

  const kit::Color& startColor() const { return startColor_; }
  void setStartColor(const kit::Color& color);
  const kit::Color& firstMidColor() const { return firstMidColor_; }
  void setFirstMidColor(const kit::Color& color);
  const kit::Color& secondMidColor() const { return secondMidColor_; }
  void setSecondMidColor(const kit::Color& color) { secondMidColor_ = color; }
  const kit::Color& stopColor() const { return stopColor_; }
  void setStopColor(const kit::Color& color);
  const kit::Color& lineColor() const { return lineColor_; }
  void setLineColor(const kit::Color& color);

  bool bordered() const { return bordered_; }
  void setBordered(bool bordered) { bordered_ = bordered; }
  bool multiColor() const { return multiColor_; }
  void setMultiColor(bool multiColor);
  bool shadowed() const { return shadowed_; }
  // Only turns the shadow on, and only for a box larger than 4 x 4 points at this moment.
  void setShadowed(bool shadowed);

  void setFrame(const kit::Rect& frame) override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

  // Gradient fills of a path (consumed) over `rect`, at 90 degrees.
  void drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect, const kit::Color& start, const kit::Color& firstMid,
                       const kit::Color& secondMid, const kit::Color& stop) const;
  void drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect, const kit::Color& start, const kit::Color& stop) const;

 private:
  float lineWidth_ = 1;
  float angle_ = 90;
  float cornerXRadius_ = 10;
  float cornerYRadius_ = 10;
  float firstMidDistance_ = 0.33f;
  float secondMidDistance_ = 0.66f;
  kit::Color startColor_ = kit::Color::grey(0.9);
  kit::Color firstMidColor_ = kit::Color::rgb(0, 0, 1);
  kit::Color secondMidColor_ = kit::Color::rgb(0, 1, 0);
  kit::Color stopColor_ = kit::Color::white();
  kit::Color lineColor_ = kit::Color::grey(0.702);
  bool bordered_ = false;
  bool multiColor_ = false;
  bool shadowed_ = false;
};
