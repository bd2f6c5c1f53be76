#pragma once
// The bar of the progress window: the filled part (from the left, the fraction
// progressMaxValue of the width) in a four-stop orange gradient, its rounded outline stroked
// even when the bar is empty. It takes the keyboard, so that the window has something a screen
// reader and Tab reach while its Cancel is hidden: named by the window's header (ProgressBar),
// its value read as a percentage in the user's language. An indeterminate bar sweeps without
// measuring anything, so it reads a fixed text ("In progress") instead of its moving fill.
#include "AccessibleName.h"
#include "View.h"

class ProgressBarView : public kit::View {
 public:
  explicit ProgressBarView(const kit::Rect& frame);

  float progressMinValue() const { return progressMinValue_; }
  void setProgressMinValue(float value) { progressMinValue_ = value; }
  float progressMaxValue() const { return progressMaxValue_; }
  void setProgressMaxValue(float value) { progressMaxValue_ = value; }
  bool indeterminate() const { return indeterminate_; }
  void setIndeterminate(bool indeterminate) { indeterminate_ = indeterminate; }
  // The rectangle the fill and the outline take.
  kit::Rect filledRect() const;

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
  kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::ProgressBar; }
  // The filled fraction.
  std::optional<kit::AccessibilityRange> accessibilityRange() const override {
    return kit::AccessibilityRange{progressMaxValue_, 0, 1, indeterminate_};
  }
  std::string accessibilityValue() const override { return kit::AccessibleName::rangeText(*accessibilityRange()); }
  bool acceptsKeyboardFocus() const override { return true; }
  // No ring: the bar has the keyboard whenever Cancel has not, so a ring would always be on and
  // hide the bar's own outline; Cancel shows its ring when Tab reaches it.
  bool drawsFocusRing() const override { return false; }

  // The outline's colour and the gradient's stops.
  static kit::Color outlineColor() { return kit::Color::rgb(0.92, 0.51, 0.35); }

 private:
  float progressMinValue_ = 0;
  float progressMaxValue_ = 0;
  bool indeterminate_ = false;
  float firstMidDistance_ = 0.45f;
  float secondMidDistance_ = 0.55f;
};
