/*
 * Offers the pending update in an application-modal window and, after Install, follows the
 * download until its ending has been shown. open() builds the window, then starts the modal
 * session and a timer that watches it. Install, Cancel and closing all end the session through one
 * method; Install alone goes on to the download object, whose callbacks move the progress bar and
 * finally pick the alert. session_ tells whether the offer still stands, installing_ blocks a
 * second install from any window, and self_ holds the object until another timer finds no alert
 * open.
 */
#include "SoftwareUpdateView.h"

#include <algorithm>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "Timer.h"
#include "UpdateDescriptionText.h"
#include "UpdateManager.h"
#include "UpdateNotice.h"
#include "fileio.h"

namespace {

constexpr double kWatchSeconds = 0.05;
const kit::Rect kWindowContent(300, 145, 550, 420);
const kit::Rect kResultAlertFrame(350, 50, 400, 150);
const kit::Rect kServerAlertFrame(250, 350, 400, 150);
constexpr double kScrollerWidth = 16;
constexpr int kDescriptionName = 9552;  // what screen readers call the scrolled description

// The modal sessions that no loop of ours runs are watched by a timer in every mode: a session
// the meter watch aborted (the meter went) ends the offer as Cancel would.
std::shared_ptr<kit::Timer> watchSession(std::weak_ptr<SoftwareUpdateView> view, kit::Application::ModalSession* session,
                                         std::function<void(SoftwareUpdateView&)> ended) {
  // The timer holds the view weakly, so a pending timer does not keep it alive. The raw session
  // pointer is read only after offering() has confirmed that the view still has its session; once
  // endOffer() has run, the pointer must not be touched, so the order of the two tests matters.
  // Invalidating before the callback makes the callback come only once.
  return kit::Timer::scheduled(
      kWatchSeconds, true,
      [view, session, ended](kit::Timer& timer) {
        auto alive = view.lock();
        if (!alive || !alive->offering()) {
          timer.invalidate();
          return;
        }
        if (session->done) {
          timer.invalidate();
          ended(*alive);
        }
      },
      kit::CommonRunLoopModes);
}

}  // namespace

const SoftwareUpdateView* SoftwareUpdateView::installing_ = nullptr;

std::shared_ptr<SoftwareUpdateView> SoftwareUpdateView::open(const kit::Rect& frame) {
  return open(frame, UpdateManager::sharedManager());
}

std::shared_ptr<SoftwareUpdateView> SoftwareUpdateView::open(const kit::Rect&, UpdateManager& manager) {
  std::shared_ptr<SoftwareUpdateView> view(new SoftwareUpdateView(manager));
  view->createWindow();
  kit::Application& app = kit::Application::shared();
  // The window must exist by now, since the session is begun on it. The watcher is set up here and
  // not in the constructor because a weak reference needs a shared pointer that already owns the
  // view.
  view->session_ = app.beginModalSession(*view->softwareUpdateWindow_);
  std::weak_ptr<SoftwareUpdateView> weak = view;
  view->sessionWatcher_ = watchSession(weak, view->session_, [](SoftwareUpdateView& v) { v.cancelAction(); });
  return view;
}

SoftwareUpdateView::SoftwareUpdateView(UpdateManager& manager) : manager_(manager), install_(manager) {}

SoftwareUpdateView::~SoftwareUpdateView() {
  if (installing_ == this) installing_ = nullptr;
  for (const auto& timer : {releaseTimer_, sessionWatcher_}) {
    if (timer) timer->invalidate();
  }
  endOffer();
  // This object is the window's delegate, so it is detached before the window is given away: the
  // window may outlive the object, and a late close must not call into it.
  if (softwareUpdateWindow_) softwareUpdateWindow_->setDelegate(nullptr);
  kit::Application::releaseLater(std::move(softwareUpdateWindow_));
}

std::shared_ptr<CustomLabel> SoftwareUpdateView::addLabel(const kit::Rect& frame, const std::string& value, bool bold,
                                                          double size) {
  auto label = std::make_shared<CustomLabel>(frame, value);
  label->setFont(kit::Font("Helvetica", size, bold));
  subWindow_->addSubview(label);
  return label;
}

std::shared_ptr<CustomLabel> SoftwareUpdateView::addDescription(const std::string& html, const kit::Rect& frame) {
  auto scroll = std::make_shared<kit::ScrollView>(frame);
  scroll->setAccessibilityLabel(screen::text(kDescriptionName));
  scroll->setDrawsBackground(true);
  scroll->setBackgroundColor(kit::Color::white());
  auto label = std::make_shared<CustomLabel>(kit::Rect(0, 0, frame.width - kScrollerWidth, frame.height),
                                             UpdateDescriptionText::plainText(html));
  label->setFont(toKitFont(screen::state().textFontWithSize12()));
  // The document is at least as high as the visible box and grows with its text. In a box 75 high,
  // text 100 high gives a label of 104 that scrolls, while text 40 high keeps the full 75.
  label->setFrame({0, 0, frame.width - kScrollerWidth, std::max(frame.height, label->textSize().height + 4)});
  scroll->setDocumentView(label);
  scroll->scrollToTop();
  subWindow_->addSubview(scroll);
  return label;
}

