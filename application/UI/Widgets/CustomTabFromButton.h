#pragma once
// The two-tab switch of the header bar: the first tab selects meter mode, the second report
// mode. Each tab is an on/off button drawn from three pictures (left cap, stretched middle,
// right cap) in an active and an inactive look, the second tab's pictures mirrored. A click
// makes the clicked tab the active one and tells the delegate which tab it was.
#include <memory>

#include "Button.h"
#include "ButtonCell.h"
#include "Image.h"

class CustomTabDelegate {
 public:
  virtual ~CustomTabDelegate() = default;
  // `tag` 0: the first tab; 1: the second. Optional: the default does nothing.
  virtual void segmentClicked(kit::Button& /*sender*/, int /*tag*/) {}
};

class CustomTabCell : public kit::ButtonCell {
 public:
  CustomTabCell();

  bool flipVertical() const { return flipVertical_; }
  void setFlipVertical(bool flip) { flipVertical_ = flip; }
  // Whether all six pictures were found.
  bool hasPictures() const;

  void draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) override;

 private:
  std::shared_ptr<kit::Image> left_active, center_active, right_active;
  std::shared_ptr<kit::Image> left_inactive, center_inactive, right_inactive;
  bool flipVertical_ = false;
};

class CustomTabFromButton : public kit::View {
 public:
  explicit CustomTabFromButton(const kit::Rect& frame);

  kit::Button& firstTab() const { return *firstTab_; }
  kit::Button& secondTab() const { return *secondTab_; }
  int tabWidth() const { return tabWidth_; }
  int tabHeight() const { return tabHeight_; }
  // The delegate is not kept alive by the control (it owns the control).
  void setDelegate(std::weak_ptr<CustomTabDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<CustomTabDelegate> delegate() const { return delegate_.lock(); }

  void addTabControl(kit::View& view) { view.addSubview(shared_from_this()); }
  void removeTabControl() { removeFromSuperview(); }

  void firstTabClicked() { tabClicked(*firstTab_, *secondTab_, 0); }
  void secondTabClicked() { tabClicked(*secondTab_, *firstTab_, 1); }

 private:
  void initialiseTabs();
  std::shared_ptr<kit::Button> makeTab(const kit::Rect& frame, int state, int titleId, bool mirrored);
  void tabClicked(kit::Button& clicked, kit::Button& other, int tag);

  int tabLocX_, tabLocY_, tabWidth_, tabHeight_;
  std::shared_ptr<kit::Button> firstTab_, secondTab_;
  std::weak_ptr<CustomTabDelegate> delegate_;
};
