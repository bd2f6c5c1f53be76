/*
 * Runs the crop window from building it to telling the caller how it ended. showCropWindow makes
 * the window and its views afresh, then blocks in the modal loop while the buttons, the slider and
 * the window's delegate calls act on the crop view. A chosen file goes from the panel to a decode
 * off the main thread and back to the crop view, unless a newer choice or the end of the run has
 * overtaken it. Each way out reaches finish, where modalRunning_ lets only the first one report to
 * the caller.
 */
#include "CropViewController.h"

#include <cctype>
#include <cstdlib>

#include "AlertBox.h"
#include "AppConfig.h"
#include "Application.h"
#include "BundleImages.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "CustomThemeFiles.h"
#include "FilePanel.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "PanelTexts.h"
#include "PictureNotKeptAlert.h"
#include "ScreenContext.h"
#include "TextCase.h"

namespace {

// These numbers are ids for screen::text, which returns the wording to show.
constexpr int kTitleText = 1187;
constexpr int kChooseText = 1049;
constexpr int kSetPictureText = 1266;
constexpr int kCancelText = 1042;
constexpr int kZoomText = 1539;
constexpr int kDragText = 1087;
// What screen readers call the zoom's picture buttons and its slider.
constexpr int kZoomOutName = 9592, kZoomInName = 9593, kZoomName = 9594;
constexpr int kNoPictureText = 1538;
constexpr int kPanelTitleText = 1538;  // "My Picture": the crop window has a title of its own
constexpr int kPanelPromptText = 1253;
constexpr int kOkText = 1202;
constexpr const char* kPictureRefusedText = "This picture cannot be used.";
// There is no resize flag here, and addAllSubViews places the views once with fixed frames, so a
// window that could change size would need its layout worked out again.
constexpr unsigned kWindowStyle = kit::Window::Titled | kit::Window::Closable | kit::Window::Miniaturizable;
constexpr double kButtonHeight = 30;
constexpr double kZoomButtonSize = 20;
// Held, the zoom buttons repeat after half a second, then every 25 ms.
constexpr double kRepeatDelay = 0.5;
constexpr double kRepeatInterval = 0.025;

std::string homeFolder() {
  // std::getenv returns null when HOME is not set, and a std::string must not be built from null.
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

CropViewController::CropViewController() = default;

CropViewController::~CropViewController() {
  // The window was given this object as its delegate, and the members are destroyed only after
  // this body, so the link is cut first to keep a late window event from reaching a controller
  // that is going away.
  if (cropWindow_) cropWindow_->setDelegate(nullptr);
}

void CropViewController::showCropWindow(CropViewCaller* caller) {
  // A second call during a run would replace the window the modal loop is using. It is ignored,
  // and its caller is neither stored nor told anything.
  if (modalRunning_) return;
  callerObject_ = caller;
  kit::Rect frame{0, 0, kWindowWidth, kWindowHeight};
  // The 400 by 570 points are the outer frame. The window is built from the content rectangle
  // derived from it, which is why the layout reads contentRect instead of these constants.
  cropWindow_ = std::make_unique<kit::Window>(kit::Window::contentRectForFrameRect(frame, kWindowStyle), kWindowStyle);
  cropWindow_->setDelegate(this);
  cropWindow_->setTitle(screen::text(kTitleText));
  cropWindow_->center();
  addAllSubViews();
  // Set before the loop starts, because openPanel, end and finish return at once while it is
  // false.
  modalRunning_ = true;
  cropWindow_->makeKeyAndOrderFront();
  // The keyboard on the window's first control, which a screen reader then names.
  cropWindow_->giveKeyboardToFirstControl();
  // Blocks until the run ends. If a button or the close box ended it, finish has already run
  // inside the loop, and the call below finds modalRunning_ false and does nothing.
  kit::Application::shared().runModalForWindow(*cropWindow_);
  // However the loop ended, the caller learns of it.
  finish(nullptr);
}

// Lays the window out from the bottom up, each row taking its y from the top edge of the one
// below: buttons at 20, the first separator at 20 + 30 + 20 = 70, then the zoom row, the second
// separator, the drag text and the crop view. Changing one height therefore moves all that stands
// above it.
void CropViewController::addAllSubViews() {
  GlobalVariableClass& gv = screen::state();
  const double t = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure(), bw = gv.setPictureButtonWidth();
  const bool layout5 = gv.iApplicationLanguage() == 5;
  const double e = gv.iRealApplicationLanguage() == 16 ? 14 : 0;
  const double Wc = cropWindow_->contentRect().width, Hc = cropWindow_->contentRect().height;
  kit::View& root = cropWindow_->contentView();

  auto button = [&](const kit::Rect& frame, int title, bool brown) {
    auto b = std::make_shared<CustomButton>(frame);
    b->setTitle(screen::text(title));
    b->setFont(toKitFont(gv.textFontBoldWithSize12()));
    b->setBrownButton(brown);
    root.addSubview(b);
    return b;
  };
  chooseButton_ = button({t, 20, layout5 ? bw - 20 : bw, kButtonHeight}, kChooseText, true);
  chooseButton_->setAction([this](kit::Control&) { openPanel(); });
  // The extra e is taken off x and added to the width, so the right edge stays at Wc - t while the
  // button grows to the left.
  setPictureButton_ = button({Wc - bw - t - e, 20, bw + e, kButtonHeight}, kSetPictureText, false);
  setPictureButton_->setAction([this](kit::Control&) { setPictureButtonAction(); });
  // Placed from Set Picture's left edge, so it follows when that button widens. The usual width of
  // bw - 10 leaves a gap of 10 between the two; layout5 uses the full bw and leaves none.
  cancelButton_ = button({setPictureButton_->frame().x - bw, 20, layout5 ? bw : bw - 10, kButtonHeight}, kCancelText, true);
  cancelButton_->setAction([this](kit::Control&) { cancelButtonAction(); });
  setPictureButton_->setKeyEquivalent(kit::Key::Return);
  cancelButton_->setKeyEquivalent(kit::Key::Escape);

  auto separator = [&](double x, double y) {
    auto box = std::make_shared<CustomBox>(kit::Rect{x, y, Wc - 40, 2});
    box->initializeUnicolor(kit::Color::grey(0.75));
    root.addSubview(box);
    return box;
  };
  auto label = [&](const kit::Rect& frame, int id) {
    auto l = std::make_shared<CustomLabel>(frame, screen::text(id));
    l->setFont(toKitFont(gv.textFontWithSize12()));
    l->setTextColor(kit::Color::grey(0.5));
    l->setAlignment(kit::TextAlignment::Center);
    l->setDrawsBackground(false);
    root.addSubview(l);
    return l;
  };
  const auto firstSeparator = separator(t, 20 + kButtonHeight + 20);
  const auto zoomLabel = label({t, firstSeparator->frame().maxY() + ten, Wc - 40, 18}, kZoomText);

  const double zoomY = zoomLabel->frame().maxY() + ten;
  auto zoomButton = [&](double x, const char* picture, double step) {
    auto b = std::make_shared<kit::Button>(kit::Rect{x, zoomY, kZoomButtonSize, kZoomButtonSize});
    b->setImage(loadBundleImage(picture));
    b->setImagePosition(kit::ImagePosition::ImageOnly);
    b->setBordered(false);
    b->setContinuous(true);
    b->setPeriodicDelay(kRepeatDelay, kRepeatInterval);
    // The step is captured by value because the action runs long after this helper has returned.
    b->setAction([this, step](kit::Control&) { stepSlider(step); });
    root.addSubview(b);
    return b;
  };
  minusButton_ = zoomButton(0.2 * Wc, "Minus.png", -kSliderStep);
  minusButton_->setAccessibilityLabel(screen::text(kZoomOutName));
  plusButton_ = zoomButton(0.8 * Wc, "Plus.png", kSliderStep);
  plusButton_->setAccessibilityLabel(screen::text(kZoomInName));
  // The slider fills the space between the two buttons with 5 points free on each side. With Wc at
  // 400, minus ends at 100 and plus starts at 320, so the slider starts at 105 and is 210 wide.
  const double sliderX = minusButton_->frame().maxX() + 5;
  slider_ = std::make_shared<kit::Slider>(kit::Rect{sliderX, zoomY, plusButton_->frame().x - 5 - sliderX, 20}, kSliderMin,
                                          kSliderMax, kSliderMin);
  slider_->setAction([this](kit::Control&) { sliderMoved(); });
  slider_->setAccessibilityLabel(screen::text(kZoomName));
  root.addSubview(slider_);

  const auto secondSeparator = separator(20, zoomY + kZoomButtonSize + ten);
  const auto dragLabel = label({0.2 * Wc, secondSeparator->frame().maxY(), 0.6 * Wc, 25}, kDragText);
  const double cropY = dragLabel->frame().maxY() + 30;
  // The crop view takes the height that is left, up to 20 points below the top of the content.
  objCropView_ = std::make_shared<CropView>(kit::Rect{0.2 * Wc + 10, cropY, 0.6 * Wc, Hc - 20 - cropY});
  objCropView_->setInfoTextString(screen::text(kNoPictureText));
  objCropView_->setAnObject(this);
  root.addSubview(objCropView_);

  // Must come last: isImageConfigured uses the crop view and Set Picture, and enableZoom uses both
  // zoom buttons and the slider, so all of them have to exist.
  enableZoom(isImageConfigured());
}

// The preview of the picture set before is the starting picture.
bool CropViewController::isImageConfigured() {
  const std::string preview = CustomThemeFiles::existingPreviewPath();
  bool configured = false;
  if (!preview.empty()) {
    objCropView_->setImagePath(preview, kit::PictureFile::Kind::Png);
    // The preview is loaded here directly, with the result known at once, so no ticket is needed
    // as it is for a chosen file. An empty path or a failed load leaves Set Picture off and the
    // text showing.
    configured = objCropView_->imageAdd();
  }
  setPictureButton_->setEnabled(configured);
  objCropView_->setBDrawTextOnly(!configured);
  return configured;
}

void CropViewController::enableZoom(bool enabled) {
  minusButton_->setEnabled(enabled);
  plusButton_->setEnabled(enabled);
  slider_->setEnabled(enabled);
}

void CropViewController::openPanel() {
  if (!modalRunning_) return;
  kit::FilePanel panel = kit::FilePanel::openPanel();
  kit::FilePanelRequest& request = panel.request();
  request.canChooseFiles = true;
  request.canChooseDirectories = false;
  request.allowsMultipleSelection = false;
  // Both spellings name the same picture type, the only one taken from the panel.
  request.allowedTypes = {"jpg", "jpeg"};
  panelTexts::apply(request, kPanelTitleText, kPanelPromptText);
  request.directory = homeFolder();
  std::weak_ptr<int> alive = alive_;
  panel.beginSheetModalForWindow(*cropWindow_, [this, alive](const kit::FilePanelResult& result) {
    // The expiry test has to stay first, since the other tests read members that are gone once the
    // controller is destroyed.
    if (alive.expired() || !modalRunning_ || !result.ok || result.path().empty()) return;
    decodeChosenPicture(result.path());
  });
}

void CropViewController::decodeChosenPicture(const std::string& path) {
  objCropView_->setImagePath(path, kit::PictureFile::Kind::Jpeg);
  // The picture shown before cannot be set or zoomed while it is being replaced.
  enableZoom(false);
  setPictureButton_->setEnabled(false);
  decoding_ = true;
  // The first choice gets ticket 1 and a second one ticket 2; when the first decode then answers,
  // 1 no longer equals decodeTicket_ and its picture is dropped.
  const unsigned ticket = ++decodeTicket_;
  std::weak_ptr<int> alive = alive_;
  kit::PictureFile::loadOffMainThread(
      path, kit::PictureFile::Kind::Jpeg,
      [this, alive, ticket](std::shared_ptr<kit::Image> picture, const std::string& reason) {
        if (alive.expired() || ticket != decodeTicket_ || !modalRunning_) return;
        chosenPictureDecoded(std::move(picture), reason);
      });
}

void CropViewController::chosenPictureDecoded(std::shared_ptr<kit::Image> picture, const std::string& reason) {
  decoding_ = false;
  // Noted before the move below, which leaves picture empty.
  const bool taken = picture != nullptr;
  objCropView_->imageDecoded(std::move(picture), reason);
  if (taken) {
    imageAddedToView();
    return;
  }
  // A file that is no picture leaves nothing to set; the window stays usable.
  enableZoom(false);
  setPictureButton_->setEnabled(false);
  objCropView_->setBDrawTextOnly(true);
  showPictureRefused(reason);
}

void CropViewController::showPictureRefused(const std::string& reason) {
  refusedAlert_ = std::make_unique<AlertBox>(kit::Rect(0, 0, 420, 160));
  const std::string detail = textcase::upperFirst(reason, screen::text(1000));
  refusedAlert_->createMyAlertBoxWithButton(1, kPictureRefusedText, detail + ".", screen::text(kOkText), "", "", false);
  AlertBox* alert = refusedAlert_.get();
  // The plain pointer is enough because the action is stored in the very alert it closes, and
  // refusedAlert_ owns that alert.
  alert->setAction_FirstButton([alert] { alert->closeAlertBox(); });
  alert->beginAlertBox();
}

void CropViewController::closeAlerts() {
  for (AlertBox* alert : {refusedAlert_.get(), notKeptAlert_.get()}) {
    if (alert != nullptr && alert->isOpen()) alert->closeAlertBox();
  }
}

void CropViewController::imageAddedToView() {
  enableZoom(true);
  setPictureButton_->setEnabled(true);
  objCropView_->setBDrawTextOnly(false);
  // Puts the slider at its low end, the position that sliderMoved turns into CropView::kMinZoom.
  slider_->setValue(kSliderMin);
  objCropView_->setNeedsDisplay();
}

// Shifts the slider's range onto the zoom's: 0.5 gives 1.0, 1.25 gives 1.75 and 2.0 gives 2.5.
void CropViewController::sliderMoved() { objCropView_->setZoomValue(slider_->value() - kSliderMin + CropView::kMinZoom); }

void CropViewController::stepSlider(double by) {
  slider_->setValue(slider_->value() + by);
  sliderMoved();
}

void CropViewController::setPictureButtonAction() {
  const CustomThemeFiles::Written written = objCropView_->saveCropedImageToFile();
  if (!written) {
    // Nothing was kept: the window stays, with its picture, for another try or Cancel.
    notKeptAlert_ = PictureNotKeptAlert::show(PictureNotKeptAlert::kSetPicture, written);
    return;
  }
  // The picture has to be reported before the window closes. Closing can lead to end(nullptr)
  // through the delegate, which would tell the caller that nothing was set if it came first.
  end(objCropView_->cropedImage());
  cropWindow_->close();
}

void CropViewController::cancelButtonAction() {
  end(nullptr);
  cropWindow_->close();
}

bool CropViewController::windowShouldClose(kit::Window&) {
  end(nullptr);
  return true;
}

// Covers a close that did not ask windowShouldClose first. After any other ending, end returns at
// once.
void CropViewController::windowWillClose(kit::Window&) { end(nullptr); }

// For endings that come from inside the loop: it aborts the loop and calls finish itself, so the
// caller hears the result while showCropWindow has not yet returned.
void CropViewController::end(std::shared_ptr<kit::Image> picture) {
  if (!modalRunning_) return;
  // Its alerts belong to the window and go first: the run aborted is then the window's.
  closeAlerts();
  kit::Application::shared().abortModal();
  finish(std::move(picture));
}

void CropViewController::finish(std::shared_ptr<kit::Image> picture) {
  if (!modalRunning_) return;
  // Cleared before the steps below, so that anything they set off that leads back here returns at
  // the test above.
  modalRunning_ = false;
  // A picture still decoding belongs to this run of the window only.
  decoding_ = false;
  // modalRunning_ alone would not stop a late decode if the window were shown again before it
  // answered; the advanced ticket does.
  ++decodeTicket_;
  closeAlerts();
  cropWindow_->orderOut();
  // The caller may be null, and then the result is simply not reported.
  if (callerObject_ != nullptr) callerObject_->setMyPictureImage(std::move(picture));
}
