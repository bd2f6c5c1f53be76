#pragma once
// What the report preference screens share: the main view's white page with its header and
// sub-header, and the status bar whose first button (Print) has nothing to print on these
// screens and is shown disabled, and whose second (View on Screen) opens the report viewer with
// the screen's editor applied.
#include <functional>
#include <memory>

#include "CustomLabel.h"
#include "MyStatusBar.h"
#include "ScreenView.h"

class PreferenceView : public ScreenMainView {
 public:
  explicit PreferenceView(const kit::Rect& frame) : ScreenMainView(frame) {}

  CustomLabel& labelHeader() const { return *labelHeader_; }
  CustomLabel& labelSubHeader() const { return *labelSubHeader_; }

  // The status bar's View on Screen.
  virtual void viewOnScreenAction() = 0;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  // The header (string id) at the main header frame and the sub-header `height` high, 596
  // wide, its top edge ten points under the header. Answers the sub-header's frame.
  kit::Rect addHeaders(int headerId, int subHeaderId, double height);
  static double width778(double W) { return 778.0 / 846 * W; }

  std::shared_ptr<CustomLabel> labelHeader_, labelSubHeader_;
};

// The status bar of a report preference screen (status 5, as wide as the main window): Print
// shown but disabled, View on Screen running `viewOnScreen`.
std::shared_ptr<MyStatusBar> makePreferenceStatusBar(std::function<void()> viewOnScreen);
// The same, its View on Screen button aimed at `view` (held weakly: a late click finds it gone).
std::shared_ptr<MyStatusBar> makePreferenceStatusBar(const std::shared_ptr<PreferenceView>& view);
