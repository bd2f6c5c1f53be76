#pragma once
// Shows a picture: at its own size centred, stretched to the view (axes independently) or
// scaled proportionally (down only, or up and down), with an opacity.
#include <memory>

#include "Image.h"
#include "View.h"

namespace kit {

enum class ImageScaling { None, AxesIndependently, ProportionallyDown, ProportionallyUpOrDown };

class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame = {}, std::shared_ptr<Image> image = nullptr);

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  ImageScaling scaling() const { return scaling_; }
  void setImageScaling(ImageScaling scaling);
  double imageAlpha() const { return imageAlpha_; }
  void setImageAlpha(double alpha);
  // Where the picture lands in the view's coordinates.
  Rect imageRect() const;
  // A picture is exposed when it has a description (setAccessibilityLabel) or acts on a click.
  AccessibilityRole accessibilityRole() const override {
    return accessibilityLabel().empty() ? View::accessibilityRole() : AccessibilityRole::Image;
  }

  void draw(Graphics& g, const Rect& dirty) override;

 private:
  std::shared_ptr<Image> image_;
  ImageScaling scaling_ = ImageScaling::ProportionallyDown;
  double imageAlpha_ = 1;
};

}  // namespace kit
