#pragma once
// The header bar: the top 60 points of the main window, a light-blue band with a background
// picture, the logo picture at its right end and the two tabs (meter mode, report mode).
// Clicking a tab switches the application mode and asks the Controller for the first screen of
// the new mode, unless the screen on display refuses to be left.
#include <memory>

#include "CustomBox.h"
#include "CustomTabFromButton.h"
#include "ImageView.h"

class TabBarView : public kit::View, public CustomTabDelegate {
 public:
  explicit TabBarView(const kit::Rect& frame);

  // Builds the content; call once the bar is held by a shared pointer.
  int addView();
  void createVantrel();
  void resetView();

  void segmentClicked(kit::Button& sender, int tag) override;
  // Lets the screen on display show its unsaved-changes alert.
  void selfControl();
  // Writes the report preferences file.
  void reportSettingWrite();

  CustomTabFromButton& objCustomTabFromButton() const { return *objCustomTabFromButton_; }
  CustomBox& vantrelBarCustomBox() const { return *vantrelBarCustomBox_; }
  kit::ImageView& backgroudView() const { return *backgroudView_; }
  kit::ImageView& vantrelImageView() const { return *vantrelImageView_; }

 private:
  // Puts the tabs back to the mode in force (a change was refused).
  void restoreTabs(int mode);

  kit::Rect viewRect_;
  std::shared_ptr<CustomBox> vantrelBarCustomBox_;
  std::shared_ptr<kit::ImageView> backgroudView_, vantrelImageView_;
  std::shared_ptr<CustomTabFromButton> objCustomTabFromButton_;
};
