#pragma once
// The soft shade behind the progress window's panel: a rounded outline filled black, then with a
// gradient from translucent light grey at the bottom to white at the top. The panel covers most
// of it; a strip shows below and to the right of the panel.
#include "View.h"

class ProgressBarBackgroundView : public kit::View {
 public:
  explicit ProgressBarBackgroundView(const kit::Rect& frame) : kit::View(frame) {}
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
};
