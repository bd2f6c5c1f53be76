/*
 * Builds a modal wait window once, in the constructor, and animates it from a repeating timer.
 * startProgressBar shows the window, opens the session and starts the timer; each turn then either
 * ends the window or lets timerSelector move the bar and the picture. Closing, cancelling and an
 * outside stop all end a running window through finish, which clears session_, the mark that it
 * runs. A static list of running windows lets alerts hide them and bring them back.
 */
#include "ProgressBar.h"

#include <algorithm>

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"

namespace {

constexpr int kCancelTitle = 1042;
constexpr int kSavingCompleteText = 1251;
constexpr double kPictureBottom = 20;
// The picture's size when the image folder lacks it.
constexpr double kPictureFallbackSize = 30;

}  // namespace

ProgressBar::ProgressBar(const kit::Rect& rect) : progressBarRect_(rect) { createProgressBar(); }

ProgressBar::~ProgressBar() {
  // Ends the timer and leaves the running list first, as both hold a plain pointer to this object.
  if (isRunning()) finish();
  kit::Application::releaseLater(std::move(progressWindow_));
}

void ProgressBar::createProgressBar() {
  progressDone_ = false;
  savingComplete_ = 0;
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const double w = progressBarRect_.width, h = progressBarRect_.height;

  // Placed by fixed constants, whatever the window's size.
  const kit::Rect screen = kit::Application::shared().screenVisibleFrame();
  // The caller's position is overwritten and its size kept: on a 1920 by 1080 screen the corner
  // lies at 685, 465.
  progressBarRect_.x = (screen.width - 550) / 2;
  progressBarRect_.y = (screen.height - 150) / 2;
  progressWindow_ = std::make_unique<kit::Window>(progressBarRect_, kit::Window::Borderless);
  progressWindow_->setBackgroundColor(kit::Color::clear());
  progressWindow_->setOpaque(false);
  progressWindow_->setCanBecomeKeyWindow(true);

  progressBoxBackGround_ = std::make_shared<ProgressBarBackgroundView>(kit::Rect(0, 0, w - 5, h - 5));
  progressWindow_->contentView().addSubview(progressBoxBackGround_);

  progressBox_ = std::make_shared<CustomBox>(kit::Rect(0, 5, w - 10, h - 10));
  progressBox_->setCornerRadii(10);
  progressBox_->setStartColor(kit::Color::white());
  progressBox_->setStopColor(kit::Color::white());
  progressBox_->setLineColor(kit::Color::grey(0.72));
  progressBox_->setBordered(true);
  progressWindow_->contentView().addSubview(progressBox_);
  const kit::Rect panel = progressBox_->frame();

  // Language 1 gets a header of twice the height, and the bar's box below moves down with it.
  const bool twoLines = gv.iApplicationLanguage() == 1;
  objHeaderLabel_ = std::make_shared<CustomLabel>(twoLines ? kit::Rect(20, panel.height - 60, panel.width - 40, 40)
                                                           : kit::Rect(20, panel.height - 40, panel.width - 40, 20));
  objHeaderLabel_->setFont(toKitFont(gv.textFontBoldWithSize16()));
  objHeaderLabel_->setTextColor(kit::Color::grey(54 / 255.0));
  progressBox_->addSubview(objHeaderLabel_);

  // Hangs from the header's lower edge: for a 650 by 210 window the panel is 200 high, so the box
  // starts at 100 under a one-line header and at 80 under a two-line one.
  middleBox_ = std::make_shared<CustomBox>(kit::Rect(18, objHeaderLabel_->frame().y - 60, panel.width - 38, 45));
  middleBox_->setCornerRadii(10);
  middleBox_->setStartColor(kit::Color::white());
  middleBox_->setStopColor(kit::Color::white());
  middleBox_->setShadowed(true);
  middleBox_->setLineColor(kit::Color::grey(0.94));
  middleBox_->setLineWidth(1);
  middleBox_->setBordered(true);
  progressBox_->addSubview(middleBox_);
  const kit::Rect bar = middleBox_->frame();

  cancelButton_ = std::make_shared<CustomButton>(kit::Rect(panel.width / 2 - 75, 20, 150, 31));
  cancelButton_->setTitle(screen::text(kCancelTitle));
  cancelButton_->setBrownButton(true);
  // The choice is made at each press, so an action given after construction takes effect, and an
  // empty one falls back to the built-in cancel.
  cancelButton_->setAction([this](kit::Control&) {
    if (cancelAction_) {
      cancelAction_();
    } else {
      cancelButtonActon();
    }
  });
  cancelButton_->setKeyEquivalent(kit::Key::Escape);
  cancelButton_->setHidden(true);
  progressBox_->addSubview(cancelButton_);

  objProgressBarView_ = std::make_shared<ProgressBarView>(kit::Rect(6.5, 6.5, bar.width - 13, bar.height - 13));
  objProgressBarView_->setIndeterminate(!determinate_);
  middleBox_->addSubview(objProgressBarView_);
  // The bar has the keyboard from the start: a screen reader reads the header and the percentage
  // as the window comes, and Tab has somewhere to go while Cancel is hidden.
  progressWindow_->setInitialFirstResponder(objProgressBarView_.get());

  auto picture = loadBundleImage("Butterfly_Img_Mac.png");
  const double pw = picture ? picture->size().width : kPictureFallbackSize;
  const double ph = picture ? picture->size().height : kPictureFallbackSize;
  butterflyImage_ = std::make_shared<kit::ImageView>(kit::Rect(pictureStartX(), kPictureBottom, pw, ph), picture);
  butterflyImage_->setImageScaling(kit::ImageScaling::AxesIndependently);
  progressBox_->addSubview(butterflyImage_);

  // Points the picture climbs or falls in a turn. With the bar's box ending at 145 this is 0.051 *
  // 0.125 * 125, about 0.8, so some 100 turns of climbing lift it about 80 points.
  indeterminateProgressYPositionValue_ = timeInterval_ * 0.125f * static_cast<float>(bar.maxY() - 20);
}

