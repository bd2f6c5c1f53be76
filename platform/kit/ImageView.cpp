/*
 * Paints a picture in a view at the place imageRect() works out. Each setter stores its value and
 * asks for a redraw.
 */
#include "ImageView.h"

#include <algorithm>

namespace kit {

ImageView::ImageView(const Rect& frame, std::shared_ptr<Image> image) : View(frame), image_(std::move(image)) {}

void ImageView::setImage(std::shared_ptr<Image> image) { image_ = std::move(image); setNeedsDisplay(); }
void ImageView::setImageScaling(ImageScaling scaling) { scaling_ = scaling; setNeedsDisplay(); }
void ImageView::setImageAlpha(double alpha) { imageAlpha_ = std::clamp(alpha, 0.0, 1.0); setNeedsDisplay(); }

Rect ImageView::imageRect() const {
  Rect b = bounds();
  if (!image_) return {};
  Size s = image_->size();
  if (scaling_ == ImageScaling::AxesIndependently || s.width <= 0 || s.height <= 0) return b;
  // None keeps 1, so a picture larger than the view gets a rectangle that reaches past the bounds.
  // With ProportionallyDown, a 200 by 100 picture in a 100 by 100 view has fit 0.5 and lands as
  // 100 by 50, centred.
  double scale = 1;
  double fit = std::min(b.width / s.width, b.height / s.height);
  if (scaling_ == ImageScaling::ProportionallyUpOrDown) scale = fit;
  if (scaling_ == ImageScaling::ProportionallyDown) scale = std::min(1.0, fit);
  double w = s.width * scale, h = s.height * scale;
  return {b.midX() - w / 2, b.midY() - h / 2, w, h};
}

void ImageView::draw(Graphics& g, const Rect&) {
  if (image_) g.drawImage(*image_, imageRect(), imageAlpha_);
}

}  // namespace kit
