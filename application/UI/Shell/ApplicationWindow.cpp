/*
 * Sets the window's key, main and menu bar flags once, and passes cancelOperation straight on to
 * ScreenOperations.
 */
#include "ApplicationWindow.h"

#include "ScreenOperations.h"

ApplicationWindow::ApplicationWindow(const kit::Rect& contentRect, unsigned style) : kit::Window(contentRect, style) {
  setCanBecomeKeyWindow(true);
  setCanBecomeMainWindow(true);
  setShowsMenuBar(true);
}

void ApplicationWindow::cancelOperation() { ScreenOperations::removeCalenderAndGlucoseTargetWindows(); }
