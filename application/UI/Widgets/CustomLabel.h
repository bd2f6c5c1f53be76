#pragma once
// The application's static text: transparent, borderless, not editable, in the shared 12-point
// font; it can switch to bold or to grey, and a label with an action runs it when clicked, so
// that it can serve as a link.
#include "Label.h"

class CustomLabel : public kit::Label {
 public:
  explicit CustomLabel(const kit::Rect& frame = {}, const std::string& text = "");

  void customLabelFontforBold();
  // Grey text for YES, black for NO (not the colour the label had before).
  void setGrayed(bool grayed);

  // Keeps the text this many points below the label's top edge (a label that reaches into a
  // panel's shadow band); the label's frame stays as it is.
  void setTopInset(double points);
  double topInset() const { return topInset_; }

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
  // The click runs the action as the mouse goes down.
  void mouseDown(const kit::Event& e) override;
  void mouseUp(const kit::Event& e) override;

 private:
  double topInset_ = 0;
};
