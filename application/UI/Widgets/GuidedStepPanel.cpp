/*
 * The panel splits its work in two: the constructor builds the caption labels once, as subviews,
 * and draw paints only the band. Both go by the same zero-based current step, which selects the
 * bold green caption and the filled segment. The number of segments comes from the style's
 * captionIds, while the number of labels comes from the caption frames, so the two lists must
 * agree for captions and segments to line up.
 */
#include "GuidedStepPanel.h"

#include <cmath>

#include "BezierPathAdditions.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"

namespace {

const kit::Color kCurrentFill = kit::Color::rgb(0.85098, 0.909804, 0.698039);
const kit::Color kLineGrey = kit::Color::rgb(0.894, 0.894, 0.898);
const kit::Color kCurrentCaption = kit::Color::rgb(0.46, 0.68, 0.0);

void setColor(cairo_t* cr, const kit::Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void roundedRect(cairo_t* cr, const kit::Rect& r, double radius) {
  BezierPathAdditions::bezierPathWithRoundedRect(cr, r, radius, radius, true, true, true, true);
}

}  // namespace

// captionTexts needs at least as many entries as captionFrames, because both are indexed by k
// without a check. The body reads style_, since the style argument has already been moved from.
GuidedStepPanel::GuidedStepPanel(const kit::Rect& frame, int currentStep, Style style,
                                 const std::vector<kit::Rect>& captionFrames, const std::vector<std::string>& captionTexts)
    : kit::View(frame), currentStep_(currentStep), style_(std::move(style)) {
  setFlipped(true);
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  for (size_t k = 0; k < captionFrames.size(); ++k) {
    auto caption = std::make_shared<kit::Label>(captionFrames[k], captionTexts[k]);
    caption->setAlignment(kit::TextAlignment::Center);
    const bool current = static_cast<int>(k) == currentStep_;
    caption->setFont(toKitFont(current ? gv.instructionBoldTextFont() : gv.instructionTextFont()));
    caption->setTextColor(current ? kCurrentCaption : style_.captionColor);
    // A caption longer than its language's height allows grows about its centre.
    const double needed = std::ceil(caption->textSize().height);
    if (needed > captionFrames[k].height) {
      const kit::Rect f = captionFrames[k];
      // The centre stays put: a frame at y 10, 14 high, whose text needs 28 becomes y 3, 28 high,
      // with its middle still at 17.
      caption->setFrame({f.x, f.midY() - needed / 2, f.width, needed});
    }
    addSubview(caption);
    captions_.push_back(caption);
  }
}

// The save and restore keep the band's colour and line width from reaching whatever is drawn next.
// The dirty rectangle is ignored and the whole band is painted.
void GuidedStepPanel::draw(kit::Graphics& g, const kit::Rect&) {
  cairo_t* cr = g.cr();
  cairo_save(cr);
  drawBand(cr);
  cairo_restore(cr);
}

// Drawn in the panel's own (flipped) coordinates: y grows downwards.
void GuidedStepPanel::drawBand(cairo_t* cr) const {
  const kit::Rect r{0, 0, kBandWidth, kBandHeight};
  const int steps = static_cast<int>(style_.captionIds.size());
  // One segment's width: five steps give 778 / 5 = 155.6. With no steps the division gives
  // infinity, but then neither the segment nor the chevrons are drawn.
  const double u = (r.x + r.width) / steps, top = r.y, bottom = r.y + r.height, mid = bottom / 2;
  const double first = r.x + 5, last = r.x + r.width - 5;

  roundedRect(cr, r, 10);
  BezierPathAdditions::fillGradientFrom(cr, kit::Color::grey(0.82), kit::Color::white(), 90);
  if (style_.meterStrip) {
    cairo_rectangle(cr, 777, 0, 1, 34);
    BezierPathAdditions::fillGradientFrom(cr, kit::Color::grey(0.3), kit::Color::white(), 90);
  }

  if (style_.roundedBackground) {
    roundedRect(cr, r, 5);
  } else {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  setColor(cr, kit::Color::grey(0.96));
  cairo_fill(cr);

  // The current segment and the chevrons share one path, so the chevrons' grey also outlines it.
  const int k = currentStep_;
  // A current step outside the range fills no segment, and the chevrons are still drawn.
  if (k >= 0 && k < steps) {
    if (k == 0) {
      cairo_move_to(cr, first, top);
      cairo_line_to(cr, u, top);
      cairo_line_to(cr, u + 20, mid);
      cairo_line_to(cr, u, bottom);
      cairo_line_to(cr, first, bottom);
      cairo_curve_to(cr, -4, bottom - 6, -4, top + 6, first, top);
    } else if (k == steps - 1) {
      cairo_move_to(cr, k * u, top);
      cairo_line_to(cr, last, top);
      cairo_curve_to(cr, r.x + r.width + 4, top + 6, r.x + r.width + 4, bottom - 6, last, bottom);
      cairo_line_to(cr, k * u, bottom);
      cairo_line_to(cr, k * u + 20, mid);
    } else {
      // A middle segment has a notch on its left and a point on its right, each 20 deep. For k = 2
      // of five steps it runs from 311.2 to 466.8, with the notch at 331.2 and the point at 486.8.
      cairo_move_to(cr, k * u, top);
      cairo_line_to(cr, (k + 1) * u, top);
      cairo_line_to(cr, (k + 1) * u + 20, mid);
      cairo_line_to(cr, (k + 1) * u, bottom);
      cairo_line_to(cr, k * u, bottom);
      cairo_line_to(cr, k * u + 20, mid);
    }
    cairo_close_path(cr);
    setColor(cr, kCurrentFill);
    cairo_fill_preserve(cr);
  }
  // Starts at 1 because the band's left end needs no chevron, so five steps get four.
  for (int j = 1; j < steps; ++j) {
    cairo_move_to(cr, j * u, top);
    cairo_line_to(cr, j * u + 20, mid);
    cairo_line_to(cr, j * u, bottom);
    cairo_move_to(cr, j * u + 20, mid);
  }
  setColor(cr, kLineGrey);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The stroke above emptied the path, so the band's outline is a path of its own, drawn last with
  // the same grey and width.
  roundedRect(cr, r, 10);
  cairo_stroke(cr);
}
