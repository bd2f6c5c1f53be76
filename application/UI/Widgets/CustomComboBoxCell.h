#pragma once
// The look of the application's drop-down list: a light grey gradient box with a separate arrow
// button and the selected item's text in the informative text colour (grey when disabled), and
// the rule that a pick changing the selected item marks the app-wide unsaved-changes flag unless
// the owner turns that off (bMakeDirty).
#include <functional>
#include <string>

#include "Graphics.h"

class CustomComboBoxCell {
 public:
  // Width of a text; the drawing measures with the title's font.
  using Measure = std::function<double(const std::string&)>;

  kit::Color startColor = kit::Color::white();
  kit::Color stopColor = kit::Color::grey(0.83);
  kit::Color firstMidColor = kit::Color::grey(0.97);
  kit::Color secondMidColor = kit::Color::grey(0.90);

  bool bMakeDirty() const { return bMakeDirty_; }
  void setBMakeDirty(bool makeDirty) { bMakeDirty_ = makeDirty; }
  // Called when the user picks `chosen` from the list while `shown` is selected: marks the
  // unsaved-changes flag when bMakeDirty is on and the pick is another item.
  void itemChosen(int shown, int chosen) const;

  // Draws the box for the cell frame (in a flipped view, y downwards) with `title`.
  void drawWithFrame(kit::Graphics& g, const kit::Rect& frame, const std::string& title, bool enabled) const;
  // The area left of the arrow button where the title goes.
  static kit::Rect textArea(const kit::Rect& frame);
  // `title` as it fits a text area `width` wide: unchanged when its width plus 10 margin points
  // fits, else the longest fitting start less three characters followed by "..." (just "..."
  // when fewer than three characters fit).
  static std::string fittedTitle(const std::string& title, double width, const Measure& measure);
  // The font size `title` is drawn at in a text area `width` wide: the list's 16 points, or less
  // (down to 11) where that lets the whole title fit; what still does not fit is cut.
  static double titleFontSize(const std::string& title, double width);

 private:
  void drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect) const;

  bool bMakeDirty_ = true;
};
