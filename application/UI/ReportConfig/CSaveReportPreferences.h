#pragma once
// Writes the report settings to the report preferences file, whole, through a temporary file
// and a rename, so that a reader never finds half a file.
#include <string>

class CReportSettingVO;

class CSaveReportPreferences {
 public:
  // Formats the settings (which clears their default-range flag) and writes them: 1 when
  // written, 0 when not (logged).
  int SaveReportPreferences(CReportSettingVO& settings, const std::string& path) const;
  // Creates the file's folder when missing. 1 when written, 0 when not (logged).
  int WriteToFile(const std::string& text, const std::string& path) const;
};
