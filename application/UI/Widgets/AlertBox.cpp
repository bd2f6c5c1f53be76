#include "AlertBox.h"

#include <strings.h>

#include <algorithm>

#include "UIRenderer.h"
#include "fileio.h"

namespace {

constexpr double kButtonHeight = 31;
constexpr double kButtonY = 20;
constexpr double kButtonGap = 15;
constexpr double kMaxButtonWidth = 130;
constexpr double kWatchSeconds = 0.05;

// The frame the alert is centred on: the main window, or the screen before there is one.
kit::Rect centringFrame() {
  if (kit::Window* main = UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer()) return main->frame();
  if (kit::Window* main = kit::Application::shared().mainWindow()) return main->frame();
  return kit::Application::shared().screenVisibleFrame();
}

}  // namespace

AlertBox::AlertBox(const kit::Rect& frame) : state_(std::make_shared<State>()) {
  state_->frame = frame;
  state_->myRect = frame;
}

AlertBox::~AlertBox() { close(*state_); }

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
  // Return answers with the first button; Escape with "Cancel", else the last one shown.
  s.window->setDefaultButton(s.buttons[0]);
  int cancel = shown - 1;
  for (int i = 0; i < shown; ++i) {
    if (strcasecmp(titles[i].c_str(), "Cancel") == 0) cancel = i;
  }
  s.window->setCancelButton(s.buttons[cancel]);
  s.window->contentView().setAccessibilityRole(kit::AccessibilityRole::Alert);

  if (addLabel) {
    s.customMessageLabel->setFrame({0.03 * w, 0.45 * h, 0.9 * w, 0.3 * h});
    s.addMessageLabel = std::make_shared<CustomLabel>(kit::Rect(0.03 * w, 0.2 * h, 0.9 * w, 0.24 * h), s.addMessage);
    s.panel->addSubview(s.addMessageLabel);
  } else {
    s.customMessageLabel->setFrame({0.03 * w, 0.4 * h, 0.9 * w, 0.3 * h});
  }
  s.window->contentView().addSubview(s.panel);
  s.window->makeKeyAndOrderFront();
}

void AlertBox::setAction(int index, Action action) { state_->actions[index] = std::move(action); }
void AlertBox::setAction_FirstButton(Action action) { setAction(0, std::move(action)); }
void AlertBox::setAction_SecondButton(Action action) { setAction(1, std::move(action)); }
void AlertBox::setAction_ThirdButton(Action action) { setAction(2, std::move(action)); }

void AlertBox::addMyAlertBox() {
  // The state stays alive for the whole run, even when the owner drops the alert meanwhile.
  std::shared_ptr<State> state = state_;
  if (!state->window || !state->window->isVisible() || state->session != nullptr) return;
  kit::Application& app = kit::Application::shared();
  state->session = app.beginModalSession(*state->window);
  while (!state->session->done) app.runOnce(true);
  app.endModalSession(state->session);
  state->session = nullptr;
  // An aborted run leaves the window to whoever aborted it; hide it either way.
  state->window->orderOut();
  state->window->center();
}

void AlertBox::beginAlertBox() {
  State& s = *state_;
  if (!s.window || !s.window->isVisible() || s.session != nullptr) return;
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
  if (state.window) state.window->orderOut();
}

void AlertBox::closeAlertBox() { close(*state_); }

void AlertBox::close(State& state) {
  if (state.watcher) {
    endBegunSession(state);
    return;
  }
  if (state.window) state.window->orderOut();
  if (state.session != nullptr && !state.session->done) {
    state.session->done = true;
    state.session->response = kit::ModalResponseStop;
    kit::Application::performOnMainThread([] {});  // wakes the run waiting for events
  }
}

bool AlertBox::isOpen() const {
  return state_->window && state_->window->isVisible() && (state_->session == nullptr || !state_->session->done);
}
