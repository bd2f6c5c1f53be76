#pragma once
// Reads the report preferences file into the report settings.
#include <string>

class CReportSettingVO;

class CRestoreReportPreferences {
 public:
  // Reads the file into `store` (the settings object), then copies it into `target` with
  // RestoreBackedupFields; `target` may be `store` itself. An empty path, a missing file or a
  // file that is not a preferences file (too large, not UTF-8) changes nothing.
  void RestoreReportPreferences(CReportSettingVO& target, const std::string& path) const;
  void RestoreReportPreferences(CReportSettingVO& target, const std::string& path, CReportSettingVO& store) const;

  // 1 with the file's whole text in `out`, 0 when it cannot be read or is no preferences file.
  int ReadFromFile(const std::string& path, std::string& out) const;

  // Copies into `target` the name, the time frame's dates and type, the reports of slots 0-5 up
  // to the first empty one (shared, with their configured flags), the custom range, the hypo
  // threshold, the target range type and the auto-save values. Copying an object onto itself
  // changes nothing. 1, or 0 when `source` lacks a part.
  int RestoreBackedupFields(CReportSettingVO& target, const CReportSettingVO& source) const;
};
