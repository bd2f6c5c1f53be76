#pragma once
// Owner of the one main window: it makes the 1024 x 768 window, has the layout measures computed
// from it, puts the header bar at the top of its content, registers it with the renderer and
// decides whether it may close.
#include <memory>

#include "ApplicationWindow.h"
#include "TabBarView.h"

class PelloraView : public kit::WindowDelegate {
 public:
  // The frame does not change the window, whose size is fixed.
  explicit PelloraView(const kit::Rect& frame = {0, 0, 1024, 768});
  ~PelloraView() override;

  ApplicationWindow& applicationMainWindow() const { return *applicationMainWindow_; }
  TabBarView* newBar() const { return newBar_.get(); }
  // The window's content rectangle.
  const kit::Rect& rect() const { return rect_; }

  void createMainWindow();
  void addVantrelBar();
  // Rebuilds the header bar for a mode (2 report mode, any other meter mode); no screen changes.
  void reDrawTabs(int mode);

  bool windowShouldClose(kit::Window& window) override;
  void cancelOperation(kit::Window& window) override;

 private:
  void setApplicationCommonComponentPositionAndSize();

  std::unique_ptr<ApplicationWindow> applicationMainWindow_;
  kit::Rect rect_;
  std::shared_ptr<TabBarView> newBar_;
};
