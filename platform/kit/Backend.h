#pragma once
// What a back end provides: a peer per window (where the window shows and how its pixels reach
// the user), the screen, and the system panels. The headless back end keeps each window in an
// image surface; the GTK back end shows real windows.
#include <memory>
#include <string>

#include "Event.h"
#include "FilePanel.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

class Window;
class Menu;
class MenuItem;

class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  // The window's content rectangle moved or changed size (screen coordinates, y upwards).
  virtual void frameChanged() = 0;
  virtual void titleChanged() = 0;
  // Part of the content (window coordinates) must be drawn again.
  virtual void invalidate(const Rect& rect) = 0;
  virtual void setCursor(Cursor cursor) = 0;
  // The window became the key window.
  virtual void makeKey() = 0;
  // Iconifies the window on the desktop (true) or brings it back (false).
  virtual void setMiniaturized(bool) {}
  // The application's main menu changed (only windows that show the menu bar care).
  virtual void menuChanged() {}
  // Opens `item` of the menu bar the window shows (its mnemonic was typed); false when there is
  // no such menu bar.
  virtual bool openMenu(MenuItem& /*item*/) { return false; }
  // The window's first responder changed (the input method and assistive tools follow it).
  virtual void firstResponderChanged() {}
  // Draws pending invalid parts now.
  virtual void displayIfNeeded() {}
  // The window runs modally for `parent` and stays above it (null: its modal run ended).
  virtual void setModalFor(Window* /*parent*/) {}
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string name() const = 0;
  virtual std::unique_ptr<WindowPeer> createPeer(Window& window) = 0;
  // The part of the main screen windows may use, in screen coordinates (y upwards).
  virtual Rect screenVisibleFrame() const = 0;
  // Shows an open or save panel modally (parent: the window a sheet belongs to, or null).
  virtual FilePanelResult runFilePanel(const FilePanelRequest& request, Window* parent) = 0;
  virtual void beep() {}
  // The text of the clipboard that copy, cut and paste use ("" when it holds no text). The
  // default keeps it inside the program.
  virtual std::string pasteboardString() { return pasteboard_; }
  virtual void setPasteboardString(const std::string& text) { pasteboard_ = text; }

 private:
  std::string pasteboard_;
};

}  // namespace kit
