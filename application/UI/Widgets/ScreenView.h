#pragma once
// A piece of the screen on display (status bar, navigation controller, main view, meter box ...),
// as the shell's renderer lists it, with the optional operations the shell may send before it
// leaves the screen (the screen validation protocol). An operation a piece does not offer
// answers "not answered" by default, so the shell skips it; a piece offers one by overriding it.
#include <memory>
#include <optional>
#include <string>

#include "View.h"
#include "Window.h"

class ScreenView {
 public:
  virtual ~ScreenView() = default;

  // ---- placing the piece
  // Adds the piece (or, for a piece that is not a view itself, the view it shows) to the
  // window's content view; every piece keeps the frame its screen model gave it.
  virtual void render(kit::Window& window) = 0;
  // Takes the piece out of the window.
  virtual void removeFromWindow() = 0;

  // ---- the screen validation protocol; nullopt / false: the piece does not offer it
  // The entries are valid and the screen may be left.
  virtual std::optional<bool> isValidate() { return std::nullopt; }
  // Checks the entries (may ask the user); false stops the command that asked.
  virtual std::optional<bool> validateEntries() { return std::nullopt; }
  // Shows the unsaved-changes alert (save, cancel, do not save); true when offered. A piece that
  // offers it also answers true to respondsToAlertBoxForNavigationBar, which the unsaved-changes
  // prompt asks before it decides which piece gets the alert.
  virtual bool alertBoxForNavigationBar() { return false; }
  virtual bool respondsToAlertBoxForNavigationBar() const { return false; }
  // Copies the piece's edits into the report settings before it goes; true when offered.
  virtual bool updateReportObject() { return false; }
  // Releases what the piece holds before it is torn down; true when offered.
  virtual bool cleanUpViews() { return false; }
  // The application is about to quit: alert answers end in quitting; true when offered.
  virtual bool setTerminateFlag() { return false; }

  // ---- what the shell's screen operations send to the pieces that have them
  // Stops the piece's own clock timers when its screen is torn down (the meter box, the
  // settings editor).
  virtual void stopScreenTimers() {}
  // Escape in the main window or a new no-meter screen: close the calendar and glucose-target
  // pop-up windows of the report screens (report creation, guided report set, report set).
  virtual void removeCalenderAndGlucoseTargetWindows() {}
  // The meter was unplugged: the backup screen closes its restore or settings window; true when
  // offered (the first piece that offers it ends the scan).
  virtual bool meterSettingsWindowClose() { return false; }
  // The screen refuses to be left (bViewCanChange NO) and its navigation panel was clicked: the
  // piece shows again why (an editor's inline alert) and may change the pending navigation;
  // true when offered (the first piece that offers it ends the scan).
  virtual bool navigationRefused() { return false; }
  // The screen model a main view belongs to ("NoMeterConnectedModel"); "" for other pieces.
  virtual std::string screenModelName() const { return ""; }
  // Pieces the unsaved-changes prompt of the tab bar passes over (status bar, navigation).
  virtual bool isScreenFrame() const { return false; }
};

// A main view of a screen that is itself a view: rendering adds it to the window's content view.
class ScreenMainView : public kit::View, public ScreenView {
 public:
  using kit::View::View;
  void render(kit::Window& window) override { window.contentView().addSubview(shared_from_this()); }
  void removeFromWindow() override { removeFromSuperview(); }
};
