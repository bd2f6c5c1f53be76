#pragma once
// The 40-point status bar along the bottom of every screen: a grey footer band holding, at its
// right, a blue status box with a small picture of the attached meter, a status picture and a
// one-line status text, plus the save-to-meter and cancel-changes buttons that the meter editors
// show while they hold unsaved changes. Each screen model makes its own bar; the meter watch,
// the editors and the backup screens switch it between its twelve statuses.
#include <memory>
#include <string>

#include "CustomBox.h"
#include "CustomButton.h"
#include "ImageView.h"
#include "Label.h"
#include "ScreenView.h"

enum StatusBarStatus {
  kStatusMeterDisconnected = 1,
  kStatusSaving = 2,
  kStatusCancelled = 3,
  kStatusOutOfSync = 4,
  kStatusConnectedWithChecks = 5,
  kStatusClockDiffers = 6,
  kStatusNoMeter = 7,
  kStatusUnsavedChanges = 8,
  kStatusSavingCancelled = 9,
  kStatusSavingComplete = 10,
  kStatusMeterConnected = 11,
  // A save to the meter did not go through; shown while the alert that says why is up.
  kStatusSavingFailed = 12,
};

class MyStatusBar : public ScreenView {
 public:
  MyStatusBar();

  // The rectangle the bar is built in: {0, 0, screen width, 2 x twentyPixelMeasure}.
  void setMyStatusBarRect(const kit::Rect& rect) { myStatusBarRect_ = rect; }
  // Builds the bar and shows `status`.
  void createMystatusBar(int status);
  // Switches to a status 1-12; any other value changes nothing.
  void changeStatus(int status);
  // The status shown last (0 before the bar is built).
  int status() const { return status_; }

  CustomButton& saveToMeter_button() const { return *saveToMeter_button_; }
  CustomButton& cancelChanges_button() const { return *cancelChanges_button_; }
  CustomBox& Footerbar() const { return *footerbar_; }
  CustomBox& MeterstatusBar() const { return *meterstatusBar_; }
  kit::Label& meterstatus() const { return *meterstatus_; }
  // The status picture's file name and the text's string id shown last (0: none yet).
  const std::string& statusPictureName() const { return statusPictureName_; }
  int statusTextId() const { return statusTextId_; }
  // The meter picture's file name ("" when the bar has none).
  const std::string& meterPictureName() const { return meterPictureName_; }
  // Puts the two buttons on the bar whatever the status (the report preference screens).
  void showButtons();

  void render(kit::Window& window) override;
  void removeFromWindow() override;
  bool isScreenFrame() const override { return true; }

 private:
  void createBoxesAndButtons();
  void createPicturesAndText(int status);
  void showStatus(const std::string& picture, int textId);
  // Rule A / rule B of the connected statuses.
  void showConnectedStatus(bool withButtons);

  kit::Rect myStatusBarRect_;
  std::shared_ptr<CustomBox> footerbar_, meterstatusBar_;
  std::shared_ptr<kit::ImageView> meterImageView_, imageview_;
  std::shared_ptr<kit::Label> meterstatus_;
  std::shared_ptr<CustomButton> saveToMeter_button_, cancelChanges_button_;
  std::string statusPictureName_, meterPictureName_;
  int statusTextId_ = 0;
  int status_ = 0;
};
