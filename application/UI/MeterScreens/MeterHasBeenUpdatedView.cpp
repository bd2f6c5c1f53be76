/*
 * Places the title, the sub-title, one button and the meter box, and builds the web address the
 * button opens. The constructor sets its own title and sub-title frames before it places the line
 * and the help box; createMeterHasBeenUpdatedView then makes the parts and must run before the
 * accessors are used. The address is put together only at the press, from the shared device object
 * and the update manager.
 */
#include "MeterHasBeenUpdatedView.h"

#include "AppConfig.h"
#include "AppSettings.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "URLOpener.h"
#include "UpdateAddress.h"
#include "UpdateManager.h"
#include "stDeviceObject.h"

namespace {
constexpr int kSubHeaderText = 1341;
constexpr int kLegacySubHeaderText = 2002;
constexpr int kLanguageCodeText = 1000;
constexpr double kSubHeaderHeight = 80;
constexpr double kButtonHeight = 31;
// Canadian French needs a wider button.
constexpr int kCanadianFrench = 8;

}  // namespace

MeterHasBeenUpdatedView::MeterHasBeenUpdatedView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kTitleText),
                      screen::text(screen::state().isLegacy() ? kLegacySubHeaderText : kSubHeaderText),
                      kSubHeaderHeight),
      rect_(frame) {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), titleHeight = gv.meterHasBeenUpdatedScreenHeaderHeight();
  // Stacked down from the top edge: with a frame 600 high, tw 20 and a title height of 40, the
  // title sits at y 540 and the sub-title at 440.
  headerFrame() = {tw, frame.height - tw - titleHeight, gv.labelSubHeaderWidth(), titleHeight};
  subHeaderFrame() = {tw, headerFrame().y - tw - kSubHeaderHeight, gv.labelSubHeaderWidth(), kSubHeaderHeight};
  placeLineAndHelp({tw, frame.height * 0.256965944272446, frame.width * 0.557919621749409, 2}, frame.width * 0.6);
}

void MeterHasBeenUpdatedView::createMeterHasBeenUpdatedView() {
  GlobalVariableClass& gv = screen::state();
  const double w = rect_.width, h = rect_.height, tw = gv.twentyPixelMeasure();
  makeCommonParts();
  addHeaderAndLine();

  double width = gv.showDetailsButtonWidth();
  // Application languages have their own numbering: 8 is Canadian French here, while a meter
  // language 8 is Mexican Spanish in DefaultNotes.
  if (gv.iApplicationLanguage() == kCanadianFrench) width += 20;
  showdetailsButton_ = std::make_shared<CustomButton>(
      kit::Rect(tw, subHeaderPosition().y - tw - kButtonHeight, width, kButtonHeight));
  showdetailsButton_->setTitle(screen::text(kLearnMoreText));
  showdetailsButton_->setFont(toKitFont(gv.textFontBoldWithSize12()));
  showdetailsButton_->setBrownButton(true);
  showdetailsButton_->setAction([this](kit::Control&) { showdetailsButtonAction(); });
  // The button is made even when it is not offered, so showdetailsButton() has an object to
  // return; it is then both hidden and disabled.
  if (!gv.bShowLearnMoreButton()) {
    showdetailsButton_->setHidden(true);
    showdetailsButton_->setEnabled(false);
  }
  backGroundBox().addSubview(showdetailsButton_);
  addOnlineSupport();

  objMeterView_ = std::make_shared<MeterControl>();
  objMeterView_->setMeterControlMainBoxRect({w * 0.66, h * 0.25, w * 0.3, h * 0.7});
  objMeterView_->createMeterBox(w, MeterControl::kNormal);
  objMeterView_->addMeterControl(backGroundBox());
  objMeterView_->setActionForprofile_Button([] { meterBoxButtonAction(); });
}

// Every value is percent-encoded, so that a meter text cannot change the address.
std::string MeterHasBeenUpdatedView::learnMoreLink(const stDeviceObject& ui) {
  // Without a connected meter the language id is not looked up and the link gets an empty meter
  // language.
  const std::string meterLanguage = ui.m_nIsDeviceConnected != 0 ? GlobalVariableClass::meterLanguage(ui.nLanguageID_$lang) : "";
  // The arguments run from the application's side to the meter's: host, language code, application
  // version, then meter language and meter software version. The size of the version field goes
  // along to bound its conversion.
  return UpdateAddress::learnMoreAddress(
      AppSettings::shared().productWebHost(), screen::text(kLanguageCodeText),
      UpdateManager::sharedManager().currentVersion(), meterLanguage,
      GlobalVariableClass::convertCharToString(ui.szSoftwareVer_$swver, sizeof ui.szSoftwareVer_$swver));
}

// Uses the device data as it stands at the press, which may differ from when the screen was built.
void MeterHasBeenUpdatedView::showdetailsButtonAction() { kit::URLOpener::open(learnMoreLink(stDeviceObject::sharedDevObj())); }
