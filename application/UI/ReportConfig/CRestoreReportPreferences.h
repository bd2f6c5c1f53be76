#pragma once
// Reads the report preferences file into the report settings.
#include <string>

#include "DamagedFile.h"

class CReportSettingVO;

class CRestoreReportPreferences {
 public:
  // Reads the file into `store` (the settings object), then copies it into `target` with
  // RestoreBackedupFields; `target` may be `store` itself. An empty path, a missing file or a
  // file that is not a whole preferences file (set aside by ReadFromFile) changes nothing.
  void RestoreReportPreferences(CReportSettingVO& target, const std::string& path) const;
  void RestoreReportPreferences(CReportSettingVO& target, const std::string& path, CReportSettingVO& store) const;

  // 1 with the file's whole text in `out`, 0 when it is missing, or cannot be read or is no
  // whole preferences file (too large, not text, empty, cut short): such a file is set aside and
  // told (DamagedFile), so that the defaults are used from then on.
  int ReadFromFile(const std::string& path, std::string& out) const;
  int ReadFromFile(const std::string& path, std::string& out, const DamagedFile::Kind& kind) const;
  // What a report preferences file is to DamagedFile, named on the screen by `nameText`: the
  // file itself (9523), or the copy an update kept (kParkedFileNameText).
  static constexpr int kFileNameText = 9523;
  static constexpr int kParkedFileNameText = 9524;
  static DamagedFile::Kind fileKind(int nameText = kFileNameText);

  // Copies into `target` the name, the time frame's dates and type, the reports of slots 0-5 up
  // to the first empty one (shared, with their configured flags), the custom range, the hypo
  // threshold, the target range type and the auto-save values. Copying an object onto itself
  // changes nothing. 1, or 0 when `source` lacks a part.
  int RestoreBackedupFields(CReportSettingVO& target, const CReportSettingVO& source) const;
};
