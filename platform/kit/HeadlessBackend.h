#pragma once
// The back end without a display: each window draws into an image surface of its own, events
// come from EventInjector, and file panels answer through a handler the test sets.
#include <functional>
#include <string>
#include <vector>

#include "Backend.h"

namespace kit {

class HeadlessBackend : public Backend {
 public:
  using PanelHandler = std::function<FilePanelResult(const FilePanelRequest&)>;

  std::string name() const override { return "headless"; }
  std::unique_ptr<WindowPeer> createPeer(Window& window) override;
  Rect screenVisibleFrame() const override { return screen_; }
  void setScreenVisibleFrame(const Rect& frame) { screen_ = frame; }
  FilePanelResult runFilePanel(const FilePanelRequest& request, Window* parent) override;
  void beep() override { ++beeps_; }

  // Answers file panels (none set: every panel is cancelled). Every request is recorded.
  void setPanelHandler(PanelHandler handler) { panelHandler_ = std::move(handler); }
  const std::vector<FilePanelRequest>& panelRequests() const { return panelRequests_; }
  int beeps() const { return beeps_; }
  // The titles of the menu bar's menus that mnemonics opened, in order (a window that shows the
  // menu bar has one here too).
  const std::vector<std::string>& openedMenus() const { return openedMenus_; }
  void noteMenuOpened(const std::string& title) { openedMenus_.push_back(title); }

  // The surface a window was last drawn into (drawn again when parts are invalid).
  static cairo_surface_t* surfaceOf(Window& window);
  // Where the window's content was when it last came on the screen: a window placed before it
  // shows never jumps on a desktop, so this is where it still is.
  static Rect contentRectWhenShown(Window& window);

 private:
  Rect screen_{0, 0, 1280, 1024};
  PanelHandler panelHandler_;
  std::vector<FilePanelRequest> panelRequests_;
  int beeps_ = 0;
  std::vector<std::string> openedMenus_;
};

}  // namespace kit
