#pragma once
// The application object: one per process, on the main thread. It owns the back end, knows the
// windows, runs the main loop (MalRunLoop::main(), the default GLib context, so meter-link
// timers, posted work and GTK events all run while the kit's loop runs), keeps the run-loop
// mode, runs nested modal loops and sessions, and routes events to windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Backend.h"
#include "RunLoopMode.h"

namespace kit {

class Window;
class Menu;
class Timer;

class ApplicationDelegate {
 public:
  enum class TerminateReply { Now, Cancel };
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() {}
  virtual TerminateReply applicationShouldTerminate() { return TerminateReply::Now; }
  virtual void applicationWillTerminate() {}
};

// Answers of modal loops and sessions; stopModalWithCode may return any other value.
enum ModalResponse : int {
  ModalResponseCancel = 0,
  ModalResponseOK = 1,
  ModalResponseStop = -1000,
  ModalResponseAbort = -1001,
  ModalResponseContinue = -1002,
};

class Application {
 public:
  // One running modal loop or session.
  struct ModalSession {
    Window* window;
    bool done = false;
    int response = ModalResponseContinue;
  };

  static Application& shared();

  // The back end (headless until one is set); set it before the first window is made.
  Backend& backend();
  void setBackend(std::unique_ptr<Backend> backend);

  ApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

  // Tells the delegate that launching finished (once).
  void finishLaunching();
  // Finishes launching, then runs the main loop in the default mode until terminate().
  void run();
  bool isRunning() const { return running_; }
  // Asks the delegate; when it agrees, ends every modal loop and run().
  void terminate();

  // ---- run loop
  unsigned currentMode() const { return modes_.back(); }
  // Enters a mode until the matching popMode (modal loops and control tracking do this).
  void pushMode(unsigned mode);
  void popMode();
  // One pass of the main loop (events, posted work, timers).
  void runOnce(bool mayBlock);
  // Runs the loop until `done` answers true (or `timeoutMs` of real time passed); returns done().
  bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000);
  // Queues work for the main thread; runs in every mode, in the order queued. Safe from any thread.
  static void performOnMainThread(std::function<void()> task);

  // ---- modal loops
  // Shows `window` and runs a nested loop in the modal-panel mode until stopModal, abortModal or
  // stopModalWithCode; answers ModalResponseStop, ModalResponseAbort or the code.
  int runModalForWindow(Window& window);
  // End the innermost modal loop or session after the event being handled.
  void stopModal() { stopModalWithCode(ModalResponseStop); }
  void stopModalWithCode(int code);
  void abortModal();
  // The window of the innermost modal loop or session, or null.
  Window* modalWindow() const;
  // The window of the innermost modal loop or session that is on screen, or null.
  Window* visibleModalWindow() const;
  // A modal session: the caller turns the loop itself with runModalSession.
  ModalSession* beginModalSession(Window& window);
  // Handles what is pending without waiting; answers ModalResponseContinue until stopped.
  int runModalSession(ModalSession* session);
  void endModalSession(ModalSession* session);

  // ---- windows
  const std::vector<Window*>& windows() const { return windows_; }
  // Destroys `window` on the next pass of the loop, after the event being handled: for owners
  // that let a window go from inside one of its own handlers (a button ending its alert).
  static void releaseLater(std::unique_ptr<Window> window);
  Window* keyWindow() const { return keyWindow_; }
  Window* mainWindow() const { return mainWindow_; }
  Rect screenVisibleFrame() { return backend().screenVisibleFrame(); }

  // ---- menus
  Menu* mainMenu() const { return mainMenu_.get(); }
  void setMainMenu(std::shared_ptr<Menu> menu);
  // The main menu changed (items, titles, enabling); the back end redraws its menu bar.
  void mainMenuChanged();

  // ---- events
  // Routes an event to `window` unless a modal loop or a sheet refuses it; true when delivered.
  bool sendEvent(Window& window, const Event& event);
  // Counts the events sent so far (tells apart what happened during the same event).
  uint64_t eventSerial() const { return eventSerial_; }

  // ---- for windows and timers
  void addWindow(Window* window);
  void removeWindow(Window* window);
  void setKeyWindow(Window* window);
  // The window system gave `window` the keyboard. It becomes the key window unless a modal loop
  // or a sheet keeps the input elsewhere, and the back end is not asked to focus it again: that
  // would answer focus with focus, and two windows shown one after the other would take it from
  // each other without end.
  void windowGainedFocus(Window& window);
  // False while a sheet or modal window in front refuses input to `window`.
  bool acceptsEventsFor(const Window& window) const;
  void setMainWindow(Window* window);
  void windowHidden(Window* window);
  void addTimer(std::shared_ptr<Timer> timer);
  void removeTimer(Timer* timer);

 private:
  Application();
  void firePendingTimers();

  std::unique_ptr<Backend> backend_;
  ApplicationDelegate* delegate_ = nullptr;
  bool launched_ = false;
  bool running_ = false;
  bool stopRun_ = false;
  uint64_t eventSerial_ = 0;
  std::vector<unsigned> modes_{DefaultRunLoopMode};
  std::vector<std::unique_ptr<ModalSession>> modal_;
  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  Window* mainWindow_ = nullptr;
  std::shared_ptr<Menu> mainMenu_;
  std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace kit
