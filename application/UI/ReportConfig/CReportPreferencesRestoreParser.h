#pragma once
// Reads the text of the report preferences file into the report settings. The text is outside
// input: records, fields, reports and numbers are bounded, and a value outside its range is
// replaced by its default with a logged reason. Missing records and fields leave what they
// would set unchanged.
#include <string>
#include <string_view>
#include <vector>

class CReportSettingVO;

class CReportPreferencesRestoreParser {
 public:
  // Hands the first six CR LF-terminated records to their readers; text after the last CR LF
  // and records from the seventh on are not read. Returns 1.
  int ParseReportPreferenceSettingsString(std::string_view text, CReportSettingVO& settings) const;
  // Reads record `index` (0 user, 1 time frame, 2 report set, 3 glucose targets, 4 auto-save,
  // 5 print). Returns 1.
  int RestoreDetails(CReportSettingVO& settings, std::string_view record, int index) const;
  // The fields of `text`: the text before each `separator`; text after the last one is not a
  // field. Returns 1.
  int GetAllFields(std::string_view text, char separator, std::vector<std::string>& fields) const;

  // Each answers 0 (nothing changed) for no fields, else 1.
  int RestoreUserDetails(CReportSettingVO& settings, const std::vector<std::string>& fields) const;
  int RestoreTimeFrameDetails(CReportSettingVO& settings, const std::vector<std::string>& fields) const;
  // Every report read is marked configured, so that writing the settings keeps it.
  int RestoreSelectReportDetails(CReportSettingVO& settings, const std::vector<std::string>& fields) const;
  int RestoreGlucoseTargetDetails(CReportSettingVO& settings, const std::vector<std::string>& fields) const;
  int RestoreAutoSaveOptionDetails(CReportSettingVO& settings, const std::vector<std::string>& fields) const;
  int RestoreColorPrintAndQuickPrintDetails(CReportSettingVO& settings, const std::vector<std::string>& fields) const;

  static constexpr int kRecords = 6;

  // True when `text` is a whole preferences file: it holds the six records, each ending in CR LF.
  // Else false with what is wrong in `why`: such a text (empty, cut short, or not one at all) is
  // a damaged file, not settings.
  static bool isWhole(std::string_view text, std::string* why);

  // The whole number at the start of a field (after blanks, with an optional sign), held within
  // the int range; 0 when there is none.
  static int leadingInt(std::string_view field);
};
