#pragma once
// The start-up splash and the About window: a 600 x 330 window without title bar, centred on
// the screen, with a background picture and a version line. The splash closes itself after a
// number of one-second ticks; the About window adds a description, links to the licence and to
// the privacy policy and a close button, and runs modally until closed.
#include <memory>
#include <string>

#include "CustomButton.h"
#include "CustomLabel.h"
#include "ImageView.h"
#include "Timer.h"
#include "Window.h"

class SplashScreen {
 public:
  SplashScreen();
  ~SplashScreen();
  SplashScreen(const SplashScreen&) = delete;
  SplashScreen& operator=(const SplashScreen&) = delete;

  void setAutoCloseEnabled(bool enabled) { autoCloseEnabled_ = enabled; }
  void setScreenVisibleTime(float ticks) { screenVisibleTime_ = ticks; }
  void setStyleMask(unsigned style) { styleMask_ = style; }
  void setWindowRect(const kit::Rect& rect) { windowRect_ = rect; }
  void setBackGroundImagePath(const std::string& path) { backGroundImagePath_ = path; }
  void setVersionString(const std::string& text);
  void setDescriptionString(const std::string& text);
  void setEULAString(const std::string& text);
  void setPrivacyPolicyString(const std::string& text);

  // Builds and shows the window: the About form (modal; returns when it is closed) or the
  // start-up form.
  void createSlpashScreen(bool about);
  void timerSelector();
  void closeButton();
  void closeSplashScreen();
  void eulaAction();
  void privacyAction();

  // "<1794> <1322> <version>": the first splash of the application's life shows two parts of
  // the version, every later one three.
  const std::string& versionString() const { return versionString_; }
  kit::Window* splashScreenWindow() const { return splashScreenWindow_.get(); }
  CustomLabel* versionLabel() const { return versionLabel_.get(); }
  CustomLabel* descriptionLabel() const { return descriptionLabel_.get(); }
  CustomLabel* EULALabel() const { return EULALabel_.get(); }
  CustomLabel* privacyPolicyLabel() const { return privacyPolicyLabel_.get(); }
  CustomButton* closeButtonView() const { return closeButton_.get(); }

  // The first `parts` dot-separated parts of a version text (fewer when it has fewer).
  static std::string versionParts(const std::string& version, int parts);
  // The licence agreement beside the application bundle, in the string table's language.
  static std::string licencePath();
  // The privacy policy's web address (a setting of the application configuration).
  static std::string privacyPolicyAddress();
  // The class-wide tick counter, and the flag set once the first splash built its version text.
  static int tickCount();
  static void resetFirstInstanceForTesting();

 private:
  static void linkStyle(CustomLabel& label, const std::string& text);

  std::unique_ptr<kit::Window> splashScreenWindow_;
  kit::Rect windowRect_;
  unsigned styleMask_ = 2;
  kit::Rect windowContectRect_;
  bool autoCloseEnabled_ = true;
  float timeInterval_ = 1.0f;
  float screenVisibleTime_ = 3.0f;
  std::shared_ptr<kit::Timer> splashTimer_;
  std::string backGroundImagePath_;
  std::shared_ptr<kit::ImageView> backGroundImageView_;
  std::shared_ptr<CustomLabel> versionLabel_, descriptionLabel_, EULALabel_, privacyPolicyLabel_;
  std::string versionString_, descriptionString_, EULAString_, privacyPolicyString_;
  std::shared_ptr<CustomButton> closeButton_;
};
