#pragma once
// The main window's class: titled, closable and miniaturisable, 1024 x 768 with a 1024 x 746
// content; it can always become key and main, and Escape (no view taking it) closes the pop-up
// windows of the report screens.
#include "Window.h"

class ApplicationWindow : public kit::Window {
 public:
  static constexpr unsigned kStyleMask = Titled | Closable | Miniaturizable;  // 7

  explicit ApplicationWindow(const kit::Rect& contentRect, unsigned style = kStyleMask);

  // Escape reached the window.
  void cancelOperation();
};
