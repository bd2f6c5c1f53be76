#include "PersonalizationView.h"

#include <mutex>

#include "AlertBox.h"
#include "AppConfig.h"
#include "CustomThemeFiles.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MeterWriteStage.h"
#include "PictureFile.h"
#include "PictureNotKeptAlert.h"
#include "ScreenContext.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

constexpr int kHeaderText = 1122;
constexpr int kSubHeaderText = 1292;
constexpr int kDefaultText = 1198;
constexpr int kMyPictureText = 1538;
constexpr int kPictureName = 9551;  // "Picture %@": a stock picture's tile for screen readers
constexpr int kTilesInARow = 4;
constexpr int kRows = 5;
// The My Picture tile takes clicks again this long after the crop window closed.
constexpr double kReenableSeconds = 1.0;

const char* const kIdentifiers[PersonalizationView::kTileCount] = {
    "MyPicture", "iconOne",      "iconTwo",      "iconThree",   "iconFour",   "iconFive",
    "iconSix",   "iconSeven",    "iconEight",    "iconNine",    "iconTen",    "iconEleven",
    "iconTwelve", "iconThirteen", "iconFourteen", "iconFifteen", "iconSixteen", "Default"};

// The meter's active theme; its own picture, when it holds one, becomes My Picture's files.
// `written` says why a picture the meter holds could not be written.
int takeMeterTheme(CustomThemeFiles::Written& written) {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *screen::state().readMeterData();
  stDeviceObject::sharedDevObj().copyFrom(priv);
  if (CustomThemeFiles::holdsPicture(priv)) written = CustomThemeFiles::writeFromDevice(priv);
  return priv.nActiveThemeNumber_$actthm;
}

}  // namespace

PersonalizationView::PersonalizationView(const kit::Rect& frame)
    : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag}) {
  GlobalVariableClass& gv = screen::state();
  const double t = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  labelHeader_ = std::make_shared<CustomLabel>(header, screen::text(kHeaderText));
  labelHeader_->setFont(toKitFont(gv.headerFont()));
  labelHeader_->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(labelHeader_);
  labelSubHeader_ = std::make_shared<CustomLabel>(kit::Rect{t, header.y - ten - 36, frame.width * 0.9, 36},
                                                  screen::text(kSubHeaderText));
  labelSubHeader_->setFont(toKitFont(gv.instructionTextFont()));
  labelSubHeader_->setTextColor(toKitColor(gv.informativeTextColor()));
  addSubview(labelSubHeader_);
  CustomThemeFiles::Written written;
  const int meterTheme = takeMeterTheme(written);
  createTiles({t, t, 778, labelSubHeader_->frame().y - 2 * t});
  iSelectedIconIndex_ = iPreviouslySelectedImage_ = meterTheme;
  setAllReport(false);
  setSelectIcon();
  if (!written) tellPictureNotKept(written);
}

// The screen works on without the files: the person learns why My Picture lacks the meter's
// picture and that nothing else is lost.
void PersonalizationView::tellPictureNotKept(const CustomThemeFiles::Written& why) {
  notKeptAlert_ = PictureNotKeptAlert::show(PictureNotKeptAlert::kMeterPicture, why);
}

PersonalizationView::~PersonalizationView() {
  if (enableTimer_) enableTimer_->invalidate();
}

void PersonalizationView::createTiles(const kit::Rect& area) {
  const double t = screen::state().twentyPixelMeasure(), W = area.width, H = area.height;
  personalizationIconsBox_ = std::make_shared<CustomBox>(area);
  personalizationIconsBox_->initializeUnicolor(kit::Color::white());
  personalizationIconsBox_->setLineColor(kit::Color::grey(0.702));
  personalizationIconsBox_->setLineWidth(1.0);
  personalizationIconsBox_->setBordered(true);
  addSubview(personalizationIconsBox_);

  const double tileW = (W - 4 * t - 5.5 * t * (kTilesInARow - 1)) / kTilesInARow;
  const double tileH = ((H - 3 * t) - (kRows - 1) * t) / kRows;
  const std::string folder = screen::state().imageFolderPath();
  // Row by row: Default, the sixteen stock pictures, My Picture.
  const int order[kTileCount] = {kDefaultTheme, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, kMyPictureTheme};
  for (int i = 0; i < kTileCount; ++i) {
    const int theme = order[i];
    const double x = 2 * t + (i % kTilesInARow) * (tileW + 5.5 * t);
    const double y = H - t - tileH - (i / kTilesInARow) * (tileH + t);
    auto tile = std::make_shared<MyReportImageView>(kit::Rect{x, y, tileW, tileH});
    tile->setIdentifierForMyView(kIdentifiers[theme]);
    tile->setAccessibilityLabel(theme == kDefaultTheme     ? screen::text(kDefaultText)
                                : theme == kMyPictureTheme ? screen::text(kMyPictureText)
                                                           : localizedFormat(screen::text(kPictureName), {std::to_string(theme)}));
    if (theme == kDefaultTheme) {
      tile->setInfoTextString(screen::text(kDefaultText));
      tile->setBDrawTextOnly(true);
    } else if (theme == kMyPictureTheme) {
      tile->setInfoTextString(screen::text(kMyPictureText));
      // The preview is a PNG of ours, and is decoded as nothing else.
      const std::string preview = CustomThemeFiles::existingPreviewPath();
      std::shared_ptr<kit::Image> picture = preview.empty() ? nullptr : kit::PictureFile::load(preview, kit::PictureFile::Kind::Png);
      tile->setBDrawTextOnly(picture == nullptr);
      tile->setImageUnselected(std::move(picture));
      tile->setBSettingLabelEndabled(true);
      tile->setEditButtonAction([this] { iconMyPictureEditClicked(); });
    } else {
      tile->setImageForSelected(folder + "/hs" + std::to_string(theme) + ".JPG");
    }
    tile->setDelegateToMyView(this);
    personalizationIconsBox_->addSubview(tile);
    tiles_[static_cast<size_t>(theme)] = tile;
  }
}

