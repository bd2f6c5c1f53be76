/*
 * Builds one borderless window in two forms, start-up splash or About, and takes it down again.
 * The constructor prepares rectangle, picture path and texts, the setters may replace them, and
 * createSlpashScreen turns them into views. A repeating timer counts ticks towards the automatic
 * close. Each way of closing ends in closeSplashScreen, at the latest from the destructor, which
 * detaches the callbacks and gives up the window.
 */
#include "SplashScreen.h"

#include "AppBundle.h"
#include "AppConfig.h"
#include "AppConfiguration.h"
#include "BundleImages.h"
#include "Application.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "URLOpener.h"
#include "VantrelPath.h"

namespace {

// Shared by all instances and set back to 0 by each constructor, so a new splash restarts the
// count for any other still ticking.
int gTickCount = 0;
bool gVersionShownOnce = false;

constexpr int kProductName = 1273;
constexpr int kAboutTitle = 1475;
constexpr const char* kPrivacyPolicyKey = "privacyPolicyAddress";
constexpr const char* kDefaultPrivacyPolicyAddress = "https://www.merinth.example/PrivacyPolicy";

// CFBundleVersion of the bundle's property list ("" when it cannot be read).
std::string bundleVersion() { return AppBundle::infoDictionaryValue("CFBundleVersion"); }

}  // namespace

// Copies part by part from one dot to the next. With parts = 2, "4.7.1" gives "4" and then ".7",
// so "4.7"; "4" finds no dot and stops after the first part. An empty version gives an empty text.
std::string SplashScreen::versionParts(const std::string& version, int parts) {
  std::string out;
  size_t start = 0;
  for (int part = 0; part < parts; ++part) {
    size_t end = version.find('.', start);
    if (part > 0) out += '.';
    out += version.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;  // a shorter version shows the parts it has
    start = end + 1;
  }
  return out;
}

int SplashScreen::tickCount() { return gTickCount; }
void SplashScreen::resetFirstInstanceForTesting() { gVersionShownOnce = false; }

SplashScreen::SplashScreen() {
  kit::Rect screen = kit::Application::shared().screenVisibleFrame();
  // The spare space is halved on both axes: a visible frame of 1024 x 768 at the origin gives x =
  // (1024 - 600) / 2 = 212 and y = (768 - 330) / 2 = 219.
  windowRect_ = {screen.x + (screen.width - 600) / 2, screen.y + (screen.height - 330) / 2, 600, 330};
  backGroundImagePath_ = GlobalVariableClass::sharedGlobalVariableClass().imageFolderPath() + "splash.png";
  versionString_ =
      screen::text(1794) + " " + screen::text(1322) + " " + versionParts(bundleVersion(), gVersionShownOnce ? 3 : 2);
  // Set on construction, not on display, so an instance that is never shown still uses up the
  // two-part version text.
  gVersionShownOnce = true;
  descriptionString_ = screen::text(1624);
  EULAString_ = screen::text(2029);
  privacyPolicyString_ = screen::text(2030);
  gTickCount = 0;
}

SplashScreen::~SplashScreen() { closeSplashScreen(); }

// The text is kept even before there is a label, and createSlpashScreen then builds the label from
// it. Once the label exists it is updated as well. The three setters below work the same way.
void SplashScreen::setVersionString(const std::string& t) {
  versionString_ = t;
  if (versionLabel_) versionLabel_->setStringValue(t);
}
void SplashScreen::setDescriptionString(const std::string& t) {
  descriptionString_ = t;
  if (descriptionLabel_) descriptionLabel_->setStringValue(t);
}
void SplashScreen::setEULAString(const std::string& t) {
  EULAString_ = t;
  if (EULALabel_) linkStyle(*EULALabel_, t);
}
void SplashScreen::setPrivacyPolicyString(const std::string& t) {
  privacyPolicyString_ = t;
  if (privacyPolicyLabel_) linkStyle(*privacyPolicyLabel_, t);
}

void SplashScreen::linkStyle(CustomLabel& label, const std::string& t) {
  kit::TextAttributes link;
  link.color = kit::Color::platformBlue();
  link.underline = true;
  kit::AttributedString styled;
  styled.append(t, link);
  label.setAttributedStringValue(styled);
}

