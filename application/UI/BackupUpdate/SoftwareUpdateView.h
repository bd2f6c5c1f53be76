#pragma once
// The software update window: it offers the update the last check found (the application and
// the meter software sections, each with its size and its description shown as plain text),
// and its Install button downloads the package with a progress window whose Cancel ends the
// transfer, verifies it, unpacks it in the private work folder and hands it on: a meter image
// to the shell's meter firmware update, an application package saved for the user (there is no
// installer for it here), who is told where it is.
//
// The window is application-modal while it offers the update; no loop of its own waits for it,
// so its opener returns at once and the screen state machine keeps running. Install, Cancel or
// closing the window end that. The object keeps itself alive from Install until the download
// and the alert that reports its end are over, so its opener may drop it at any time.
#include <functional>
#include <memory>
#include <string>

#include "AlertBox.h"
#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "MyCheckBox.h"
#include "ProgressBar.h"
#include "ScrollView.h"
#include "SoftwareUpdateInstall.h"
#include "Timer.h"
#include "Window.h"

class UpdateManager;

class SoftwareUpdateView : public kit::WindowDelegate, public std::enable_shared_from_this<SoftwareUpdateView> {
 public:
  static constexpr int kWindowTitle = 1681;
  static constexpr int kTitleText = 1190;
  static constexpr int kExplanationText = 1131;
  static constexpr int kInstallText = 1139;
  static constexpr int kSizeText = 1787;
  static constexpr int kMeterCheckBoxText = 1840;
  static constexpr int kCancelText = 1199;
  static constexpr int kOkText = 1202;
  // The fixed texts of the alert for a download that could not be made.
  static constexpr const char* kServerAlertMessage = "The Update server is not available.";
  static constexpr const char* kServerAlertDetail = "Please contact your system administrator or try again later.";
  static constexpr const char* kServerAlertButton = "OK";

  // Builds the window for the update in the update state and shows it application-modally.
  // `frame` is the caller's (the window has a frame of its own).
  static std::shared_ptr<SoftwareUpdateView> open(const kit::Rect& frame);
  static std::shared_ptr<SoftwareUpdateView> open(const kit::Rect& frame, UpdateManager& manager);
  ~SoftwareUpdateView() override;

  // Install: hides the window, ends its modal run and starts the download.
  void downloadApplication();
  // Cancel (and closing the window): hides it and ends its modal run; nothing is changed.
  void cancelAction();
  // The meter check box.
  void checkButtonClick();
  // Cancel of the progress window: the transfer ends at once and nothing is unpacked.
  void connectCancelAction();

  void windowWillClose(kit::Window&) override;

  // ---- state, for the shell and for tests
  kit::Window& softwareUpdateWindow() const { return *softwareUpdateWindow_; }
  bool offering() const { return session_ != nullptr; }
  bool downloading() const { return install_.running(); }
  int meterUpdateCheckBoxStatus() const { return meterUpdateCheckBoxStatus_; }
  bool firmwareOnly() const { return firmwareOnly_; }
  MyCheckBox* softwareUpdateCheckBox() const { return softwareUpdateCheckBox_.get(); }
  MyCheckBox* meterUpdateCheckBox() const { return meterUpdateCheckBox_.get(); }
  CustomLabel* softwareSizeLabel() const { return softwareSizeLabel_.get(); }
  CustomLabel* meterSizeLabel() const { return meterSizeLabel_.get(); }
  CustomLabel* sInfoView() const { return sInfoText_.get(); }
  CustomLabel* mInfoView() const { return mInfoText_.get(); }
  CustomButton& installButton() const { return *installButton_; }
  CustomButton& cancelButton() const { return *cancelButton_; }
  ProgressBar* progressBar() const { return newProgressBar_.get(); }
  AlertBox* alert() const { return alert_.get(); }
  // An Install of some window is running: the package's files are in use, so no other window
  // is offered meanwhile.
  static bool anyInstallRunning() { return installing_ != nullptr; }
  // How the last Install ended (Cancelled before any).
  const SoftwareUpdateInstall::Result& lastResult() const { return lastResult_; }

 private:
  explicit SoftwareUpdateView(UpdateManager& manager);
  void createWindow();
  // A description: the section's HTML as plain text in a scrolling box.
  std::shared_ptr<CustomLabel> addDescription(const std::string& html, const kit::Rect& frame);
  std::shared_ptr<CustomLabel> addLabel(const kit::Rect& frame, const std::string& text, bool bold, double size);
  void endOffer();
  void showProgress();
  void progress(const SoftwareUpdateInstall::Progress& progress);
  void finished(const SoftwareUpdateInstall::Result& result);
  void releaseWhenAnswered();

  UpdateManager& manager_;
  SoftwareUpdateInstall install_;
  std::unique_ptr<kit::Window> softwareUpdateWindow_;
  kit::Application::ModalSession* session_ = nullptr;
  std::shared_ptr<CustomBox> subWindow_;
  std::shared_ptr<MyCheckBox> softwareUpdateCheckBox_, meterUpdateCheckBox_;
  std::shared_ptr<CustomLabel> softwareSizeLabel_, meterSizeLabel_, sInfoText_, mInfoText_;
  std::shared_ptr<CustomButton> installButton_, cancelButton_;
  std::unique_ptr<ProgressBar> newProgressBar_;
  std::shared_ptr<AlertBox> alert_;
  SoftwareUpdateInstall::Result lastResult_;
  int meterUpdateCheckBoxStatus_ = 0;
  int softwareUpdateCheckBoxStatus_ = 1;
  bool clfFlag_ = false;
  bool firmwareOnly_ = false;
  // The window whose Install runs, if any.
  static const SoftwareUpdateView* installing_;
  // Held from Install until the download and its alert are over.
  std::shared_ptr<SoftwareUpdateView> self_;
  std::shared_ptr<kit::Timer> releaseTimer_, sessionWatcher_;
};