void SoftwareUpdateView::createWindow() {
  const bool software = manager_.swUpdateLabel().has_value();
  const bool meter = manager_.mtUpdateLabel().has_value();
  // With only a meter section the choice is already made: status 1 and clfFlag_ true. With both
  // sections the meter starts unticked, so Install without a click on its box passes false.
  firmwareOnly_ = meter && !software;
  meterUpdateCheckBoxStatus_ = firmwareOnly_ ? 1 : 0;
  clfFlag_ = firmwareOnly_;

  softwareUpdateWindow_ = std::make_unique<kit::Window>(
      kWindowContent, kit::Window::Titled | kit::Window::Closable | kit::Window::Miniaturizable);
  softwareUpdateWindow_->setTitle(screen::text(kWindowTitle));
  softwareUpdateWindow_->setDelegate(this);

  subWindow_ = std::make_shared<CustomBox>(kit::Rect(0, 0, 550, 520));
  subWindow_->setCornerRadii(0);
  subWindow_->initializeUnicolor(kit::Color::white());
  subWindow_->setLineColor(kit::Color::grey(0.5));
  subWindow_->setLineWidth(1);
  softwareUpdateWindow_->contentView().addSubview(subWindow_);

  addLabel({20, 375, 490, 40}, screen::text(kTitleText), true, 15);
  addLabel({20, 305, 490, 70}, screen::text(kExplanationText), false, 12);
  for (const auto& [frame, id] : {std::pair{kit::Rect(20, 290, 315, 20), kInstallText}, {kit::Rect(315, 290, 195, 20), kSizeText}}) {
    auto head = addLabel(frame, screen::text(id), true, 12);
    head->setDrawsBackground(true);
    head->setBackgroundColor(kit::Color::grey(0.9));
  }
  const std::string size = manager_.fileSizeText();
  if (software && meter) {
    softwareUpdateCheckBox_ = std::make_shared<MyCheckBox>(kit::Rect(20, 250, 183, 30), screen::text(kWindowTitle));
    softwareUpdateCheckBox_->setState(1);
    softwareUpdateCheckBox_->setEnabled(false);
    subWindow_->addSubview(softwareUpdateCheckBox_);
    meterUpdateCheckBox_ = std::make_shared<MyCheckBox>(kit::Rect(20, 139, 183, 30), screen::text(kMeterCheckBoxText));
    meterUpdateCheckBox_->setState(0);
    meterUpdateCheckBox_->setAction([this](kit::Control&) { checkButtonClick(); });
    subWindow_->addSubview(meterUpdateCheckBox_);
  }
  if (software) {
    softwareSizeLabel_ = addLabel({335, 250, 122, 20}, size, false, 12);
    sInfoText_ = addDescription(*manager_.swUpdateLabel(), meter ? kit::Rect(40, 175, 470, 75) : kit::Rect(40, 70, 470, 180));
  }
  if (meter) {
    meterSizeLabel_ = addLabel(software ? kit::Rect(335, 139, 122, 20) : kit::Rect(335, 250, 122, 20), size, false, 12);
    mInfoText_ = addDescription(*manager_.mtUpdateLabel(), software ? kit::Rect(40, 64, 470, 75) : kit::Rect(40, 70, 470, 180));
  }

  installButton_ = std::make_shared<CustomButton>(kit::Rect(380, 20, 150, 30));
  installButton_->setTitle(screen::text(kInstallText));
  installButton_->setBrownButton(true);
  installButton_->setAction([this](kit::Control&) { downloadApplication(); });
  subWindow_->addSubview(installButton_);
  cancelButton_ = std::make_shared<CustomButton>(kit::Rect(210, 20, 150, 30));
  cancelButton_->setTitle(screen::text(kCancelText));
  cancelButton_->setBrownButton(true);
  cancelButton_->setAction([this](kit::Control&) { cancelAction(); });
  installButton_->setKeyEquivalent(kit::Key::Return);
  cancelButton_->setKeyEquivalent(kit::Key::Escape);
  subWindow_->addSubview(cancelButton_);
  softwareUpdateWindow_->makeKeyAndOrderFront();
}

void SoftwareUpdateView::checkButtonClick() {
  // The status is flipped here, not read back from the box, so this must run once per click to
  // stay in step with it. clfFlag_ is what Install hands to the download; two clicks go 0, 1, 0
  // and leave it false.
  meterUpdateCheckBoxStatus_ = meterUpdateCheckBoxStatus_ == 0 ? 1 : 0;
  clfFlag_ = meterUpdateCheckBoxStatus_ == 1;
}

void SoftwareUpdateView::endOffer() {
  if (softwareUpdateWindow_) softwareUpdateWindow_->orderOut();
  // Several paths lead here, the destructor among them, so a call after the session is over must
  // do nothing more. Clearing the pointer below turns offering() false, which also stops the
  // watcher at its next tick.
  if (session_ == nullptr) return;
  kit::Application::shared().endModalSession(session_);
  session_ = nullptr;
}

