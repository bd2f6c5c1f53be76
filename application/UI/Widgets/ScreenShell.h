#pragma once
// What a screen may ask of the shell that shows it: the menu states it switches, the header
// tabs, the print dialog's colour choice and the start of a meter firmware update. The shell
// implements it and registers itself once launching finishes; before that (and in tests that
// build screens without a shell) shared() is null and screens skip these requests.
class CustomPrintingObject;

class ScreenShell {
 public:
  static ScreenShell* shared();
  static void setShared(ScreenShell* shell);

  // ---- menus: check marks of the meter and report mode items, enabling of Save backup,
  // Export data, Print and the View-on-screen button
  virtual void setReportMenuState(int state) = 0;
  virtual void setMeterMenuState(int state) = 0;
  virtual void setSaveBackUpDataMenuEnableState(bool state) = 0;
  virtual void setExportDataMenuEnableState(bool state) = 0;
  virtual void setPrintAction(bool state) = 0;
  virtual void setViewOnScreenButtonState(int state) = 0;

  // ---- header tabs
  // Rebuilds the header bar for a mode (2 report mode, any other meter mode).
  virtual void reDrawTabs(int mode) = 0;
  // Shows the meter tab (true) or the reports tab selected.
  virtual void selectTabs(bool meterTabSelected) = 0;

  // The print dialog's black-and-white / colour choice, kept for the whole run.
  virtual CustomPrintingObject& customPrintObject() = 0;
  // Starts the meter firmware update of a verified package.
  virtual void checkForFirmwareUpdate() = 0;

 protected:
  ~ScreenShell() = default;
};
