#pragma once
// The meter data export: every result of the UI copy of the device data into a text file that
// the user names (UTF-32 with a byte-order mark, tab-separated, CR LF; see CExportFormatter).
#include <optional>
#include <string>

#include "SavePathChooser.h"

class stDeviceObject;

class CDataExport {
 public:
  // Results of ExportMeterData. A failed write is told apart from a written file, so that the
  // screen never shows a failure as exported.
  static constexpr int kCancelled = 0;
  static constexpr int kExported = 1;
  static constexpr int kFailed = -2;

  explicit CDataExport(SavePathChooser chooser);

  int ExportMeterData();
  // Makes sure the export folder exists and asks for the path there with the suggested name.
  std::optional<std::string> GetExportFilePath();
  // "Last_First_Middle_MMDDYY", else "IDorSerial_MMDDYY" (no extension: the panel adds it).
  static std::string GetFileNameSuggestion(const stDeviceObject& device);
  // "Meter Data Export" of the application folder.
  static std::string exportFolder();

  const std::string& exportFilePath() const { return path_; }

 private:
  SavePathChooser chooser_;
  std::string path_;
};