// Measured from the Cancel button even while that is hidden, so the button must be built before
// the picture. In a panel 640 wide it is 245 + 150 + 10 = 405.
double ProgressBar::pictureStartX() const {
  const kit::Rect cancel = cancelButton_->frame();
  return cancel.x + cancel.width + 10;
}

void ProgressBar::movePicture(double x, double y) {
  kit::Rect frame = butterflyImage_->frame();
  butterflyImage_->setFrame({x, y, frame.width, frame.height});
}

void ProgressBar::setDeterminate(bool determinate) {
  determinate_ = determinate;
  objProgressBarView_->setIndeterminate(!determinate);
}

void ProgressBar::setHeader(const std::string& text) {
  objHeaderLabel_->setStringValue(text);
  progressWindow_->setTitle(text);
  objProgressBarView_->setAccessibilityLabel(text);
}

void ProgressBar::setCancelButtonAction(std::function<void()> action) {
  cancelAction_ = std::move(action);
  cancelButton_->setHidden(false);
}

std::vector<ProgressBar*>& ProgressBar::running() {
  static std::vector<ProgressBar*> windows;
  return windows;
}

// Hides the windows without ending them: sessions, timers and list entries stay, which is how
// comeBackAfterAlerts finds them again.
void ProgressBar::stepAsideForAlert() {
  for (ProgressBar* bar : running()) bar->progressWindow_->orderOut();
}

void ProgressBar::comeBackAfterAlerts() {
  for (ProgressBar* bar : running()) {
    if (!bar->ended() && !bar->progressWindow_->isVisible()) bar->progressWindow_->makeKeyAndOrderFront();
  }
}

// A second call while running does nothing. progressDone is not reset here, so a window started
// with it set ends at its first turn.
void ProgressBar::startProgressBar() {
  if (isRunning()) return;
  progressWindow_->makeKeyAndOrderFront();
  progressWindow_->display();
  running().push_back(this);
  session_ = kit::Application::shared().beginModalSession(*progressWindow_);
  turnTimer_ = kit::Timer::scheduled(kTurnSeconds, true, [this](kit::Timer&) { turn(); }, kit::CommonRunLoopModes);
}

// Turns the main loop in place until finish has cleared session_.
void ProgressBar::runProgressBar() {
  startProgressBar();
  while (isRunning()) kit::Application::shared().runOnce(true);
}

