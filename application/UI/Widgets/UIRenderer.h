#pragma once
// The screen on display: the main window and the ordered list of the pieces of the current
// screen (status bar, navigation controller, main view ...), in the order its screen model added
// them. Screen models fill the list; the Controller empties it when it tears a screen down.
#include <memory>
#include <vector>

#include "ScreenView.h"

class UIRenderer {
 public:
  static UIRenderer& sharedUIRenderer();

  kit::Window* applicationWindowInUIRenderer() const { return applicationWindow_; }
  void setApplicationWindowInUIRenderer(kit::Window* window) { applicationWindow_ = window; }

  // The list itself: screen models append to it. Code that sends the pieces operations which
  // may change the screen (alerts, nested loops) iterates a copy (currentViews()).
  std::vector<std::shared_ptr<ScreenView>>& currentViewsInWindowArray() { return currentViews_; }
  void setCurrentViewsInWindowArray(std::vector<std::shared_ptr<ScreenView>> views) { currentViews_ = std::move(views); }
  std::vector<std::shared_ptr<ScreenView>> currentViews() const { return currentViews_; }

  // For tests: forgets the window and the screen.
  void reset();

 private:
  kit::Window* applicationWindow_ = nullptr;
  std::vector<std::shared_ptr<ScreenView>> currentViews_;
};
