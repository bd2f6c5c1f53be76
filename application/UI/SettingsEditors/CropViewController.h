#pragma once
// The My Picture crop window: an application-modal window of 400 x 570 points in which the user
// opens a picture file (Choose, or a click in the frame; the open panel runs as a sheet on the
// window), zooms it with the slider or the minus and plus buttons, drags it under the frame and
// presses Set Picture. The framed part then becomes the custom theme bitmap and its preview, and
// the caller gets the grey picture through setMyPictureImage; when they cannot be kept, an alert
// says so and the window stays with its picture (PictureNotKeptAlert). Cancel and the window's close
// button both hand it nothing (null), so the caller always learns how the window ended.
#include <memory>
#include <string>

#include "AlertBox.h"
#include "Button.h"
#include "CropView.h"
#include "CustomButton.h"
#include "Image.h"
#include "Slider.h"
#include "Window.h"

// The object that gets the result of the crop window.
class CropViewCaller {
 public:
  virtual ~CropViewCaller() = default;
  // The grey picture set, or null when the window was cancelled or closed.
  virtual void setMyPictureImage(std::shared_ptr<kit::Image> picture) = 0;
};

class CropViewController : public kit::WindowDelegate, public CropView::Owner {
 public:
  static constexpr double kWindowWidth = 400;
  static constexpr double kWindowHeight = 570;
  // The slider's range stands for the zoom 1.0 to 2.5; the minus and plus buttons step it.
  static constexpr double kSliderMin = 0.5;
  static constexpr double kSliderMax = 2.0;
  static constexpr double kSliderStep = 0.005;

  CropViewController();
  ~CropViewController() override;
  CropViewController(const CropViewController&) = delete;
  CropViewController& operator=(const CropViewController&) = delete;

  // Builds the window and runs it modally; returns once it has ended.
  void showCropWindow(CropViewCaller* caller);
  bool isOpen() const { return modalRunning_; }

  // The open panel (files of a picture type, in the home folder) as a sheet on the window.
  void openPanel() override;

  kit::Window* cropWindow() const { return cropWindow_.get(); }
  CropView& cropView() const { return *objCropView_; }
  CustomButton& chooseButton() const { return *chooseButton_; }
  CustomButton& setPictureButton() const { return *setPictureButton_; }
  CustomButton& cancelButton() const { return *cancelButton_; }
  kit::Button& minusButton() const { return *minusButton_; }
  kit::Button& plusButton() const { return *plusButton_; }
  kit::Slider& slider() const { return *slider_; }
  // The alert that tells why a chosen file gave no picture (null before one was refused).
  AlertBox* pictureRefusedAlert() const { return refusedAlert_.get(); }
  // The alert that tells Set Picture could not keep the picture (null before one failed).
  AlertBox* pictureNotKeptAlert() const { return notKeptAlert_.get(); }
  // A chosen file is being decoded; the window answers meanwhile, Set Picture and zoom are off.
  bool isDecoding() const { return decoding_; }

  bool windowShouldClose(kit::Window& window) override;
  void windowWillClose(kit::Window& window) override;

 private:
  void addAllSubViews();
  bool isImageConfigured();
  void setPictureButtonAction();
  void cancelButtonAction();
  void sliderMoved();
  void stepSlider(double by);
  void imageAddedToView();
  // Starts decoding the chosen file off the main thread; the last choice made wins.
  void decodeChosenPicture(const std::string& path);
  void chosenPictureDecoded(std::shared_ptr<kit::Image> picture, const std::string& reason);
  void enableZoom(bool enabled);
  // Tells the user why the chosen file gave no picture.
  void showPictureRefused(const std::string& reason);
  // Closes the window's alerts that are still up.
  void closeAlerts();
  // Ends the modal loop and hides the window; the caller gets `picture` (null: nothing set).
  void end(std::shared_ptr<kit::Image> picture);
  // The same once the loop has ended by itself.
  void finish(std::shared_ptr<kit::Image> picture);

  CropViewCaller* callerObject_ = nullptr;
  std::unique_ptr<kit::Window> cropWindow_;
  std::shared_ptr<CustomButton> chooseButton_, setPictureButton_, cancelButton_;
  std::shared_ptr<kit::Button> minusButton_, plusButton_;
  std::shared_ptr<kit::Slider> slider_;
  std::shared_ptr<CropView> objCropView_;
  std::unique_ptr<AlertBox> refusedAlert_, notKeptAlert_;
  bool modalRunning_ = false;
  bool decoding_ = false;
  // Tells each decode apart: a decode that a later choice or the window's end overtook is dropped.
  unsigned decodeTicket_ = 0;
  // Expires with the controller: a panel answered after the window went changes nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