void ProgressBar::turn() {
  if (session_ == nullptr) return;
  // Done, or the session was stopped or aborted (Cancel, or the modal window closed from outside).
  if (progressDone_ || session_->done) {
    finish();
    return;
  }
  timerSelector();
}

// The timer goes first, so no turn can meet an ended session. Leaving the running list keeps a
// later alert from bringing the window back.
void ProgressBar::finish() {
  if (turnTimer_) turnTimer_->invalidate();
  turnTimer_.reset();
  if (session_ != nullptr) kit::Application::shared().endModalSession(session_);
  session_ = nullptr;
  std::erase(running(), this);
  progressWindow_->close();
}

// Ends a running session at once, without waiting for a turn; a window that is not running is just
// closed.
void ProgressBar::closeProgressBar() {
  progressDone_ = true;
  if (isRunning()) {
    finish();
  } else {
    progressWindow_->close();
  }
}

void ProgressBar::cancelButtonActon() {
  GlobalVariableClass::sharedGlobalVariableClass().setCancelStatus(1);
  if (isRunning()) {
    // The result is written before finish, which gives the session back and clears the pointer.
    session_->done = true;
    session_->response = kit::ModalResponseStop;
    finish();
  } else {
    progressWindow_->close();
  }
}

void ProgressBar::timerSelector() {
  if (savingComplete_ != 0) {
    setHeader(screen::text(kSavingCompleteText));
    indeterminateStep_ = static_cast<int>(1 / kIndeterminateStep);
    objProgressBarView_->setProgressMaxValue(1);
    objProgressBarView_->setNeedsDisplay();
    // Counting from 1, the value passes 50 on the 50th turn, one second after the display began.
    if (++savingComplete_ > kCompletionTurns) {
      closeProgressBar();
      return;
    }
  }
  if (determinate_) return;

  const int fullSweep = static_cast<int>(1 / kIndeterminateStep);
  const float rise = indeterminateProgressYPositionValue_;
  // On the last step the picture is put one rise below its base, so the first climb of the next
  // sweep brings it to exactly 20.
  if (indeterminateStep_ >= fullSweep) {
    indeterminateStep_ = fullSweep;
    butterflyImageYPosition_ = kPictureBottom - rise;
  } else if (progressValueInCaseIndeterminate() < 0.5f) {
    butterflyImageYPosition_ += rise;
  } else {
    butterflyImageYPosition_ -= rise;
  }
  // Read before setProgressValue wraps the step to 0, so the last turn of a sweep still draws a
  // full bar.
  const float p = progressValueInCaseIndeterminate();
  const double start = pictureStartX();
  // At the end of a sweep in a 650-wide window the picture has gone from 405 to 405 + 245 / 1.4 =
  // 580.
  movePicture(start + p / 1.4 * (progressBarRect_.width - start), butterflyImageYPosition_);
  setProgressValue(p);
  if (indeterminateStep_ >= fullSweep) {
    indeterminateStep_ = 0;
    butterflyImageYPosition_ = kPictureBottom;
  }
  ++indeterminateStep_;
}

void ProgressBar::setProgressValue(float value) {
  objProgressBarView_->setNeedsDisplay();
  objProgressBarView_->setProgressMinValue(0);
  if (!determinate_) {
    if (indeterminateStep_ >= static_cast<int>(1 / kIndeterminateStep)) indeterminateStep_ = 0;
    objProgressBarView_->setProgressMaxValue(value);
  } else {
    const float v = std::min(value, 1.0f);
    const double start = pictureStartX();
    const kit::Rect picture = butterflyImage_->frame();
    const double top = middleBox_->frame().maxY();
    const double climb = top - picture.height - kPictureBottom;
    const double x = start + (progressBarRect_.width - start - picture.width - 20) * v;
    // Climbs to the top at one half and comes down again. With the box's top at 145 and a picture
    // 30 high the climb is 95: y is 67.5 at 0.25, 115 at 0.5 and back to 20 at 1, while x runs
    // from 405 to 600 in a 650-wide window.
    const double y = v <= 0.5f ? kPictureBottom + climb * 2 * v : (top - picture.height) - climb * (2 * v - 1);
    movePicture(x, y);
    objProgressBarView_->setProgressMaxValue(v);
  }
  objProgressBarView_->setNeedsDisplay();
}
