#include "AlertBox.h"

#include <algorithm>
#include <sstream>

#include "ProgressBar.h"
#include "UIRenderer.h"
#include "fileio.h"

namespace {

constexpr double kButtonHeight = 31;
constexpr double kButtonY = 20;
constexpr double kButtonGap = 15;
constexpr double kMaxButtonWidth = 130;
constexpr double kWatchSeconds = 0.05;
// The panel's shadow band, and the white kept above the first line of text below it.
constexpr double kShadowBand = 4;
constexpr double kTextTopMargin = 6;

// The frame the alert is centred on: the main window, or the screen before there is one.
kit::Rect centringFrame() {
  if (kit::Window* main = UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer()) return main->frame();
  if (kit::Window* main = kit::Application::shared().mainWindow()) return main->frame();
  return kit::Application::shared().screenVisibleFrame();
}

}  // namespace

// The alerts on screen, oldest first. Only the newest shows: the ones before it wait hidden
// until it is answered (its modal run is the innermost, so it must be answered first).
std::vector<std::weak_ptr<AlertBox::State>>& AlertBox::shownAlerts() {
  static std::vector<std::weak_ptr<State>> alerts;
  return alerts;
}

void AlertBox::showOnTop(const std::shared_ptr<State>& state) {
  auto& alerts = shownAlerts();
  std::erase_if(alerts, [&state](const std::weak_ptr<State>& w) { return w.expired() || w.lock() == state; });
  for (const auto& weak : alerts) {
    auto other = weak.lock();
    if (other->window && other->window->isVisible()) other->window->orderOut();
  }
  alerts.push_back(state);
  ProgressBar::stepAsideForAlert();
  state->window->makeKeyAndOrderFront();
}

void AlertBox::leaveScreen(State& state) {
  auto& alerts = shownAlerts();
  std::erase_if(alerts, [&state](const std::weak_ptr<State>& w) { return w.expired() || w.lock().get() == &state; });
  if (state.window) state.window->orderOut();
  // The alert that waited behind it comes back, or with none the progress windows that still run.
  if (alerts.empty()) {
    ProgressBar::comeBackAfterAlerts();
    return;
  }
  auto previous = alerts.back().lock();
  if (previous->window && !previous->window->isVisible()) previous->window->makeKeyAndOrderFront();
}

// The labels' text stays clear of the panel's shadow band, wherever a screen put the labels.
void AlertBox::keepTextsOffTheEdge(State& state) {
  const double limit = state.frame.height - kShadowBand - kTextTopMargin;
  for (CustomLabel* label : {state.alertMessageLabel.get(), state.customMessageLabel.get(), state.addMessageLabel.get()}) {
    if (label != nullptr) label->setTopInset(std::max(0.0, label->frame().maxY() - limit));
  }
}

AlertBox::AlertBox(const kit::Rect& frame) : state_(std::make_shared<State>()) {
  state_->frame = frame;
  state_->myRect = frame;
}

AlertBox::~AlertBox() { close(*state_); }

std::string AlertBox::titleFor(const std::string& alertMessage, const std::string& customMessage) {
  for (const std::string* message : {&alertMessage, &customMessage}) {
    std::istringstream lines(*message);
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
      if (first != std::string::npos) return line.substr(first, last - first + 1);
    }
  }
  return {};
}

double AlertBox::buttonWidth(double width, int count) {
  return std::min(kMaxButtonWidth, (width - 60 - kButtonGap * count) / count);
}

