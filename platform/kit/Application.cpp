/*
 * Turns the main loop and decides which window gets input. Stopping works through flags:
 * terminate() and stopModalWithCode() only mark sessions done, and the loop waiting on a session
 * sees the mark after its current pass, takes the response and removes the session. Window
 * pointers are borrowed, so removeWindow() has to run before a window's memory goes, while timers
 * are held by shared ownership. Losing a window picks a new main window first, then a new key
 * window, because the second choice leans on the first.
 */
#include "Application.h"

#include <algorithm>
#include <cstdio>

#include "HeadlessBackend.h"
#include "MalRunLoop.h"
#include "Menu.h"
#include "Timer.h"
#include "Window.h"

namespace kit {

Application::Application() = default;

Application& Application::shared() {
  // Lives until the process ends; windows and timers refer to it from their destructors.
  static Application* application = new Application();
  return *application;
}

Backend& Application::backend() {
  // Without a setBackend() call the first use settles on the headless back end.
  if (!backend_) backend_ = std::make_unique<HeadlessBackend>();
  return *backend_;
}

void Application::setBackend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

void Application::finishLaunching() {
  if (launched_) return;
  // Set before the delegate runs, so a nested call from its handler returns at once.
  launched_ = true;
  if (delegate_) delegate_->applicationDidFinishLaunching();
}

void Application::run() {
  finishLaunching();
  running_ = true;
  stopRun_ = false;
  while (!stopRun_) runOnce(true);
  running_ = false;
}

void Application::terminate() {
  if (delegate_ && delegate_->applicationShouldTerminate() == ApplicationDelegate::TerminateReply::Cancel) return;
  if (delegate_) delegate_->applicationWillTerminate();
  stopRun_ = true;
  // Nested modal loops unwind from the inside out: each sees its own session done and returns
  // ModalResponseAbort to its caller, until control is back in run().
  for (auto& session : modal_) {
    session->done = true;
    session->response = ModalResponseAbort;
  }
  MalRunLoop::main().post([] {});  // wakes a loop waiting for events
}

void Application::pushMode(unsigned mode) { modes_.push_back(mode); }

void Application::popMode() {
  // The bottom mode stays, so currentMode() can read modes_.back() without checking for an empty
  // stack.
  if (modes_.size() > 1) modes_.pop_back();
  // Timers that came due while the mode left them out get their chance now that an outer mode is
  // back.
  firePendingTimers();
}

void Application::firePendingTimers() {
  for (const auto& timer : timers_) {
    if (!timer->isPending() || !(currentMode() & timer->modes())) continue;
    // The queued task holds no ownership: a timer dropped before the task runs is skipped.
    std::weak_ptr<Timer> weak = timer;
    // On the next pass of the loop, and only if the mode still suits the timer then.
    performOnMainThread([weak] {
      auto t = weak.lock();
      if (t && t->isPending() && (Application::shared().currentMode() & t->modes())) t->fire();
    });
  }
}

void Application::runOnce(bool mayBlock) { MalRunLoop::main().iterate(mayBlock); }

bool Application::runUntil(const std::function<bool()>& done, int timeoutMs) {
  return MalRunLoop::main().runUntil(done, timeoutMs);
}

void Application::performOnMainThread(std::function<void()> task) { MalRunLoop::main().post(std::move(task)); }

int Application::runModalForWindow(Window& window) {
  ModalSession* session = beginModalSession(window);
  while (!session->done) runOnce(true);
  // Read before endModalSession(), which destroys the session.
  int response = session->response;
  endModalSession(session);
  return response;
}

void Application::stopModalWithCode(int code) {
  if (modal_.empty()) return;
  // Only the innermost session ends. With an alert over a modal panel, the panel's loop goes on
  // once the alert's loop has returned.
  modal_.back()->done = true;
  modal_.back()->response = code;
  MalRunLoop::main().post([] {});
}

void Application::abortModal() { stopModalWithCode(ModalResponseAbort); }

Window* Application::modalWindow() const { return modal_.empty() ? nullptr : modal_.back()->window; }

Application::ModalSession* Application::beginModalSession(Window& window) {
  // Above the window it interrupts: the modal window before it, else the main window.
  Window* parent = visibleModalWindow();
  if (!parent && mainWindow_ && mainWindow_->isVisible()) parent = mainWindow_;
  if (!parent) parent = keyWindow_;
  if (window.peer() && parent != &window) window.peer()->setModalFor(parent);
  // Pushed before the window is shown, so acceptsEventsFor() already judges by this session when
  // focus arrives. Sessions live in their own allocations, so the returned pointer survives growth
  // of modal_ by nested sessions and is good until endModalSession().
  modal_.push_back(std::make_unique<ModalSession>(ModalSession{&window}));
  pushMode(ModalPanelRunLoopMode);
  window.makeKeyAndOrderFront();
  return modal_.back().get();
}

Window* Application::visibleModalWindow() const {
  // Goes from innermost to outermost, passing over sessions whose window is hidden or was removed
  // (null).
  for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
    if ((*it)->window && (*it)->window->isVisible()) return (*it)->window;
  }
  return nullptr;
}

int Application::runModalSession(ModalSession* session) {
  // What is ready now, without waiting; bounded so that busy timers cannot keep it here.
  for (int pass = 0; pass < 64 && !session->done; ++pass) {
    if (!MalRunLoop::main().iterate(false)) break;
  }
  return session->done ? session->response : ModalResponseContinue;
}

