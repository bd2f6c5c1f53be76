#pragma once
// The File menu's Export data: the meter's results written through the save panel (CDataExport).
// A file that could not be written is told to the user in an alert, never shown as exported.
#include <memory>

class AlertBox;

class DataExportCommand {
 public:
  // CDataExport's result: 1 exported, 0 cancelled, -2 failed (after the alert was answered).
  static int exportMeterData();
  // The failure alert of the last failed export (null before any).
  static AlertBox* failureAlert();
};
