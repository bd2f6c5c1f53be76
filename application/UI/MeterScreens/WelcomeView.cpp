/*
 * Lays out the wizard's greeting page on top of the common parts from MeterStatusView, adding the
 * Set-up button, the online support part and a meter box. The constructor builds everything in one
 * pass and then marks the view as free to change. The page keeps no entries of its own, so the
 * button only asks the Controller for the next screen.
 */
#include "WelcomeView.h"

#include "AppConfig.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "ScreenShell.h"

namespace {
constexpr int kMeterCategory = 1;
constexpr int kNameStepTag = 1;
constexpr double kButtonHeight = 30;
}  // namespace

WelcomeView::WelcomeView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kHeaderText), screen::text(kSubHeaderText),
                      screen::state().welcomeSubHeaderHeight()) {
  initialiseAllComponent(frame);
  // The page holds nothing to save: it can always be left.
  screen::state().setBViewCanChange(true);
}

void WelcomeView::initialiseAllComponent(const kit::Rect& frame) {
  GlobalVariableClass& gv = screen::state();
  const double w = frame.width, h = frame.height, tw = gv.twentyPixelMeasure();
  // There may be no shell, and then the two menu items are simply left as they are.
  if (ScreenShell* shell = ScreenShell::shared()) {
    shell->setExportDataMenuEnableState(true);
    shell->setSaveBackUpDataMenuEnableState(true);
  }
  makeCommonParts();
  addHeaderAndLine();

  setUpButton_ = std::make_shared<CustomButton>(
      kit::Rect(tw, subHeaderPosition().y - tw - kButtonHeight, gv.setupButtonWidth(), kButtonHeight));
  setUpButton_->setTitle(screen::text(kSetUpText));
  setUpButton_->setFont(toKitFont(gv.textFontBoldWithSize12()));
  setUpButton_->setAction([this](kit::Control&) { setUpButtonAction(); });
  backGroundBox().addSubview(setUpButton_);
  addOnlineSupport();

  objMeterView_ = addMeterBox({w * 0.657210401891253, h * 0.25, w * 0.3, h * 0.7}, MeterControl::kNotSetUp,
                              [] { meterBoxButtonAction(); });
}

// Category 1 with tag 1 reaches MeterAction through the builder that ActionMap installs, and opens
// the name step.
void WelcomeView::setUpButtonAction() { Controller::sharedController().execute(kMeterCategory, kNameStepTag); }