int PersonalizationView::themeOf(const std::string& identifier) {
  for (int theme = 0; theme < kTileCount; ++theme)
    if (identifier == kIdentifiers[theme]) return theme;
  return -1;
}

void PersonalizationView::setAllReport(bool selected) {
  for (const auto& tile : tiles_) tile->setReportSelected(selected);
}

void PersonalizationView::setSelectIcon() {
  if (iSelectedIconIndex_ >= 0 && iSelectedIconIndex_ < kTileCount) tile(iSelectedIconIndex_).setReportSelected(true);
}

// A click on the tile already chosen changes nothing. Without a picture, a click on My Picture
// opens the crop window to make one; the picture made chooses My Picture (setMyPictureImage).
void PersonalizationView::mouseClickedInReport(MyReportImageView& clicked) {
  setAllReport(false);
  clicked.setReportSelected(true);
  const int theme = themeOf(clicked.identifier());
  if (theme != kMyPictureTheme) {
    takeChoice(iSelectedIconIndex_, theme);
    iPreviouslySelectedImage_ = theme;
    return;
  }
  iPreviouslySelectedImage_ = iSelectedIconIndex_;
  objCropViewController_ = std::make_unique<CropViewController>();
  if (!CustomThemeFiles::existingBitmapPath().empty()) {
    takeChoice(iSelectedIconIndex_, static_cast<int>(kMyPictureTheme));
    return;
  }
  MyReportImageView& myPicture = tile(kMyPictureTheme);
  myPicture.setReportSelected(false);
  myPicture.setEnabled(false);
  objCropViewController_->showCropWindow(this);
  if (iSelectedIconIndex_ == kMyPictureTheme) myPicture.setReportSelected(true);
  if (enableTimer_) enableTimer_->invalidate();
  enableTimer_ = kit::Timer::scheduled(kReenableSeconds, false, [this](kit::Timer&) { tile(kMyPictureTheme).invokeSetEnabled(); });
}

// The crop window's answer tells whether anything changed.
void PersonalizationView::iconMyPictureEditClicked() {
  objCropViewController_ = std::make_unique<CropViewController>();
  objCropViewController_->showCropWindow(this);
}

// A picture made is a change, also when My Picture was chosen already; none puts the choice back.
void PersonalizationView::setMyPictureImage(std::shared_ptr<kit::Image> picture) {
  if (picture != nullptr) {
    MyReportImageView& myPicture = tile(kMyPictureTheme);
    myPicture.setBDrawTextOnly(false);
    myPicture.setImageUnselected(std::move(picture));
    myPicture.setNeedsDisplay();
    iSelectedIconIndex_ = kMyPictureTheme;
    markChanged();
    return;
  }
  setAllReport(false);
  takeChoice(iSelectedIconIndex_, iPreviouslySelectedImage_);
  setSelectIcon();
}

void PersonalizationView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

// With My Picture, a bitmap that is missing or not one the meter takes fails the save: nothing
// is sent and the save's failure alert tells the user.
int PersonalizationView::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  {
    MeterWriteStage stage({kMeterCmmdSetActiveTheme});
    stDeviceObject& priv = stage.device();
    if (iSelectedIconIndex_ == kMyPictureTheme) {
      std::string reason;
      if (!CustomThemeFiles::loadIntoDevice(priv, reason)) {
        eprintf(1, "Custom theme not sent: %s\n", reason.c_str());
        return -1;
      }
      stage.addCommands({kMeterCmmdSetCustomTheme});
    }
    priv.nActiveThemeNumber_$actthm = iSelectedIconIndex_;
    stage.request();
  }
  return gv.writePersonalization();
}
