#include "CustomLabel.h"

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

void CustomLabel::mouseDown(const kit::Event&) { sendAction(); }

void CustomLabel::mouseUp(const kit::Event&) {}