void Application::endModalSession(ModalSession* session) {
  auto it = std::find_if(modal_.begin(), modal_.end(), [session](const auto& s) { return s.get() == session; });
  // An unknown or already ended session changes nothing, so the mode is not popped twice.
  if (it == modal_.end()) return;
  Window* window = (*it)->window;
  modal_.erase(it);
  popMode();
  if (window && window->peer()) window->peer()->setModalFor(nullptr);
}

void Application::setMainMenu(std::shared_ptr<Menu> menu) {
  mainMenu_ = std::move(menu);
  mainMenuChanged();
}

void Application::mainMenuChanged() {
  for (Window* window : windows_) {
    if (window->showsMenuBar() && window->peer()) window->peer()->menuChanged();
  }
}

bool Application::acceptsEventsFor(const Window& window) const {
  if (window.attachedSheet()) return false;  // the sheet takes the window's input
  // Only the innermost session counts, and one whose window was removed blocks nobody.
  if (!modal_.empty() && modal_.back()->window && !window.isDescendantOf(modal_.back()->window)) return false;
  return true;
}

bool Application::sendEvent(Window& window, const Event& event) {
  // Refused events count too, as the number goes up before any check.
  ++eventSerial_;
  std::weak_ptr<void> alive = window.lifetime();
  if (event.type == EventType::MouseDown) {
    // A click elsewhere closes popups (combo box lists, menus). Closing one may release others
    // (or the clicked window), so each one's lifetime is checked first.
    std::vector<std::pair<Window*, std::weak_ptr<void>>> popups;
    for (Window* w : windows_) {
      if (w != &window && w->closesOnOutsideClick() && w->isVisible() && !window.isDescendantOf(w)) popups.emplace_back(w, w->lifetime());
    }
    for (const auto& [popup, lifetime] : popups) {
      if (!lifetime.expired()) popup->close();
    }
    if (alive.expired()) return false;
  }
  if (!acceptsEventsFor(window)) {
    if (event.type == EventType::MouseDown || event.type == EventType::KeyDown) {
      // Said in the log as well: a refused click otherwise leaves no trace but a beep.
      std::fprintf(stderr, "kit: input to window \"%s\" refused, a sheet or modal window is in front\n", window.title().c_str());
      backend().beep();
    }
    return false;
  }
  window.sendEvent(event);
  // The handler may have destroyed the window; the event still counts as delivered.
  if (!alive.expired()) window.landKeyboard();
  return true;
}

void Application::addWindow(Window* window) { windows_.push_back(window); }

void Application::releaseLater(std::unique_ptr<Window> window) {
  if (!window) return;
  // std::function needs a copyable callable, which a captured unique_ptr would prevent, hence the
  // shared_ptr.
  std::shared_ptr<Window> held(std::move(window));
  performOnMainThread([held]() mutable { held.reset(); });
}

void Application::removeWindow(Window* window) {
  std::erase(windows_, window);
  for (auto& session : modal_) {
    if (session->window == window) {
      // The session itself stays in modal_, since its loop still holds a pointer to it and has to
      // read the response.
      session->window = nullptr;
      session->done = true;
      session->response = ModalResponseAbort;
    }
  }
  windowHidden(window);
}

void Application::setKeyWindow(Window* window) {
  if (keyWindow_ == window) return;
  // Stored before the peer is asked for focus, so a focus report coming back through
  // windowGainedFocus() finds nothing to change.
  keyWindow_ = window;
  if (window && window->peer()) window->peer()->makeKey();
  if (window) window->becameKey();
  if (window && window->delegate()) window->delegate()->windowDidBecomeKey(*window);
}

void Application::windowGainedFocus(Window& window) {
  if (keyWindow_ == &window || !window.canBecomeKeyWindow() || !acceptsEventsFor(window)) return;
  keyWindow_ = &window;
  window.becameKey();
  if (window.delegate()) window.delegate()->windowDidBecomeKey(window);
}

void Application::setMainWindow(Window* window) { mainWindow_ = window; }

void Application::windowHidden(Window* window) {
  if (mainWindow_ == window) {
    mainWindow_ = nullptr;
    for (Window* w : windows_) {
      // No break, so the last match wins: with A, B and C added in that order and C hidden, B
      // becomes main if it qualifies, not A.
      if (w != window && w->isVisible() && w->canBecomeMainWindow()) mainWindow_ = w;
    }
  }
  if (keyWindow_ == window) {
    keyWindow_ = nullptr;
    // A modal window still running keeps the keyboard (and stays in front of the main window).
    Window* next = visibleModalWindow();
    if (!next && mainWindow_ && mainWindow_->isVisible()) next = mainWindow_;
    for (Window* w : windows_) {
      // Here the first match wins, and only if neither a modal nor the main window was found.
      if (!next && w != window && w->isVisible() && w->canBecomeKeyWindow()) next = w;
    }
    setKeyWindow(next);
  }
}

void Application::addTimer(std::shared_ptr<Timer> timer) { timers_.push_back(std::move(timer)); }

void Application::removeTimer(Timer* timer) {
  // Drops the application's share; a firing already queued does nothing if that was the last one.
  std::erase_if(timers_, [timer](const auto& t) { return t.get() == timer; });
}

}  // namespace kit