void AlertBox::createMyAlertBoxWithButton(int count, const std::string& alertMessage, const std::string& customMessage,
                                          const std::string& titleFirstButton, const std::string& titleSecondButton,
                                          const std::string& titleThirdButton, bool addLabel) {
  State& s = *state_;
  const double w = s.frame.width, h = s.frame.height;
  const kit::Rect main = centringFrame();
  s.myRect = {main.x + (main.width - w) / 2, main.y + (main.height - h) / 2, w, h};

  s.window = std::make_unique<kit::Window>(s.myRect, kit::Window::Borderless);
  s.window->setTitle(titleFor(alertMessage, customMessage));
  s.window->setBackgroundColor(kit::Color::clear());
  s.window->setOpaque(false);
  s.window->setCanBecomeKeyWindow(true);

  s.panel = std::make_shared<CustomBox>(kit::Rect(0, 0, w, h));
  s.panel->setCornerRadii(0);
  s.panel->setStartColor(kit::Color::white());
  s.panel->setStopColor(kit::Color::white());
  s.panel->setLineColor(kit::Color::grey(0.72));
  s.panel->setShadowed(true);

  s.alertMessageLabel = std::make_shared<CustomLabel>(kit::Rect(0.03 * w, 0.65 * h, 0.9 * w, std::max(50.0, 0.26 * h)),
                                                      alertMessage);
  s.panel->addSubview(s.alertMessageLabel);
  s.customMessageLabel = std::make_shared<CustomLabel>(kit::Rect(), customMessage);
  s.panel->addSubview(s.customMessageLabel);

  // One, two or three buttons; anything else asks for more or fewer than the alert has.
  const int shown = std::clamp(count, 1, 3);
  if (shown != count) eprintf(1, "AlertBox: %d buttons asked for, %d shown\n", count, shown);
  const double bw = buttonWidth(w, shown);
  const std::string titles[3] = {titleFirstButton, titleSecondButton, titleThirdButton};
  std::weak_ptr<State> weak = state_;
  for (int i = 0; i < 3; ++i) {
    s.buttons[i] = std::make_shared<CustomButton>(kit::Rect(w - kButtonGap - bw - i * (bw + kButtonGap), kButtonY, bw,
                                                            kButtonHeight));
    s.buttons[i]->setTitle(titles[i]);
    s.buttons[i]->setAction([weak, i](kit::Control&) {
      auto state = weak.lock();
      if (!state) return;
      Action action = state->actions[i];
      if (action) {
        action();
      } else {
        close(*state);
      }
    });
  }
  if (shown == 3) eprintf(0, "%d\n", shown);
  for (int i = shown - 1; i >= 0; --i) s.panel->addSubview(s.buttons[i]);
  // Return answers with the first button; Escape with the last one shown, until the caller names
  // its Cancel button (setCancelButton).
  s.shown = shown;
  s.window->setDefaultButton(s.buttons[0]);
  s.window->setCancelButton(s.buttons[shown - 1]);
  s.window->contentView().setAccessibilityRole(kit::AccessibilityRole::Alert);

  if (addLabel) {
    s.customMessageLabel->setFrame({0.03 * w, 0.45 * h, 0.9 * w, 0.3 * h});
    s.addMessageLabel = std::make_shared<CustomLabel>(kit::Rect(0.03 * w, 0.2 * h, 0.9 * w, 0.24 * h), s.addMessage);
    s.panel->addSubview(s.addMessageLabel);
  } else {
    s.customMessageLabel->setFrame({0.03 * w, 0.4 * h, 0.9 * w, 0.3 * h});
  }
  s.window->contentView().addSubview(s.panel);
  keepTextsOffTheEdge(s);
  showOnTop(state_);
}

void AlertBox::setCancelButton(int index) {
  State& s = *state_;
  if (!s.window || index < 0 || index >= s.shown) return;
  s.window->setCancelButton(s.buttons[index]);
}

void AlertBox::setAction(int index, Action action) { state_->actions[index] = std::move(action); }
void AlertBox::setAction_FirstButton(Action action) { setAction(0, std::move(action)); }
void AlertBox::setAction_SecondButton(Action action) { setAction(1, std::move(action)); }
void AlertBox::setAction_ThirdButton(Action action) { setAction(2, std::move(action)); }

void AlertBox::addMyAlertBox() {
  // The state stays alive for the whole run, even when the owner drops the alert meanwhile.
  std::shared_ptr<State> state = state_;
  if (!isOpen() || state->session != nullptr) return;
  keepTextsOffTheEdge(*state);
  kit::Application& app = kit::Application::shared();
  state->session = app.beginModalSession(*state->window);
  while (!state->session->done) app.runOnce(true);
  app.endModalSession(state->session);
  state->session = nullptr;
  // An aborted run leaves the window to whoever aborted it; hide it either way.
  leaveScreen(*state);
  state->window->center();
}

void AlertBox::beginAlertBox() {
  State& s = *state_;
  if (!isOpen() || s.session != nullptr) return;
  keepTextsOffTheEdge(s);
  s.session = kit::Application::shared().beginModalSession(*s.window);
  std::weak_ptr<State> weak = state_;
  s.watcher = kit::Timer::scheduled(
      kWatchSeconds, true,
      [weak](kit::Timer&) {
        if (auto state = weak.lock(); state && state->session != nullptr && state->session->done) endBegunSession(*state);
      },
      kit::CommonRunLoopModes);
}

void AlertBox::endBegunSession(State& state) {
  if (state.watcher) state.watcher->invalidate();
  state.watcher.reset();
  if (state.session != nullptr) kit::Application::shared().endModalSession(state.session);
  state.session = nullptr;
  leaveScreen(state);
}

void AlertBox::closeAlertBox() { close(*state_); }

void AlertBox::close(State& state) {
  if (state.watcher) {
    endBegunSession(state);
    return;
  }
  leaveScreen(state);
  if (state.session != nullptr && !state.session->done) {
    state.session->done = true;
    state.session->response = kit::ModalResponseStop;
    kit::Application::performOnMainThread([] {});  // wakes the run waiting for events
  }
}

bool AlertBox::isOpen() const {
  const State& s = *state_;
  if (!s.window || (s.session != nullptr && s.session->done)) return false;
  if (s.window->isVisible()) return true;
  // Or waiting hidden behind a newer alert.
  const auto& alerts = shownAlerts();
  return std::any_of(alerts.begin(), alerts.end(), [&s](const std::weak_ptr<State>& w) { return w.lock().get() == &s; });
}

bool AlertBox::keptWhenMeterGoes(const kit::Window* window) {
  const auto& alerts = shownAlerts();
  return window != nullptr && std::any_of(alerts.begin(), alerts.end(), [window](const std::weak_ptr<State>& w) {
           auto state = w.lock();
           return state && state->keptWhenMeterGoes && state->window.get() == window;
         });
}
