#pragma once
// The borderless window of the report selection popups: a TriangleBox over the whole content,
// into whose inner box the popup puts its controls. It may become key although it has no
// border. Escape asks the report screens on display to close their popups, which restores the
// icons' earlier selection; the window never closes itself.
#include <functional>
#include <memory>

#include "Button.h"
#include "CustomBox.h"
#include "TriangleBox.h"
#include "Window.h"

class PopUpWindow : public kit::Window, private kit::WindowDelegate {
 public:
  // `contentRect` in screen coordinates.
  explicit PopUpWindow(const kit::Rect& contentRect);
  ~PopUpWindow() override;

  TriangleBox& newBox() const { return *newBox_; }
  // The inner box, or null while it is hidden.
  CustomBox* customBox() const;
  void setHiddenCustomBox(bool hidden);
  void setTriangleWindowBackgroundColor(const kit::Color& color) { newBox_->setTriangleBoxColor(color); }
  // The white look both popups take before they are shown.
  void showWhiteBox();

  // The popups' Done button (string 1085): borderless, its title blue and right-aligned; a title
  // of 9 or more characters widens the button to the left by 10 points a character less 80.
  static std::shared_ptr<kit::Button> makeDoneButton(kit::Rect frame);

  // Escape: the report screens on display close their popups. A popup whose panel is on no
  // screen of the renderer's list (a panel hosted elsewhere) is closed by this fallback.
  void cancelOperation();
  void setEscapeFallback(std::function<void()> fallback) { escapeFallback_ = std::move(fallback); }

 private:
  void cancelOperation(kit::Window&) override { cancelOperation(); }

  std::shared_ptr<TriangleBox> newBox_;
  std::function<void()> escapeFallback_;
};