// Reads the auto-close flag, rectangle, style mask and picture path only here, so their setters
// must be called before it; a later change does not reach a window already built.
void SplashScreen::createSlpashScreen(bool about) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  if (autoCloseEnabled_) {
    splashTimer_ = kit::Timer::scheduled(timeInterval_, true, [this](kit::Timer&) { timerSelector(); });
  }
  // windowRect_ is the outer frame, so it is converted to the content rectangle that the window's
  // constructor takes.
  splashScreenWindow_ = std::make_unique<kit::Window>(kit::Window::contentRectForFrameRect(windowRect_, styleMask_), styleMask_);
  splashScreenWindow_->setCanBecomeKeyWindow(true);
  // Borderless, so never drawn, the title is what a screen reader announces the window by.
  splashScreenWindow_->setTitle(screen::text(about ? kAboutTitle : kProductName));
  windowContectRect_ = splashScreenWindow_->contentView().frame();
  const kit::Rect c = windowContectRect_;
  kit::View& content = splashScreenWindow_->contentView();

  backGroundImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, c.width, c.height), loadPicture(backGroundImagePath_));
  backGroundImageView_->setImageScaling(kit::ImageScaling::AxesIndependently);
  content.addSubview(backGroundImageView_);

  versionLabel_ = std::make_shared<CustomLabel>(kit::Rect(50, 100, 0.8 * c.width, 30), versionString_);
  versionLabel_->setFont(toKitFont(state.textFontBoldWithSize15()));
  content.addSubview(versionLabel_);
  if (about) {
    descriptionLabel_ = std::make_shared<CustomLabel>(kit::Rect(250, 35, 0.56 * c.width, 60), descriptionString_);
    descriptionLabel_->setFont(toKitFont(state.textFontWithSize15()));
    descriptionLabel_->setAlignment(kit::TextAlignment::Left);
    content.addSubview(descriptionLabel_);

    EULALabel_ = std::make_shared<CustomLabel>(kit::Rect(250, 10, 220, 20));
    const int layout = state.iApplicationLanguage(), language = state.iRealApplicationLanguage();
    kit::Rect privacy(c.width - 140, 10, 130, 20);
    // The layout number is tested first; the language number counts only when the layout is
    // neither 2 nor 8.
    if (layout == 2 || layout == 8) {
      privacy = {c.width - 150, 10, 200, 20};
    } else if (language == 14) {
      privacy = {c.width - 142, 10, 200, 20};
    }
    privacyPolicyLabel_ = std::make_shared<CustomLabel>(privacy);
    linkStyle(*EULALabel_, EULAString_);
    linkStyle(*privacyPolicyLabel_, privacyPolicyString_);
    EULALabel_->setAction([this](kit::Control&) { eulaAction(); });
    privacyPolicyLabel_->setAction([this](kit::Control&) { privacyAction(); });
    for (const auto& link : {EULALabel_, privacyPolicyLabel_}) {
      link->setAlignment(kit::TextAlignment::Right);
      content.addSubview(link);
    }

    // Placed from the version label's frame: that label is at x 50, y 100, so the button starts at
    // x 50, y 70.
    closeButton_ = std::make_shared<CustomButton>(kit::Rect(versionLabel_->frame().x, versionLabel_->frame().y - 30, 100, 25));
    closeButton_->setTitle(screen::text(1202));
    closeButton_->setAction([this](kit::Control&) { closeButton(); });
    closeButton_->setKeyEquivalent(kit::Key::Return);
    content.addSubview(closeButton_);
    // Opened from the keyboard as from the mouse: OK has the keyboard, Return and Escape close.
    splashScreenWindow_->setDefaultButton(closeButton_);
    splashScreenWindow_->setCancelButton(closeButton_);
    splashScreenWindow_->setInitialFirstResponder(closeButton_.get());

    // The modal run uses its own run loop mode, and without this the timer would not tick while
    // the About window is open. It must come before runModalForWindow, which returns only when the
    // run has ended.
    if (splashTimer_) splashTimer_->addModes(kit::ModalPanelRunLoopMode);
    kit::Application::shared().runModalForWindow(*splashScreenWindow_);
  } else {
    splashScreenWindow_->center();  // before it shows, so that it never jumps
    splashScreenWindow_->makeKeyAndOrderFront();
    splashScreenWindow_->display();
  }
}

void SplashScreen::timerSelector() {
  ++gTickCount;
  // With the defaults of one second per tick and a visible time of 3, ticks 1 and 2 pass and the
  // third closes the window.
  if (screenVisibleTime_ <= static_cast<float>(gTickCount)) {
    // Only the About form makes a close button, so its presence tells that a modal run has to be
    // ended too.
    if (closeButton_) kit::Application::shared().abortModal();
    closeSplashScreen();
  }
}

// Ends the modal run and closes the window but keeps the window object; closeSplashScreen releases
// it later.
void SplashScreen::closeButton() {
  kit::Application::shared().stopModal();
  if (splashScreenWindow_) splashScreenWindow_->close();
}

// Can be called repeatedly: the window pointer has been moved away and the timer reset, so a
// second call does nothing.
void SplashScreen::closeSplashScreen() {
  if (splashScreenWindow_) {
    // These actions capture this, while the window and its views may outlive the object through
    // releaseLater, so they are cleared first.
    for (const auto& link : {EULALabel_, privacyPolicyLabel_}) {
      if (link) link->setAction(nullptr);
    }
    if (closeButton_) closeButton_->setAction(nullptr);
    splashScreenWindow_->close();
    // A tick or a button of this window may be what closes it: the window goes after that event.
    kit::Application::releaseLater(std::move(splashScreenWindow_));
  }
  if (splashTimer_) {
    // The timer's callback captures this as well and must not fire once the object is gone.
    splashTimer_->invalidate();
    splashTimer_.reset();
  }
}

// Cuts the bundle path at its last '/': "/Applications/X.app" leads to "/Applications/License
// Agreement/OQ_EULA_" plus string 1000 and ".pdf".
std::string SplashScreen::licencePath() {
  const std::string bundle = AppBundle::bundlePath();
  return bundle.substr(0, bundle.find_last_of('/')) + "/License Agreement/OQ_EULA_" + screen::text(1000) + ".pdf";
}

std::string SplashScreen::privacyPolicyAddress() {
  const std::string configured = AppConfiguration::sharedConfigFile().getValueOfKey(kPrivacyPolicyKey);
  // rfind with position 0 matches only at the very start. A value beginning with "ID:" is not
  // taken as an address and the default stands in; any other value, even an empty one, is returned
  // unchanged.
  return configured.rfind("ID:", 0) == 0 ? kDefaultPrivacyPolicyAddress : configured;
}

void SplashScreen::eulaAction() { kit::URLOpener::openDocument(licencePath()); }

void SplashScreen::privacyAction() { kit::URLOpener::open(privacyPolicyAddress()); }
