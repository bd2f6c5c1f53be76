#pragma once
// Steps that many screens, the main window and the quit path share, kept beside the app-wide
// state: asking the screen on display whether it may be left, deciding whether the application
// may quit, closing a screen's pop-up windows, switching the menu states and the two header
// tabs, the status bar's Cancel and Save-to-meter actions, the pending navigation and the
// personalisation pictures. They send the pieces of the current screen only the optional
// operations those offer (ScreenView), walking a copy of the list, since an alert a piece shows
// runs a nested loop in which the screen may change.
#include <memory>

#include "MeterNavigationID.h"
#include "Timer.h"

class ScreenOperations {
 public:
  // YES at once without a connected meter; NO when a piece's isValidate answers NO; the first
  // piece that offers updateReportObject gets it.
  static bool updateReportSettingObject();
  // Whether the application may quit now (report settings, mode flags, unsaved changes).
  static bool bApplicationShouldClose();
  // validateEntries (else isValidate) to every piece that offers one; results unused.
  static void screenValidation();
  // The unsaved-changes prompt before a mode or panel navigation: the first piece that is
  // neither status bar nor navigation and offers the unsaved-changes alert (else the last piece)
  // shows it, unless its isValidate answers NO.
  static void selfControl();
  // The meter was unplugged: the backup screen closes its pop-up window.
  static void closePopupWindow();
  // Escape: the report screens close their calendar and glucose-target pop-ups.
  static void removeCalenderAndGlucoseTargetWindows();
  static void setPrintMenuEnabled(bool enabled);
  // Non-zero: backup off, export on; zero: print off.
  static void setAllMenuState(int mode);
  // Selects the meter tab (YES, mode 0) or the reports tab (NO, mode 1).
  static void setTabsState(bool meterTabSelected);
  // Checks View, Meter Mode (YES) or View, Report Mode (NO) and clears the other.
  static void setModeMenus(bool meterMode);
  // What a switch of mode changes before the screen on display answers (the tabs, the View
  // menu's checks and the pending navigation follow the new mode at once): the mode (0 meter,
  // 1 report) and the pending navigation as they were.
  struct ModeBefore {
    int mode;
    MeterNavigationID pending;
  };
  static ModeBefore modeBefore();
  // A switch of mode the screen on display refused: the tabs, the View menu's checks, the
  // application mode and the pending navigation are as `before` again.
  static void keepMode(const ModeBefore& before);
  // Runs the pending navigation (category 1) and lets the screen change again.
  static void handleUIStatusBar();
  // The status bar's Cancel: on a dirty screen shows "saving cancelled" and runs the pending
  // navigation one second later; always re-enables the navigation panel.
  static void cancelChanges_buttonAction();
  // Runs the pending navigation (category 1) after a save.
  static void saveToMeter_buttonAction();
  static void resetMeterNavigationID();
  // Removes the personalisation pictures of the user's folder (each only when present).
  static void deleteCustomImage();

  // The one-second timer of cancelChanges_buttonAction (null when none is pending).
  static std::shared_ptr<kit::Timer> timerForstatusBar();
};
