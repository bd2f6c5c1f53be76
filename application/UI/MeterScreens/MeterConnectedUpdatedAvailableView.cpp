/*
 * Lays out the update message, its button and the meter box, and handles the button. The
 * constructor only passes texts and frames to the base class;
 * createMeterConnectedUpdateAvailableView must follow, because it makes the parts that the
 * accessors dereference. A press goes to updateDetailView, which starts an online test and
 * returns; the test's callback then opens either the update window or an alert and keeps it in a
 * member.
 */
#include "MeterConnectedUpdatedAvailableView.h"

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "UpdateManager.h"
#include "UpdateNotice.h"

namespace {
constexpr int kSubHeaderText = 1341;
constexpr int kLegacySubHeaderText = 2002;
constexpr double kSubHeaderHeight = 40;
constexpr double kPictureSize = 70;
// The software update window's frame as this screen opens it.
const kit::Rect kUpdateViewFrame(300, 145, 500, 360);

}  // namespace

MeterConnectedUpdatedAvailableView::MeterConnectedUpdatedAvailableView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kTitleText),
                      screen::text(screen::state().isLegacy() ? kLegacySubHeaderText : kSubHeaderText),
                      kSubHeaderHeight) {
  placeLineAndHelp({screen::state().twentyPixelMeasure(), frame.height * 0.26, frame.width * 0.56, 2},
                   frame.width * 0.557919621749409);
  screen::state().setBViewCanChange(true);
}

MeterConnectedUpdatedAvailableView::~MeterConnectedUpdatedAvailableView() = default;

// The label is already in the background box when it is returned; callers only store it.
std::shared_ptr<CustomLabel> MeterConnectedUpdatedAvailableView::label(const kit::Rect& frame, int textId,
                                                                       const AppFont& font, const AppColor& color) {
  auto made = std::make_shared<CustomLabel>(frame, screen::text(textId));
  made->setFont(toKitFont(font));
  made->setTextColor(toKitColor(color));
  backGroundBox().addSubview(made);
  return made;
}

void MeterConnectedUpdatedAvailableView::createMeterConnectedUpdateAvailableView(const kit::Size& size) {
  GlobalVariableClass& gv = screen::state();
  const double w = size.width, h = size.height;
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  // Read once, so the header and the footer always speak of the same case. The description text is
  // the same for both.
  const bool recovery = UpdateManager::sharedManager().updateFlag() == UpdateManager::kMeterAsksForRecovery;
  makeCommonParts();
  addHeaderAndLine();

  // Positions count upwards, so lower parts subtract from the part above. With the sub-title at y
  // 400 and tw 20 the picture lies from 310 to 380, 20 below it.
  const kit::Rect picture(tw, subHeaderPosition().y - tw - kPictureSize, kPictureSize, kPictureSize);
  updateImage_ = std::make_shared<kit::ImageView>(picture, loadBundleImage("Update.png"));
  backGroundBox().addSubview(updateImage_);

  const double messageX = picture.maxX() + tw;
  // The header's top lines up with the picture's top. Subtracting maxX from 472 fixes the right
  // edge at 472 + tw: with tw 20 the picture ends at 90, and the text runs from 110 to 492.
  const kit::Rect header(messageX, picture.maxY() - 20, 472 - picture.maxX(), 20);
  message_header_ = label(header, recovery ? kRecoveryHeaderText : kUpdateHeaderText, gv.textFontBoldWithSize16(),
                          gv.headerTextColor());
  addOnlineSupport();
  // Footer, description and button each hang from the y of the part above, so a change of one
  // height moves everything below it.
  const kit::Rect footer(messageX, header.y - tn / 2 - gv.message_footerHeight(), header.width, gv.message_footerHeight());
  message_footer_ = label(footer, recovery ? kRecoveryFooterText : kUpdateFooterText, gv.instructionBoldTextFont(),
                          gv.informativeTextColor());
  const kit::Rect description(messageX, footer.y - gv.message_descriptionHeight(), header.width,
                              gv.message_descriptionHeight());
  message_description_ = label(description, kDescriptionText, gv.instructionTextFont(), gv.informativeTextColor());

  updateButton_ = std::make_shared<CustomButton>(
      kit::Rect(description.x - 3, description.y - tw - 30, gv.showDetailsButtonWidth(), 30));
  updateButton_->setTitle(screen::text(kUpdateButtonText));
  updateButton_->setFont(toKitFont(gv.textFontBoldWithSize12()));
  updateButton_->setBrownButton(true);
  // The handler holds a plain `this`, so the button must not be pressed once the view is gone.
  updateButton_->setAction([this](kit::Control&) { updateDetailView(); });
  backGroundBox().addSubview(updateButton_);

  objMeterView_ = std::make_shared<MeterControl>();
  // Fractions of the given size let the meter box grow with the view, unlike the fixed sizes of
  // the message column.
  objMeterView_->setMeterControlMainBoxRect({w * 0.657210401891253, h * 0.25, w * 0.3, h * 0.7});
  objMeterView_->createMeterBox(w, MeterControl::kNormal);
  objMeterView_->addMeterControl(backGroundBox());
  objMeterView_->setActionForprofile_Button([] { meterBoxButtonAction(); });
}

// The online test runs on a worker thread (with a time-out), so the window stays responsive;
// a second press while it runs does nothing.
void MeterConnectedUpdatedAvailableView::updateDetailView() {
  // These checks must come before onlineTest_ is assigned, since the assignment destroys the
  // former checker, which may still be running.
  if (kit::Application::shared().modalWindow() != nullptr || testingConnection() ||
      SoftwareUpdateView::anyInstallRunning())
    return;
  // The checker lives in a member because the test goes on after this call returns, and
  // testingConnection() asks it whether it is running.
  onlineTest_ = std::make_unique<UpdateChecker>();
  onlineTest_->connectedToInternet([this](bool online) {
    if (online) {
      updateView_ = SoftwareUpdateView::open(kUpdateViewFrame);
    } else {
      alert_ = UpdateNotice::show(kNoConnectionText);
    }
  });
}

void MeterConnectedUpdatedAvailableView::profileButtonAction() { meterBoxButtonAction(); }
