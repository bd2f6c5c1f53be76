/*
 * Provides a borderless pop-up whose visible shape is a box with a triangle, drawn on a clear
 * window. The content sits in the triangle box's inner box, which customBox reports only while it
 * is not hidden. Escape first asks ScreenOperations to remove the pop-ups and uses the window's
 * own fallback only if this one is still there and visible.
 */
#include "PopUpWindow.h"

#include "AppConfig.h"
#include "Application.h"
#include "Utf8Text.h"
#include "ScreenOperations.h"

PopUpWindow::PopUpWindow(const kit::Rect& contentRect) : kit::Window(contentRect, kit::Window::Borderless) {
  setOpaque(false);
  setBackgroundColor(kit::Color::clear());
  setCanBecomeKeyWindow(true);
  setDelegate(this);
  newBox_ = std::make_shared<TriangleBox>(kit::Rect{0, 0, contentRect.width, contentRect.height});
  newBox_->setTriangleHeight(22);
  newBox_->setTriangleWidth(58);
  contentView().addSubview(newBox_);
}

// The window is its own delegate, so the link is cut before its base part is destroyed.
PopUpWindow::~PopUpWindow() { setDelegate(nullptr); }

CustomBox* PopUpWindow::customBox() const {
  CustomBox& inner = newBox_->innerBox();
  return inner.isHidden() ? nullptr : &inner;
}

void PopUpWindow::setHiddenCustomBox(bool hidden) { newBox_->innerBox().setHidden(hidden); }

void PopUpWindow::showWhiteBox() {
  setHiddenCustomBox(false);
  setTriangleWindowBackgroundColor(kit::Color::white());
  newBox_->innerBox().setCornerRadii(0);
  newBox_->innerBox().initializeUnicolor(kit::Color::white());
}

void PopUpWindow::cancelOperation() {
  // The removal may destroy this window, so the token is taken before it and tested before any
  // member is touched.
  const std::weak_ptr<void> alive = lifetime();
  ScreenOperations::removeCalenderAndGlucoseTargetWindows();
  if (!alive.expired() && isVisible() && escapeFallback_) escapeFallback_();
}

std::shared_ptr<kit::Button> PopUpWindow::makeDoneButton(kit::Rect frame) {
  const std::string title = AppConfig::sharedConfigFile().getValueOfKey(1085);
  const double length = static_cast<double>(utf8text::length(title));
  if (length >= 9) {
    // A title of 8 characters would give 0 and one of 12 gives 40. Moving x left by the same
    // amount keeps the right edge in place.
    const double grow = length * 10 - 80;
    frame.x -= grow;
    frame.width += grow;
  }
  auto done = std::make_shared<kit::Button>(frame, title);
  done->setKeyEquivalent(kit::Key::Return);
  done->setBordered(false);
  done->setTitleColor(kit::Color::rgb(0.114, 0.549, 0.812));
  done->setAlignment(kit::TextAlignment::Right);
  return done;
}
