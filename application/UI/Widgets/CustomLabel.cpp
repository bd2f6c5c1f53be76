/*
 * Dresses a kit label as plain static text and overrides its drawing and mouse handling. Drawing
 * goes straight to the kit label or, with a top inset, through a clipped and shifted cairo
 * context.
 */
#include "CustomLabel.h"

#include <cairo.h>

#include <algorithm>

#include "GlobalVariableClass.h"
#include "KitBridge.h"

namespace {
constexpr unsigned kFollowSuperview = 63;
}

CustomLabel::CustomLabel(const kit::Rect& frame, const std::string& text) : kit::Label(frame, text) {
  setDrawsBackground(false);
  setBordered(false);
  setFont(toKitFont(GlobalVariableClass::sharedGlobalVariableClass().textFontWithSize12()));
  setAutoresizingMask(kFollowSuperview);
}

void CustomLabel::customLabelFontforBold() {
  setFont(toKitFont(GlobalVariableClass::sharedGlobalVariableClass().textFontBoldWithSize12()));
}

void CustomLabel::setGrayed(bool grayed) { setTextColor(grayed ? kit::Color::platformGrey() : kit::Color::black()); }

void CustomLabel::setTopInset(double points) {
  if (points == topInset_) return;
  topInset_ = points;
  setNeedsDisplay();
}

void CustomLabel::draw(kit::Graphics& g, const kit::Rect& dirty) {
  if (topInset_ <= 0) {
    kit::Label::draw(g, dirty);
    return;
  }
  // The label drawn lower by the inset, its lowest part clipped at its own bottom edge.
  cairo_t* cr = g.cr();
  const kit::Rect b = bounds();
  cairo_save(cr);
  // With an inset of 4 and a height of 20 the clip is 16 high. It is set before the shift, so it
  // stays in the label's own coordinates; an inset above the height gives an empty clip.
  cairo_rectangle(cr, b.x, g.flipped() ? b.y + topInset_ : b.y, b.width, std::max(0.0, b.height - topInset_));
  cairo_clip(cr);
  cairo_translate(cr, 0, g.flipped() ? topInset_ : -topInset_);
  kit::Label::draw(g, dirty);
  cairo_restore(cr);
}

void CustomLabel::mouseDown(const kit::Event&) { sendAction(); }

// Left empty because the press has already sent the action.
void CustomLabel::mouseUp(const kit::Event&) {}
