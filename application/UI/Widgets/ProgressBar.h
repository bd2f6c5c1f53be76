#pragma once
// The wait window: a borderless panel with a header text, a gradient progress bar, a small
// picture that hops along above the bar, and an optional Cancel button. It runs as an
// application-modal session turned by a main-loop timer, one turn every 20 milliseconds, until
// the work is done (closeProgressBar, or the completion display of setSavingComplete), the user
// cancels, or the session is stopped from outside (the meter watch aborts the modal window when
// the meter goes). Everything happens on the main thread; startProgressBar returns at once, and
// runProgressBar for callers that wait.
//
// In the indeterminate mode the bar fills from empty to full in 200 turns and starts again while
// the picture travels right in an arch; in the determinate mode the caller sets the fraction.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "ImageView.h"
#include "ProgressBarBackgroundView.h"
#include "ProgressBarView.h"
#include "Timer.h"
#include "Window.h"

class ProgressBar {
 public:
  // Seconds between two turns.
  static constexpr double kTurnSeconds = 0.02;
  // Turns the completion display lasts.
  static constexpr int kCompletionTurns = 50;

  // Builds the (hidden) window for `rect`'s size; callers pass the app-wide
  // progressBarViewRectGlobal (650 x 210).
  explicit ProgressBar(const kit::Rect& rect);
  // Ends a running window.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool determinate() const { return determinate_; }
  // The bar tells assistive tools which mode it is in.
  void setDeterminate(bool determinate);
  CustomLabel& objHeaderLabel() const { return *objHeaderLabel_; }
  // The header says what is going on; the window takes it as its title, which a screen reader
  // announces.
  void setHeader(const std::string& text);
  CustomButton& cancelButton() const { return *cancelButton_; }
  // Gives Cancel its own action (none: the built-in cancelButtonActon) and shows it.
  void setCancelButtonAction(std::function<void()> action);

  bool progressDone() const { return progressDone_; }
  void setProgressDone(bool done) { progressDone_ = done; }
  int savingComplete() const { return savingComplete_; }
  // 1 starts the completion display: string 1251 and a full bar for 50 turns, then the end.
  void setSavingComplete(int value) { savingComplete_ = value; }
  // Moves the bar (and, in the determinate mode, the picture) to `value` (0 to 1).
  void setProgressValue(float value);
  float progressValue() const { return objProgressBarView_->progressMaxValue(); }

  // Shows the window and starts its session; returns at once.
  void startProgressBar();
  // The same, returning once the window has ended.
  void runProgressBar();
  // Ends the window at the next turn and hides it now.
  void closeProgressBar();
  // Cancel's built-in action: the app-wide cancel status becomes 1 and the window ends,
  // although progressDone stays NO.
  void cancelButtonActon();
  // One turn of the animation.
  void timerSelector();
  // The window is up and its session runs.
  bool isRunning() const { return session_ != nullptr; }
  // The session came to its end (closed, cancelled, or stopped or aborted from outside), though
  // the window may wait for its next turn to go.
  bool ended() const { return session_ == nullptr || session_->done; }

  // An alert that comes while progress windows run (a damaged file told during a read) is never
  // shown over them: they leave the screen until the last alert has been answered, and those
  // still running come back then. The alert box calls these.
  static void stepAsideForAlert();
  static void comeBackAfterAlerts();

  // ---- parts, for the screens and for tests
  kit::Window& progressWindow() const { return *progressWindow_; }
  CustomBox& progressBox() const { return *progressBox_; }
  CustomBox& middleBox() const { return *middleBox_; }
  ProgressBarView& objProgressBarView() const { return *objProgressBarView_; }
  kit::ImageView& butterflyImage() const { return *butterflyImage_; }
  float progressValueInCaseIndeterminate() const { return indeterminateStep_ * kIndeterminateStep; }
  float indeterminateProgressYPositionValue() const { return indeterminateProgressYPositionValue_; }

 private:
  static constexpr float kIndeterminateStep = 0.005f;

  // The windows that run now, oldest first.
  static std::vector<ProgressBar*>& running();

  void createProgressBar();
  void turn();
  void finish();
  // The picture's x at the start of its way.
  double pictureStartX() const;
  void movePicture(double x, double y);

  kit::Rect progressBarRect_;
  bool determinate_ = false;
  float timeInterval_ = 0.051f;
  float indeterminateProgressYPositionValue_ = 0;
  // The sweeping value of the indeterminate mode in steps of 0.005 (kept whole, so that 200
  // turns make exactly one sweep).
  int indeterminateStep_ = 0;
  double butterflyImageYPosition_ = 20;
  int savingComplete_ = 0;
  bool progressDone_ = false;

  std::unique_ptr<kit::Window> progressWindow_;
  std::shared_ptr<ProgressBarBackgroundView> progressBoxBackGround_;
  std::shared_ptr<CustomBox> progressBox_;
  std::shared_ptr<CustomBox> middleBox_;
  std::shared_ptr<ProgressBarView> objProgressBarView_;
  std::shared_ptr<kit::ImageView> butterflyImage_;
  std::shared_ptr<CustomButton> cancelButton_;
  std::shared_ptr<CustomLabel> objHeaderLabel_;
  std::function<void()> cancelAction_;
  kit::Application::ModalSession* session_ = nullptr;
  std::shared_ptr<kit::Timer> turnTimer_;
};
