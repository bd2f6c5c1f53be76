#pragma once
// The on-screen back end: each window is a GTK window holding a drawing area of the content's
// size (and, for the main window, the main menu as a GTK menu bar above it). GTK's events are
// dispatched by the main GLib context, which is the kit's loop.
#include "Backend.h"

typedef struct _GtkWidget GtkWidget;

namespace kit {

class GtkBackend : public Backend {
 public:
  // Opens the display; null when there is none.
  static std::unique_ptr<GtkBackend> create();

  std::string name() const override { return "gtk"; }
  std::unique_ptr<WindowPeer> createPeer(Window& window) override;
  Rect screenVisibleFrame() const override;
  FilePanelResult runFilePanel(const FilePanelRequest& request, Window* parent) override;
  void beep() override;
  std::string pasteboardString() override;
  void setPasteboardString(const std::string& text) override;

  // The drawing area that shows `window` (null for windows of other back ends).
  static GtkWidget* drawingArea(Window& window);
  static GtkWidget* toplevel(Window& window);
  // How often GTK has drawn the window's content.
  static int drawCount(Window& window);

 private:
  GtkBackend() = default;
};

}  // namespace kit
