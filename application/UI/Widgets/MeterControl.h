#pragma once
// The meter box of the meter status screens: the meter's picture, a status line, the patient's
// name and ID, the meter's clock and date, the model and serial number, and a button that leads
// to the meter's own settings. It is built once from the UI copy of the device data; afterwards
// only its clock row changes, once a minute, following the application's software clock.
//
// Calling order: construct; setMeterControlMainBoxRect; createMeterBox; addMeterControl with the
// view that is to hold the box; then connect the button (setActionForprofile_Button). A screen
// that shows a box enters the MeterControl in the renderer's list after its main view, so that
// the box's clock timer stops with the screen.
#include <functional>
#include <memory>
#include <string>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "ImageView.h"
#include "ScreenView.h"
#include "Timer.h"

class stDeviceObject;

class MeterControl : public ScreenView {
 public:
  // The status the owner asks for; a meter that was never set up is always shown as NotSetUp.
  enum MeterBoxStatus { kNotSetUp = 1, kNormal = 2, kClockOutOfSync = 5 };

  MeterControl() = default;
  ~MeterControl() override;

  const kit::Rect& meterControlMainBoxRect() const { return meterControlMainBoxRect_; }
  void setMeterControlMainBoxRect(const kit::Rect& rect) { meterControlMainBoxRect_ = rect; }
  // Builds the box and starts its clock; `parentWidth` is the width of the view that will hold
  // it (the name row's width depends on it).
  void createMeterBox(double parentWidth, int status);
  void addMeterControl(kit::View& view);
  // The meter-settings button (null before createMeterBox); the owner connects it.
  CustomButton* profile_Button() const { return profile_Button_.get(); }
  void setActionForprofile_Button(std::function<void()> action);
  std::shared_ptr<kit::Timer> timerMeter() const { return timerMeter_; }
  // The clock timer's tick: the clock row again from the UI copy.
  void handleTimer();
  void hidePatientID();

  // The visible box and its rows (null before createMeterBox; the model name's own line only
  // for a legacy meter with a long model name).
  CustomBox* ConnectedMeter() const { return ConnectedMeter_.get(); }
  CustomLabel* meter_Status() const { return meter_Status_.get(); }
  kit::ImageView* outOfSyncImageView() const { return outOfSyncImageView_.get(); }
  kit::ImageView* MeterControlImageView() const { return MeterControlImageView_.get(); }
  CustomLabel* label_PatientName() const { return label_PatientName_.get(); }
  CustomLabel* label_PatientID() const { return label_PatientID_.get(); }
  CustomLabel* label_MeterTime() const { return label_MeterTime_.get(); }
  CustomLabel* label_MeterDate() const { return label_MeterDate_.get(); }
  CustomLabel* label_MeterType() const { return label_MeterType_.get(); }
  CustomLabel* label_MeterName() const { return label_MeterName_.get(); }
  CustomLabel* label_Serial() const { return label_Serial_.get(); }
  CustomLabel* label_WelcomeMessage() const { return label_WelcomeMessage_.get(); }
  // The status the box shows.
  int shownStatus() const { return shownStatus_; }
  // The picture chosen for the meter (file name in the image folder).
  const std::string& pictureName() const { return pictureName_; }

  // ---- the shell's render protocol
  void render(kit::Window& window) override;
  void removeFromWindow() override;
  void stopScreenTimers() override;

  // ---- texts of the rows
  // Hour 0-23 and minute as the meter shows them: "07:03", or "12:05 AM" with a 12-hour clock.
  static std::string clockText(int hour, int minute, bool twelveHour);
  // "Mar 5, 2013" from month 1-12, day and two-digit year; a month the meter should not hold is
  // shown as its number.
  static std::string dateText(int month, int day, int year);
  // Rows of `pieceWidth`-point pieces that a text `width` points wide takes (at least one).
  static int linesFor(double width, double pieceWidth);

 private:
  std::shared_ptr<CustomLabel> makeRow(const kit::Rect& frame) const;
  void fillClockRow();
  std::string choosePicture() const;

  kit::Rect meterControlMainBoxRect_;
  const stDeviceObject* devObject_ = nullptr;
  int shownStatus_ = kNormal;
  std::string pictureName_;
  std::shared_ptr<CustomBox> ConnectedMeter_;
  std::shared_ptr<CustomLabel> meter_Status_;
  std::shared_ptr<kit::ImageView> outOfSyncImageView_;
  std::shared_ptr<kit::ImageView> MeterControlImageView_;
  std::shared_ptr<CustomLabel> label_PatientName_, label_PatientID_, label_MeterTime_, label_MeterDate_,
      label_MeterType_, label_MeterName_, label_Serial_, label_WelcomeMessage_;
  std::shared_ptr<CustomButton> profile_Button_;
  std::function<void()> profileAction_;
  std::shared_ptr<kit::Timer> timerMeter_;
};