void SoftwareUpdateView::cancelAction() { endOffer(); }

void SoftwareUpdateView::windowWillClose(kit::Window&) { endOffer(); }

// Nothing is marked or moved before the package passed its check: the markers and the parked
// report preferences are the download's last step.
void SoftwareUpdateView::downloadApplication() {
  // A null session means the offer has ended, so a second press does nothing. The other tests
  // allow one download at a time, in this window and across windows.
  if (session_ == nullptr || install_.running() || anyInstallRunning()) return;
  endOffer();
  // All this comes before the start so that the callbacks find it in place: self_ because the
  // opener may drop its pointer, installing_ so that other windows see the install, and the bar
  // because progress() and finished() use it.
  self_ = shared_from_this();
  installing_ = this;
  showProgress();
  install_.downloadApplication(
      clfFlag_, [this](const SoftwareUpdateInstall::Progress& p) { progress(p); },
      [this](const SoftwareUpdateInstall::Result& result) { finished(result); });
}

void SoftwareUpdateView::showProgress() {
  newProgressBar_ = std::make_unique<ProgressBar>(toKitRect(screen::state().progressBarViewRectGlobal()));
  // With a known size the bar shows how much has come.
  newProgressBar_->setDeterminate(manager_.fileSize() > 0);
  newProgressBar_->setHeader(screen::text(SoftwareUpdateInstall::kDownloadHeaderText));
  newProgressBar_->setCancelButtonAction([this] { connectCancelAction(); });
  newProgressBar_->startProgressBar();
}

void SoftwareUpdateView::progress(const SoftwareUpdateInstall::Progress& p) {
  // A percent of -1, for an unknown size, leaves the bar as it is; 45 sets it to 0.45.
  if (newProgressBar_ && newProgressBar_->determinate() && p.percent >= 0)
    newProgressBar_->setProgressValue(static_cast<float>(p.percent) / 100.0f);
}

void SoftwareUpdateView::connectCancelAction() {
  // Closing the bar alone would not end the install: the download object has to stop, and its
  // Cancelled result then reaches finished(), which clears installing_ and lets the object go.
  install_.connectCancelAction();
  if (newProgressBar_) newProgressBar_->closeProgressBar();
}

void SoftwareUpdateView::finished(const SoftwareUpdateInstall::Result& result) {
  lastResult_ = result;
  // Cleared before the outcome is acted on, so that whatever the shell starts below no longer
  // finds an install running.
  installing_ = nullptr;
  if (newProgressBar_) {
    if (result.outcome == SoftwareUpdateInstall::Outcome::Installed) newProgressBar_->setProgressValue(1.0f);
    newProgressBar_->closeProgressBar();
  }
  using Outcome = SoftwareUpdateInstall::Outcome;
  switch (result.outcome) {
    case Outcome::Installed:
      // This test and the firmware one are independent: a result with both a path and
      // firmwareReady shows the notice and starts the meter update without waiting for an answer.
      if (!result.savedPackagePath.empty()) {
        alert_ = UpdateNotice::show(
            kResultAlertFrame, " ",
            localizedFormat(screen::text(SoftwareUpdateInstall::kPackageSavedText), {result.savedPackagePath}),
            screen::text(kOkText));
      }
      if (ScreenShell* shell = ScreenShell::shared(); result.firmwareReady && shell != nullptr) shell->checkForFirmwareUpdate();
      break;
    case Outcome::Offline:
      alert_ = UpdateNotice::show(result.alertMessageId);
      break;
    case Outcome::ServerUnavailable:
      alert_ = UpdateNotice::show(kServerAlertFrame, kServerAlertMessage, kServerAlertDetail, kServerAlertButton);
      break;
    case Outcome::PackageRefused:
      alert_ = UpdateNotice::show(kResultAlertFrame, "", screen::text(result.alertMessageId), screen::text(kOkText));
      break;
    case Outcome::Cancelled:
      break;
  }
  releaseWhenAnswered();
}

// The object lets itself go once the alert that reports the end is answered (or was closed
// from outside, as when the meter goes), after the event being handled: the download's
// completion runs inside this object.
void SoftwareUpdateView::releaseWhenAnswered() {
  if (releaseTimer_) releaseTimer_->invalidate();
  std::weak_ptr<SoftwareUpdateView> weak = weak_from_this();
  releaseTimer_ = kit::Timer::scheduled(
      kWatchSeconds, true,
      [weak](kit::Timer& timer) {
        auto view = weak.lock();
        // An open alert keeps the timer polling. With no alert, as after Cancelled, the first tick
        // goes straight on to the release.
        if (view && view->alert_ && view->alert_->isOpen()) return;
        timer.invalidate();
        // self_ points at its own object, a cycle that would keep it alive for good. The reference
        // is moved out into a main-thread task and goes away with that task.
        if (view) kit::Application::performOnMainThread([self = std::move(view->self_)] {});
      },
      kit::CommonRunLoopModes);
}
